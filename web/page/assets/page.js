'use strict';
(() => {
  const root = document.documentElement;
  const form = document.getElementById('tx-form');
  let locked = true;
  // Change events still on their way; a post waits for them, so that the
  // server hears of a change before the click that follows it.
  let pendingChanges = Promise.resolve();

  function setLocked(on) {
    locked = on;
    root.classList.toggle('tx-busy', on);
  }

  function post(event, argument) {
    if (locked || !form) return;
    form.elements._ev.value = event;
    form.elements._arg.value = argument || '';
    setLocked(true);
    pendingChanges.then(() => form.submit());
  }

  // No input while the page loads or while a request is under way.
  for (const type of ['keydown', 'keypress', 'mousedown', 'click', 'dblclick', 'submit']) {
    document.addEventListener(type, (e) => {
      if (locked) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    }, true);
  }

  // A fold button opens or closes the controls folded behind it.
  document.addEventListener('click', (e) => {
    const toggle = e.target.closest('.tx-fold-toggle');
    if (!toggle) return;
    const open = toggle.getAttribute('aria-expanded') === 'true';
    toggle.setAttribute('aria-expanded', open ? 'false' : 'true');
  });

  document.addEventListener('click', (e) => {
    const target = e.target.closest('[data-ev]');
    if (!target) return;
    e.preventDefault();
    if (target.disabled || target.getAttribute('aria-disabled') === 'true') return;
    post(target.dataset.ev, target.dataset.arg);
  });

  // Enter in an entry that names a default button clicks that button, and
  // so runs its event; other entries (the memo's line breaks) keep Enter.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const entry = e.target.closest && e.target.closest('input[data-default]');
    if (!entry) return;
    e.preventDefault();
    const button = document.getElementById(entry.dataset.default);
    if (button) button.click();
  });

  document.addEventListener('change', (e) => {
    const target = e.target;
    if (target.matches && target.matches('select[data-post]')) post(target.name, '');
  });

  // The first change of such an entry tells the server, without a reload.
  for (const input of document.querySelectorAll('[data-async]')) {
    input.addEventListener('input', () => {
      const body = new URLSearchParams({
        _page: form.elements._page.value,
        _render: form.elements._render.value,
        _ev: input.name,
      });
      const sent = fetch('/async', { method: 'POST', body, credentials: 'same-origin' }).catch(() => {});
      pendingChanges = Promise.all([pendingChanges, sent]);
    }, { once: true });
  }

  // An entry with a suggestions address becomes a combobox (the WAI-ARIA
  // pattern with a list box): typing asks for suggestions after a pause,
  // the arrow keys move through them, Enter takes the one chosen, Escape
  // closes the list, and a polite live region tells how many there are.
  // Taking a suggestion puts its text into the entry and opens the address
  // the suggestion names (a title's page, or the search for an author).
  function suggestingEntry(input) {
    const list = document.createElement('ul');
    list.id = `${input.id}-vorschlaege`;
    list.className = 'tx-suggest';
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', 'Vorschl\u00e4ge');
    list.hidden = true;
    const status = document.createElement('div');
    status.className = 'tx-hidden';
    status.setAttribute('role', 'status');
    document.body.append(list, status);
    input.setAttribute('role', 'combobox');
    input.setAttribute('aria-autocomplete', 'list');
    input.setAttribute('aria-expanded', 'false');
    input.setAttribute('aria-controls', list.id);
    input.setAttribute('autocomplete', 'off');
    let entries = [];
    let active = -1;
    let timer = 0;
    let asked = 0;

    function place() {
      const box = input.getBoundingClientRect();
      list.style.left = `${box.left + window.scrollX}px`;
      list.style.top = `${box.bottom + window.scrollY}px`;
      list.style.minWidth = `${box.width}px`;
    }
    function choose(index) {
      active = index;
      Array.from(list.children).forEach((option, i) => {
        option.setAttribute('aria-selected', i === index ? 'true' : 'false');
      });
      if (index < 0) {
        input.removeAttribute('aria-activedescendant');
      } else {
        input.setAttribute('aria-activedescendant', list.children[index].id);
        list.children[index].scrollIntoView({ block: 'nearest' });
      }
    }
    function close() {
      list.hidden = true;
      input.setAttribute('aria-expanded', 'false');
      choose(-1);
    }
    function open() {
      if (!entries.length) return;
      place();
      list.hidden = false;
      input.setAttribute('aria-expanded', 'true');
    }
    function show(found) {
      entries = found;
      list.replaceChildren(...found.map((entry, i) => {
        const option = document.createElement('li');
        option.id = `${list.id}-${i}`;
        option.setAttribute('role', 'option');
        option.setAttribute('aria-selected', 'false');
        option.textContent = String(entry.text);
        if (entry.art === 'autor') {
          const kind = document.createElement('span');
          kind.className = 'tx-suggest-kind';
          kind.textContent = ' (Autor)';
          option.append(kind);
        }
        return option;
      }));
      active = -1;
      if (found.length === 1) status.textContent = '1 Vorschlag verf\u00fcgbar.';
      else status.textContent = found.length ? `${found.length} Vorschl\u00e4ge verf\u00fcgbar.` : '';
      if (found.length) open();
      else close();
    }
    function ask() {
      const typed = input.value.trim();
      const number = ++asked;
      if (!typed) {
        show([]);
        return;
      }
      fetch(`${input.dataset.suggest}?begriff=${encodeURIComponent(typed)}`, { credentials: 'omit' })
        .then((answer) => (answer.ok ? answer.json() : []))
        .then((found) => {
          if (number === asked && document.activeElement === input) show(Array.isArray(found) ? found : []);
        })
        .catch(() => {});
    }
    function take(index) {
      const entry = entries[index];
      if (!entry) return;
      input.value = String(entry.text);
      close();
      ++asked;
      const address = String(entry.adresse || '');
      if (!address.startsWith('/') || address.startsWith('//')) return;
      setLocked(true);
      window.location.assign(address);
    }

    input.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(ask, 200);
    });
    input.addEventListener('keydown', (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return;
      const count = entries.length;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        if (!count) return;
        e.preventDefault();
        const down = e.key === 'ArrowDown';
        if (list.hidden) {
          open();
          choose(down ? 0 : count - 1);
        } else {
          choose(down ? (active + 1) % count : (active - 1 + count) % count);
        }
      } else if (e.key === 'Enter' && !list.hidden && active >= 0) {
        // The suggestion, not the entry's default button.
        e.preventDefault();
        e.stopPropagation();
        take(active);
      } else if (e.key === 'Escape' && !list.hidden) {
        e.preventDefault();
        close();
      }
    });
    input.addEventListener('blur', close);
    // A click keeps the focus in the entry, and takes the suggestion.
    list.addEventListener('mousedown', (e) => e.preventDefault());
    list.addEventListener('click', (e) => {
      const option = e.target.closest('[role=option]');
      if (option) take(Array.prototype.indexOf.call(list.children, option));
    });
    window.addEventListener('resize', () => {
      if (!list.hidden) place();
    });
  }
  for (const input of document.querySelectorAll('input[data-suggest]')) suggestingEntry(input);

  // A live region's text that came with the page ("Meinten Sie ...?") is
  // written into it again once the page has loaded: screen readers announce
  // changes of a live region, not what it held when the page came.
  function announce() {
    for (const region of document.querySelectorAll('[data-announce]')) {
      const parts = Array.from(region.childNodes);
      region.replaceChildren();
      setTimeout(() => region.append(...parts), 100);
    }
  }

  function scrollGrids() {
    for (const frame of document.querySelectorAll('[data-scroll="current"]')) {
      const row = frame.querySelector('tr.tx-cur');
      if (!row) continue;
      frame.scrollTop += row.getBoundingClientRect().top - frame.getBoundingClientRect().top - 40;
    }
  }

  // words: the box's button and its name, as the page's queue gives them.
  function showBox(item, words, done) {
    const dialog = document.createElement('dialog');
    dialog.className = 'tx-box';
    const text = document.createElement('p');
    text.className = 'tx-box-text';
    text.id = 'tx-box-text';
    text.append(...item.childNodes);
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.className = 'tx-button tx-box-ok';
    ok.textContent = words.button;
    const buttons = document.createElement('div');
    buttons.className = 'tx-box-buttons';
    buttons.append(ok);
    dialog.setAttribute('aria-describedby', text.id);
    dialog.setAttribute('aria-label', words.label);
    dialog.append(text, buttons);
    document.body.append(dialog);
    ok.addEventListener('click', () => dialog.close());
    dialog.addEventListener('close', () => {
      dialog.remove();
      done();
    }, { once: true });
    dialog.showModal();
    ok.focus();
  }

  function showNote(item) {
    let area = document.getElementById('tx-notes');
    if (!area) {
      area = document.createElement('div');
      area.id = 'tx-notes';
      area.setAttribute('role', 'status');
      document.body.append(area);
    }
    const note = document.createElement('div');
    note.className = 'tx-note';
    note.append(...item.childNodes);
    const remove = () => note.remove();
    note.addEventListener('click', remove);
    setTimeout(remove, 5000);
    area.append(note);
  }

  // Message boxes and notifications in the order the server queued them;
  // a box waits for its button before the next one comes.
  function showQueue() {
    const queue = document.getElementById('tx-queue');
    if (!queue) return;
    const items = Array.from(queue.children);
    const words = { button: queue.dataset.button, label: queue.dataset.label };
    queue.remove();
    const next = () => {
      while (items.length) {
        const item = items.shift();
        if (item.dataset.kind === 'box') {
          showBox(item, words, next);
          return;
        }
        showNote(item);
      }
    };
    next();
  }

  function ready() {
    scrollGrids();
    setLocked(false);
    showQueue();
    announce();
  }

  if (document.readyState === 'complete') ready();
  else window.addEventListener('load', ready, { once: true });
  // A page restored by the back button is live again; its posts are stale
  // and only bring back the current page.
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) setLocked(false);
  });
})();

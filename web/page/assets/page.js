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
  }

  if (document.readyState === 'complete') ready();
  else window.addEventListener('load', ready, { once: true });
  // A page restored by the back button is live again; its posts are stale
  // and only bring back the current page.
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) setLocked(false);
  });
})();

// The page framework in a real browser, on the test page of web_test_server:
// values, events, messages, page stack, back button, sessions, drop-down,
// the asynchronous change, grid scrolling, the page lock and accessibility.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { accessibilityProblems } from './accessibility.mjs';
import { startServer, launchBrowser, openPage, clickAndWait, waitUntilReady } from './harness.mjs';

const require = createRequire(import.meta.url);
let server;
let browser;

before(async () => {
  server = await startServer('web_test_server');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const state = (page) => page.locator('#lblState').innerText();

test('values typed into the controls reach the handler', async () => {
  const page = await openPage(browser, server.url);
  await page.fill('#edText', 'Hallo <Welt> & Grüße');
  await page.fill('#edSecret', 'geheim');
  await page.fill('#memo', 'eins\nzwei');
  await page.fill('#dbName', 'Bob');
  await clickAndWait(page, page.locator('#btnApply'));
  assert.equal(await page.locator('#lblEcho').innerText(),
    'Text=Hallo <Welt> & Grüße|Geheim=geheim|Notiz=eins/zwei|Name=Bob');
  assert.equal(await page.inputValue('#edText'), 'Hallo <Welt> & Grüße');
  assert.equal(await page.inputValue('#edSecret'), '', 'a password is not sent back');
  await page.context().close();
});

test('a forged post for a disabled or hidden button runs nothing', async () => {
  const page = await openPage(browser, server.url);
  assert.equal(await page.locator('#btnDisabled').isDisabled(), true);
  for (const name of ['btnDisabled', 'btnHidden']) {
    await Promise.all([page.waitForNavigation(), page.evaluate((event) => {
      const form = document.getElementById('tx-form');
      form.elements._ev.value = event;
      form.submit();
    }, name)]);
    await waitUntilReady(page);
  }
  assert.match(await state(page), /Gesperrt=0 Versteckt=0/);
  await page.context().close();
});

test('message boxes and a notification appear in order and behave', async () => {
  const page = await openPage(browser, server.url);
  await clickAndWait(page, page.locator('#btnMessages'));
  const box = page.locator('dialog.tx-box');
  await box.waitFor();
  assert.equal(await box.count(), 1, 'one box at a time');
  assert.equal(await box.locator('.tx-box-text').innerText(), 'Erste Zeile\nZweite Zeile');
  const note = page.locator('.tx-note', { hasText: 'Ein Hinweis' });
  assert.equal(await note.count(), 0, 'the note comes after the first box');

  // The box is modal: the page beneath takes no click.
  await assert.rejects(page.locator('#btnCount').click({ timeout: 500 }));
  await box.getByRole('button', { name: 'OK' }).click();
  await note.waitFor();
  assert.equal(await box.locator('.tx-box-text').innerText(), 'Zweite Meldung');
  await box.getByRole('button', { name: 'OK' }).click();
  await box.waitFor({ state: 'detached' });

  await note.click();
  await note.waitFor({ state: 'detached', timeout: 1000 });
  await page.context().close();
});

test('a notification disappears by itself', async () => {
  const page = await openPage(browser, server.url);
  await clickAndWait(page, page.locator('#btnMessages'));
  await page.getByRole('button', { name: 'OK' }).click();
  await page.getByRole('button', { name: 'OK' }).click();
  const note = page.locator('.tx-note');
  await note.waitFor({ state: 'detached', timeout: 15000 });
  await page.context().close();
});

test('an error in a handler is reported and shown once', async () => {
  const page = await openPage(browser, server.url);
  await clickAndWait(page, page.locator('#btnThrow'));
  const box = page.locator('dialog.tx-box');
  assert.equal(await box.locator('.tx-box-text').innerText(), 'Absichtlicher Fehler');
  await box.getByRole('button', { name: 'OK' }).click();
  await box.waitFor({ state: 'detached' });
  assert.match(await state(page), /Fehlerberichte=1/);
  await page.context().close();
});

test('a released page returns to the page beneath, which runs its show step', async () => {
  const page = await openPage(browser, server.url);
  assert.match(await state(page), /Anzeigen=1/);
  await clickAndWait(page, page.getByRole('link', { name: 'Zweite Seite' }));
  assert.equal(await page.title(), 'Zweite Seite');
  await clickAndWait(page, page.getByRole('button', { name: 'zurück' }));
  assert.equal(await page.title(), 'Testseite');
  assert.match(await state(page), /Anzeigen=2/);
  await page.context().close();
});

test('back and reload never repeat an action', async () => {
  const page = await openPage(browser, server.url);
  await clickAndWait(page, page.locator('#btnCount'));
  await clickAndWait(page, page.locator('#btnCount'));
  assert.match(await state(page), /Zähler=2/);
  await page.goBack();
  await waitUntilReady(page);
  await page.reload();
  await waitUntilReady(page);
  assert.match(await state(page), /Zähler=2/);
  await page.goBack();
  await waitUntilReady(page);
  await page.goForward();
  await waitUntilReady(page);
  await page.goto(server.url);
  await waitUntilReady(page);
  assert.match(await state(page), /Zähler=2/);
  await page.context().close();
});

test('a click on an older answer of the page runs nothing', async () => {
  const page = await openPage(browser, server.url);
  const tokens = await page.evaluate(() => ({
    page: document.querySelector('[name=_page]').value,
    render: document.querySelector('[name=_render]').value,
  }));
  await clickAndWait(page, page.locator('#btnCount'));
  // Replay the first answer's click, as a restored old page would send it.
  await page.evaluate(({ page: formId, render }) => {
    const form = document.getElementById('tx-form');
    form.elements._page.value = formId;
    form.elements._render.value = render;
    form.elements._ev.value = 'btnCount';
    form.submit();
  }, tokens);
  await page.waitForURL(server.url);
  await waitUntilReady(page);
  assert.match(await state(page), /Zähler=1/);
  await page.context().close();
});

test('two browser contexts get two independent sessions', async () => {
  const first = await openPage(browser, server.url);
  const second = await openPage(browser, server.url);
  await clickAndWait(first, first.locator('#btnCount'));
  await second.reload();
  await waitUntilReady(second);
  assert.match(await state(first), /Zähler=1/);
  assert.match(await state(second), /Zähler=0/);
  const [a] = await first.context().cookies();
  const [b] = await second.context().cookies();
  assert.notEqual(a.value, b.value);
  assert.equal(a.httpOnly, true);
  assert.equal(a.sameSite, 'Lax');
  await first.context().close();
  await second.context().close();
});

test('the drop-down posts as soon as it changes', async () => {
  const page = await openPage(browser, server.url);
  assert.equal(await page.locator('#grdRows tbody tr').count(), 50);
  await Promise.all([page.waitForNavigation(), page.selectOption('#cbLines', { label: '10' })]);
  await waitUntilReady(page);
  assert.equal(await page.locator('#lblPicked').innerText(), 'Zeilen=10');
  assert.equal(await page.locator('#grdRows tbody tr').count(), 10, 'rows 21 to 30 around row 27');
  assert.equal(await page.locator('#cbLines option:checked').innerText(), '10');
  await page.context().close();
});

test('the asynchronous change reaches the server without a reload', async () => {
  const page = await openPage(browser, server.url);
  await page.evaluate(() => { window.stillTheSamePage = true; });
  const [response] = await Promise.all([
    page.waitForResponse((r) => r.url().endsWith('/async')),
    page.type('#edSecret', 'abc'),
  ]);
  assert.equal(response.status(), 204);
  assert.equal(await page.evaluate(() => window.stillTheSamePage), true);
  assert.equal(await page.inputValue('#edSecret'), 'abc');
  await clickAndWait(page, page.locator('#btnCount'));
  assert.match(await state(page), /Async=1 /, 'only the first change is sent');
  await page.context().close();
});

test('the grid shows the current row 40 pixels below its frame top', async () => {
  const page = await openPage(browser, server.url);  // 50 rows in a frame of 510 pixels
  const offset = await page.evaluate(() => {
    const frame = document.getElementById('grdRows');
    const row = frame.querySelector('tr.tx-cur');
    return row.getBoundingClientRect().top - frame.getBoundingClientRect().top;
  });
  assert.ok(Math.abs(offset - 40) <= 1, `offset ${offset}`);
  assert.equal(await page.locator('#grdRows tr.tx-cur td').first().innerText(), '*');
  await clickAndWait(page, page.locator('#grdRows a', { hasText: 'Titel 033' }));
  assert.equal(await page.locator('#lblPicked').innerText(), 'Gewählt=1033');
  assert.match(await page.locator('#grdRows tr.tx-cur').innerText(), /Titel 033/);
  await page.context().close();
});

test('the page takes no input while a request is under way', async () => {
  const page = await openPage(browser, server.url);
  let posts = 0;
  let releaseAnswer;
  const held = new Promise((resolve) => { releaseAnswer = resolve; });
  await page.route(server.url, async (route) => {
    if (route.request().method() === 'POST') {
      posts += 1;
      await held;
    }
    await route.continue();
  });
  const busy = await page.evaluate(() => {
    const button = document.getElementById('btnCount');
    button.click();
    const locked = document.documentElement.classList.contains('tx-busy');
    button.click();  // a double click, an impatient visitor
    return locked;
  });
  assert.equal(busy, true);
  await page.keyboard.press('Enter');
  releaseAnswer();
  await page.waitForLoadState('load');
  await waitUntilReady(page);
  assert.equal(posts, 1);
  assert.match(await state(page), /Zähler=1/);
  await page.context().close();
});

test('the page breaks no accessibility rule and no content security rule', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const violations = [];
  page.on('console', (message) => {
    if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
  });
  await page.goto(server.url);
  await waitUntilReady(page);
  // The page forbids inline scripts; axe comes in through the protocol.
  await page.evaluate(readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
  const result = await page.evaluate(async () => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa'] },
  }));
  const problems = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(problems, []);
  // WCAG 2.2 and the best practices: nothing serious.
  assert.deepEqual(await accessibilityProblems(page), []);
  assert.deepEqual(violations, []);
  await context.close();
});

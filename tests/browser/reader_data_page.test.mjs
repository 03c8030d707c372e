// The reader data page of the real program in Chromium: a reader logs in on
// the catalogue page, opens "meine Daten ", sets a new password or logs out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { accessibilityProblems } from './accessibility.mjs';
import { launchBrowser, openPage, clickAndWait } from './harness.mjs';
import { boxTexts, startProductServer } from './product_server.mjs';

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await startProductServer();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A page of a new session that logged in with this name and password.
async function logIn(userName, password) {
  const page = await openPage(browser, server.url);
  await page.fill('#edName', userName);
  await page.fill('#edPasswort', password);
  await clickAndWait(page, page.locator('#btnLogin'));
  return page;
}

async function openReaderData(page) {
  await clickAndWait(page, page.locator('#IWLink1'));
  assert.equal(await page.locator('#edPWKontrolle').count(), 1);
}

// Types the new password and its check. The page's script sends the
// password field's change at once, and a click after it waits for that.
async function typeNewPassword(page, password, check) {
  await page.fill('#edPasswort', password);
  await page.fill('#edPWKontrolle', check);
}

test('a new password typed twice is the one that logs in afterwards', async () => {
  const page = await logIn('bernd', 'bernd123');
  assert.notEqual(await page.locator('#lblUser').innerText(), 'nicht angemeldet');
  await openReaderData(page);
  assert.equal(await page.inputValue('#edUsername'), 'bernd');
  assert.equal(await page.inputValue('#edPasswort'), '', 'the stored digest never reaches the browser');

  // Even a change event that is slow on its way reaches the server before
  // the click that follows it.
  await page.route('**/async', async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 300));
    await route.continue();
  });
  await typeNewPassword(page, 'Neues-Wort7', 'Neues-Wort7');
  await clickAndWait(page, page.locator('#btnSave'));
  assert.deepEqual(await boxTexts(page), []);
  assert.equal(await page.locator('#btnFilter').count(), 1, 'back on the catalogue page');
  await page.context().close();

  const again = await logIn('bernd', 'Neues-Wort7');
  assert.notEqual(await again.locator('#lblUser').innerText(), 'nicht angemeldet');
  assert.equal(await again.locator('#IWLink1').getAttribute('aria-disabled'), null);
  await again.context().close();

  const old = await logIn('bernd', 'bernd123');
  await boxTexts(old);
  assert.equal(await old.locator('#lblUser').innerText(), 'nicht angemeldet');
  await old.context().close();
});

test('the reader data page passes an accessibility scan', async () => {
  const page = await logIn('anna', 'anna123');
  await openReaderData(page);
  assert.deepEqual(await accessibilityProblems(page), []);
  await page.context().close();
});

test('a check that differs keeps the page open and saves nothing', async () => {
  const page = await logIn('anna', 'anna123');
  await openReaderData(page);
  await typeNewPassword(page, 'eins', 'zwei');
  await clickAndWait(page, page.locator('#btnSave'));
  assert.deepEqual(await boxTexts(page), ['Passwort und Kontrolle stimmen nicht überein.']);
  assert.equal(await page.locator('#edPWKontrolle').count(), 1);
  assert.equal(await page.inputValue('#edPasswort'), '');
  await clickAndWait(page, page.locator('#IWButton1'));
  await page.context().close();

  const again = await logIn('anna', 'anna123');
  assert.notEqual(await again.locator('#lblUser').innerText(), 'nicht angemeldet');
  await again.context().close();
});

test('"Abmelden", then "zurück" shows the catalogue page logged out', async () => {
  const page = await logIn('anna', 'anna123');
  await openReaderData(page);
  await clickAndWait(page, page.locator('#btnLogout'));
  assert.deepEqual(await boxTexts(page), []);
  assert.equal(await page.inputValue('#edVorname'), 'Anna', 'the page still shows the record');

  await clickAndWait(page, page.locator('#IWButton1'));
  assert.equal(await page.locator('#lblUser').innerText(), 'nicht angemeldet');
  for (const id of ['btnMyLoans', 'btnMyReserved', 'btnReserve', 'btnDelReserve']) {
    assert.equal(await page.locator(`#${id}`).isDisabled(), true, id);
  }
  assert.equal(await page.locator('#IWLink1').getAttribute('aria-disabled'), 'true');
  await page.context().close();
});

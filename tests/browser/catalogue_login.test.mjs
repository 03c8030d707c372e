// Logging in as a reader on the real catalogue page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, clickAndWait } from './harness.mjs';
import { boxTexts, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

async function login(page, name, password) {
  await page.fill('#edName', name);
  await page.fill('#edPasswort', password);
  await clickAndWait(page, page.locator('#btnLogin'));
}

const sessionCookie = async (page) => (await page.context().cookies()).find((c) => c.name === 'sid')?.value;

test('a reader logs in, the box shows the name and the reader buttons open up', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  const before = await sessionCookie(page);
  await login(page, 'ANNA', 'anna123');
  await page.locator('.tx-note', { hasText: 'Sie wurden erfolgreich angemeldet' }).waitFor();
  assert.equal(await page.locator('#lblUser').innerText(), 'Anna Schäfer');
  for (const id of ['btnMyLoans', 'btnMyReserved', 'btnReserve', 'btnDelReserve']) {
    assert.equal(await page.locator(`#${id}`).isDisabled(), false, id);
  }
  assert.equal(await page.locator('#IWLink1').getAttribute('aria-disabled'), null);
  assert.equal(await page.inputValue('#edName'), '');
  assert.notEqual(await sessionCookie(page), before, 'a new session id');
  const log = await shared.server.debugLog();
  assert.match(log, /btnLoginClick\r\n.*ADSI_UserName= \S*    edName\.Text= ANNA\r\n.*Login OK\r\n/);
  assert.doesNotMatch(log, /anna123/);

  // A wrong password logs the reader out again.
  await login(page, 'anna', 'falsch');
  assert.deepEqual(await boxTexts(page), ['Ungültiger Benutzername oder falsches Passwort']);
  assert.equal(await page.locator('#lblUser').innerText(), 'nicht angemeldet');
  assert.equal(await page.locator('#btnReserve').isDisabled(), true);
  assert.equal(await page.inputValue('#edName'), 'anna', 'the fields keep their text');
  await page.context().close();
});

// The catalogue page of the real program in Chromium: a fresh session, the
// DEBUG setting, a missing database or logo, and an accessibility scan.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, clickAndWait, waitUntilReady } from './harness.mjs';
import { accessibilityProblems } from './accessibility.mjs';
import { boxTexts, startProductServer } from './product_server.mjs';

let browser;
const servers = [];

async function server(options) {
  const started = await startProductServer(options);
  servers.push(started);
  return started;
}

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  for (const started of servers) await started.stop();
});

const dataRows = (page) => page.locator('#IWDBGrid1 tbody tr');

test('a fresh session shows an empty list, the filter line and the login state', async () => {
  const { url } = await server();
  const page = await openPage(browser, url);
  assert.deepEqual(await boxTexts(page), []);
  assert.equal(await dataRows(page).count(), 0);
  assert.equal(await page.inputValue('#IWMemo1'), "WHERE Upper(b.Title) LIKE '%%'");
  const titles = await page.locator('#IWDBGrid1 thead th').allInnerTexts();
  assert.deepEqual(titles.slice(10), ['Standort', 'Signatur', 'Bemerkung']);
  assert.equal(await page.locator('#lblUser').innerText(), 'nicht angemeldet');
  for (const id of ['btnMyLoans', 'btnMyReserved', 'btnReserve', 'btnDelReserve']) {
    assert.equal(await page.locator(`#${id}`).isDisabled(), true, id);
  }
  assert.equal(await page.locator('#IWLink1').getAttribute('aria-disabled'), 'true');
  assert.equal(await page.locator('#btnFilter').isDisabled(), false);
  await page.context().close();
});

test('DEBUG "ON" shows an empty message box at every answer, "on" does not', async () => {
  for (const [debug, expected] of [['ON', ['']], ['on', []]]) {
    const { url } = await server({ debug });
    const page = await openPage(browser, url);
    assert.deepEqual(await boxTexts(page), expected, debug);
    await clickAndWait(page, page.locator('#btnStart'));  // fails: the list is closed
    assert.deepEqual(await boxTexts(page),
      ['ZQuery1: Operation bei geschlossener Datenmenge nicht möglich', ...expected], debug);
    await page.context().close();
  }
});

test('a missing database is shown with its path, then the failed settings read', async () => {
  const started = await server({ missingDatabase: true });
  const page = await openPage(browser, started.url);
  const texts = await boxTexts(page);
  assert.equal(texts.length, 2);
  const path = `${started.dataDir}/catalogue.fdb`;
  assert.ok(texts[0].startsWith(
    `\nDie Datenbank wurde unter ${path} nicht gefunden.\n`
    + 'Bitte prüfen Sie, ob in der Datei settings.ini im Installationsverzeichnis\n'
    + 'von Tamrix_WEB der korrekte Pfad zur Datenbank angegeben ist.\n'), texts[0]);
  assert.ok(texts[0].length > 250, 'the database error follows');
  const log = await started.debugLog();
  assert.match(log, /Verbinde zur Datenbank: - DataBase: .*catalogue\.fdb[^]*ZConnection1BeforeConnect\r\n[^\r]*: \n\rDie Datenbank wurde unter /);
  await page.context().close();
});

test('a missing logo is reported once and the page works all the same', async () => {
  const { url } = await server({ missingLogo: true });
  const page = await openPage(browser, url);
  const [first] = await boxTexts(page);
  assert.match(first, /Die Datenbank wurde unter .*catalogue\.fdb nicht gefunden/);
  assert.match(first, /logo\.jpg/);
  await page.fill('#edFilter', 'reise');
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.deepEqual(await boxTexts(page), [''], 'later answers show an empty box');
  assert.ok(await dataRows(page).count() > 0);
  await page.context().close();
});

test('a visitor from afar is told of a missing logo, not of an outage', async () => {
  const { url } = await server({ missingLogo: true });
  // A forwarding header from a peer nobody named as a proxy: never local.
  const context = await browser.newContext({
    extraHTTPHeaders: { 'X-Forwarded-For': '203.0.113.7' },
  });
  const page = await context.newPage();
  await page.goto(url);
  await waitUntilReady(page);
  assert.deepEqual(await boxTexts(page), ['Das Logo konnte nicht geladen werden.']);
  await page.fill('#edFilter', 'reise');
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.deepEqual(await boxTexts(page), [''], 'later answers show an empty box');
  assert.ok(await dataRows(page).count() > 0);
  await context.close();
});

test('the catalogue page has no serious or critical accessibility finding', async () => {
  const { url } = await server();
  const page = await openPage(browser, url);
  assert.deepEqual(await accessibilityProblems(page), [], 'before a search');
  await page.fill('#edFilter', 'e');
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.deepEqual(await accessibilityProblems(page), [], 'the result list');
  await page.fill('#edName', 'anna');
  await page.fill('#edPasswort', 'falsch');
  await clickAndWait(page, page.locator('#btnLogin'));
  await page.locator('dialog.tx-box[open]').waitFor();
  assert.deepEqual(await accessibilityProblems(page), [], 'a message box open');
  await boxTexts(page);
  await page.fill('#edName', 'anna');
  await page.fill('#edPasswort', 'anna123');
  await clickAndWait(page, page.locator('#btnLogin'));
  assert.deepEqual(await accessibilityProblems(page), [], 'logged in, with the note that says so');
  await page.context().close();
});

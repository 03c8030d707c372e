// Enter in the catalogue page's entries, on a wide and a phone-sized
// screen: in the search field it runs the title search and in the name or
// password field the login, as their buttons do; in the free clause it
// stays a line break.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickAndWait, openPageAt, pressAndWait } from './harness.mjs';
import { boxTexts, queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

const titlesShown = (page) => page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').allInnerTexts();

const openAt = (viewport) => openPageAt(shared.browser, shared.server.url, viewport);


// The debug log lines written while `action` runs, without their times.
async function logLinesOf(action) {
  const before = (await shared.server.debugLog()).length;
  await action();
  return (await shared.server.debugLog()).slice(before).split('\r\n').filter(Boolean)
    .map((line) => line.replace(/^\S+ \S+ /, ''));
}

// Narrow screens keep the login behind the fold button.
async function showLogin(page) {
  if (await page.locator('#edName').isVisible()) return;
  await page.locator('#btnMore').click();
  await page.locator('#edName').waitFor({ state: 'visible' });
}

for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
  const at = `at ${viewport.width} x ${viewport.height}`;

  test(`${at} Enter in the search field searches as the button does`, async () => {
    const expected = (await queryCatalogue(
      "select title from books where upper(title) like '%REISE%' order by title")).map((r) => r.TITLE);
    assert.ok(expected.length > 0);
    const page = await openAt(viewport);
    await page.fill('#edFilter', 'reise');
    const byEnter = await logLinesOf(() => pressAndWait(page, page.locator('#edFilter')));
    assert.deepEqual(await titlesShown(page), expected);
    assert.equal(await page.inputValue('#IWMemo1'), "WHERE Upper(b.Title) LIKE '%REISE%'");

    await page.fill('#edFilter', 'reise');
    // Leaving the field closes its suggestions, which on a phone lie over
    // the button once they come (200 ms after typing).
    await page.locator('#edFilter').blur();
    const byButton = await logLinesOf(() => clickAndWait(page, page.locator('#btnFilter')));
    assert.ok(byEnter.includes('btnFilterClick'), byEnter.join('\n'));
    assert.deepEqual(byEnter, byButton);
    await page.context().close();
  });

  test(`${at} Enter in the name or password field logs in`, async () => {
    const page = await openAt(viewport);
    await showLogin(page);
    await page.fill('#edName', 'anna');
    await page.fill('#edPasswort', 'falsch');
    await pressAndWait(page, page.locator('#edName'));
    assert.deepEqual(await boxTexts(page), ['Ungültiger Benutzername oder falsches Passwort']);

    await showLogin(page);
    await page.fill('#edPasswort', 'anna123');
    const lines = await logLinesOf(() => pressAndWait(page, page.locator('#edPasswort')));
    assert.ok(lines.includes('btnLoginClick') && lines.includes('Login OK'), lines.join('\n'));
    assert.equal(await page.locator('#lblUser').textContent(), 'Anna Schäfer');
    await page.context().close();
  });

  test(`${at} Enter in the free clause is a line break`, async () => {
    const page = await openAt(viewport);
    if (!(await page.locator('#IWMemo1').isVisible())) await page.locator('#btnMore').click();
    await page.fill('#IWMemo1', 'WHERE b.ID < 4');
    let posted = false;
    page.on('framenavigated', () => { posted = true; });
    await page.locator('#IWMemo1').press('End');
    await page.locator('#IWMemo1').press('Enter');
    await page.keyboard.type('AND b.ID > 1');
    assert.equal(await page.inputValue('#IWMemo1'), 'WHERE b.ID < 4\nAND b.ID > 1');
    assert.equal(posted, false);
    await page.context().close();
  });
}

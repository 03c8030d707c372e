// "Meine Ausleihen" on the real catalogue: the demo reader Anna has two
// loans, one of them overdue; Bernd has none. On a wide and a phone-sized
// screen, by keyboard alone, and scanned with axe.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { accessibilityProblems } from './accessibility.mjs';
import { openPageAt, pressAndWait } from './harness.mjs';
import { queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

// isql writes dates as yyyy-mm-dd; the page as dd.mm.yyyy.
const shownDate = (isoDate) => isoDate.split('-').reverse().join('.');

const openAt = (viewport) => openPageAt(shared.browser, shared.server.url, viewport);


// Narrow screens fold the login and the reader's buttons; the keyboard
// opens the fold.
async function showFold(page) {
  if (await page.locator('#edName').isVisible()) return;
  await page.locator('#btnMore').press('Enter');
  await page.locator('#edName').waitFor({ state: 'visible' });
}

// Logs in and opens "Meine Ausleihen", all by keyboard.
async function openLoans(page, name, password) {
  await showFold(page);
  await page.locator('#edName').fill(name);
  await page.locator('#edPasswort').fill(password);
  await pressAndWait(page, page.locator('#edPasswort'));
  await showFold(page);
  await pressAndWait(page, page.locator('#btnMyLoans'));
}

const rowsShown = (page) => page.locator('#grdLoans tbody tr').evaluateAll(
  (rows) => rows.map((row) => [...row.querySelectorAll('td')].slice(1).map((td) => td.textContent)));

for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
  const at = `at ${viewport.width} x ${viewport.height}`;

  test(`${at} Anna sees her two loans, the next one due first, the overdue one marked`, async () => {
    const loans = await queryCatalogue(
      'select b.title, b.date_out, b.date_back, b.date_back + 1 as since, '
      + 'iif(b.date_back < current_date, 1, 0) as overdue from books b '
      + 'where b.readerid = (select id from readers where username = \'anna\') order by b.date_back');
    assert.equal(loans.length, 2);
    assert.deepEqual(loans.map((l) => l.OVERDUE), ['1', '0'], 'the demo catalogue: one of two overdue');

    const page = await openAt(viewport);
    await openLoans(page, 'anna', 'anna123');
    const rows = await rowsShown(page);
    assert.deepEqual(rows.map((r) => [r[0], r[2], r[3], r[4]]), [
      [loans[0].TITLE, shownDate(loans[0].DATE_OUT), shownDate(loans[0].DATE_BACK),
        `überfällig seit ${shownDate(loans[0].SINCE)}`],
      [loans[1].TITLE, shownDate(loans[1].DATE_OUT), shownDate(loans[1].DATE_BACK), ''],
    ]);
    assert.equal(await page.locator('#grdLoans caption').innerText(), 'Meine Ausleihen');
    assert.equal(await page.locator('#grdLoans a').count(), 0, 'read-only');
    assert.deepEqual(await accessibilityProblems(page), []);

    await pressAndWait(page, page.locator('#IWButton1'));
    assert.equal(await page.locator('#btnMyLoans').count(), 1, 'back on the catalogue page');
    await page.context().close();
  });

  test(`${at} Bernd has no loans and is told so`, async () => {
    const page = await openAt(viewport);
    await openLoans(page, 'bernd', 'bernd123');
    assert.equal(await page.locator('#grdLoans').count(), 0);
    assert.equal(await page.locator('#lblNoLoans').innerText(), 'Sie haben zurzeit keine Titel ausgeliehen.');
    assert.deepEqual(await accessibilityProblems(page), []);
    await page.context().close();
  });
}

test('before a login the button is disabled', async () => {
  const page = await openAt({ width: 1280, height: 800 });
  assert.equal(await page.locator('#btnMyLoans').isDisabled(), true);
  await page.context().close();
});

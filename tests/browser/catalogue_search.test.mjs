// Searching, sorting, the free clause and paging on the real catalogue page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, clickAndWait, waitUntilReady } from './harness.mjs';
import { boxTexts, queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

const titlesShown = (page) => page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').allInnerTexts();
const memo = (page) => page.inputValue('#IWMemo1');

async function search(page, term) {
  await page.fill('#edFilter', term);
  await clickAndWait(page, page.locator('#btnFilter'));
}

// Position of the marked row among the drawn rows, and how many are drawn.
async function gridState(page) {
  return page.evaluate(() => {
    const rows = Array.from(document.querySelectorAll('#IWDBGrid1 tbody tr'));
    return { current: rows.findIndex((row) => row.classList.contains('tx-cur')) + 1, drawn: rows.length };
  });
}

test('a lower-case term with an umlaut finds the titles in upper case', async () => {
  const expected = (await queryCatalogue(
    "select title from books where upper(title) like '%MÜHLE%' order by title")).map((r) => r.TITLE);
  assert.ok(expected.length > 0);
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, 'mühle');
  assert.deepEqual(await titlesShown(page), expected);
  assert.equal(await memo(page), "WHERE Upper(b.Title) LIKE '%MÜHLE%'");
  await page.context().close();
});

test('a term with an apostrophe works, and so does its memo line', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, "o'neill");
  assert.deepEqual(await boxTexts(page), []);
  assert.deepEqual(await titlesShown(page), []);
  assert.equal(await memo(page), "WHERE Upper(b.Title) LIKE '%O''NEILL%'");
  await clickAndWait(page, page.locator('#bntSQL'));
  assert.deepEqual(await boxTexts(page), []);
  await page.context().close();
});

test('an ISBN finds its title', async () => {
  const [{ ISBN: isbn, TITLE: title }] = await queryCatalogue(
    'select first 1 isbn, title from books where isbn is not null order by id');
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, isbn);
  assert.ok((await titlesShown(page)).includes(title));
  await page.context().close();
});

test('column titles sort descending first, then switch direction', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, 'reise');
  const found = await titlesShown(page);
  assert.ok(found.length > 2);
  // Firebird's UTF8 order is the order of the code points.
  const ascending = [...found].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const descending = [...ascending].reverse();
  assert.deepEqual(found, ascending);
  for (const expected of [descending, ascending, descending]) {
    await clickAndWait(page, page.locator('#IWDBGrid1 thead a', { hasText: 'Titel' }));
    assert.deepEqual(await titlesShown(page), expected);
  }
  await page.context().close();
});

test('a free clause runs, then the memo shows the search line again', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, 'reise');
  await page.fill('#IWMemo1', 'WHERE b.ID < 4');
  await clickAndWait(page, page.locator('#bntSQL'));
  assert.equal((await titlesShown(page)).length, 3);
  assert.equal(await memo(page), "WHERE Upper(b.Title) LIKE '%REISE%'");

  await page.fill('#IWMemo1', 'WHERE b.ID IN (SELECT ID FROM readers)');
  await clickAndWait(page, page.locator('#bntSQL'));
  const [refusal] = await boxTexts(page);
  assert.ok(refusal.length > 0);
  assert.deepEqual(await titlesShown(page), [], 'the list stays closed');
  await page.context().close();
});

test('paging buttons and the page size move through the list', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  await search(page, '');
  assert.deepEqual(await gridState(page), { current: 1, drawn: 20 });
  await clickAndWait(page, page.locator('#btnNext10'));     // row 21
  assert.deepEqual(await gridState(page), { current: 1, drawn: 20 });
  await clickAndWait(page, page.locator('#btnNext'));       // row 22
  assert.deepEqual(await gridState(page), { current: 2, drawn: 20 });
  await clickAndWait(page, page.locator('#btnEnd'));        // row 111 of 120
  assert.deepEqual(await gridState(page), { current: 11, drawn: 20 });

  await Promise.all([page.waitForNavigation(), page.selectOption('#iwComboLines', '50')]);
  await waitUntilReady(page);
  const captions = await page.locator('#IWRegion3 button').allInnerTexts();
  assert.deepEqual(captions, ['|<', '<<250', '<50', '< 1', '1 >', '50>', '250>>', '>|']);
  assert.deepEqual(await gridState(page), { current: 11, drawn: 20 });  // rows 101 to 120
  await clickAndWait(page, page.locator('#btnBack10'));     // row 61
  assert.deepEqual(await gridState(page), { current: 11, drawn: 50 });  // rows 51 to 100
  await clickAndWait(page, page.locator('#btnStart'));
  assert.deepEqual(await gridState(page), { current: 1, drawn: 50 });
  await page.context().close();
});

// Reserving and releasing a title on the real catalogue page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, clickAndWait } from './harness.mjs';
import { boxTexts, queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

const titlesShown = (page) => page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').allInnerTexts();

test('a reader reserves a title, sees the own list, and releases it again', async () => {
  const [free] = await queryCatalogue(
    'select first 1 title, barcode from books where reserved_from is null and barcode is not null order by id');
  const held = (await queryCatalogue('select title from books where reserved_readerid = 1')).map((r) => r.TITLE);
  const page = await openPage(shared.browser, shared.server.url);

  await page.fill('#edName', 'anna');
  await page.fill('#edPasswort', 'anna123');
  await clickAndWait(page, page.locator('#btnLogin'));
  await page.fill('#edFilter', free.BARCODE);
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.equal((await titlesShown(page))[0], free.TITLE);

  await clickAndWait(page, page.locator('#btnReserve'));
  assert.deepEqual(await boxTexts(page), ['Reservierung durchgeführt']);
  const mine = [...held, free.TITLE].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  assert.deepEqual(await titlesShown(page), mine);
  const row = page.locator('#IWDBGrid1 tbody tr', { hasText: free.TITLE });
  assert.match(await row.innerText(), /\d\d\.\d\d\.\d{4}/, 'the reservation end as dd.mm.yyyy');

  // Releasing works on the current row: the first of the own list.
  await clickAndWait(page, page.locator('#btnDelReserve'));
  assert.deepEqual(await boxTexts(page), ['Reservierung gelöscht']);
  assert.deepEqual(await titlesShown(page), mine.slice(1));
  await page.context().close();
});

// The public title page as a visitor without a session sees it in a real
// browser: it needs nothing the security policy refuses, its cover loads,
// and "Im Katalog öffnen" leads into the catalogue with the title's details.
// Without [Network] PublicAddress the page holds no absolute address: the
// Host it was asked under is the visitor's to choose.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitUntilReady } from './harness.mjs';
import { queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

test('a title page without a session, its cover, and the way into the catalogue', async () => {
  const [row] = await queryCatalogue('select first 1 b.id, b.title from books b where b.imageid > 0 order by b.id');
  const id = Number(row.ID);
  const context = await shared.browser.newContext();
  const page = await context.newPage();
  const refusals = [];
  page.on('console', (message) => {
    if (/Content Security Policy|Refused/.test(message.text())) refusals.push(message.text());
  });
  page.on('dialog', (dialog) => refusals.push(`dialog: ${dialog.message()}`));

  const answer = await page.goto(new URL(`/titel/${id}`, shared.server.url).href);
  assert.equal(answer.status(), 200);
  assert.equal(await page.locator('h1').textContent(), row.TITLE);
  assert.equal((await context.cookies()).length, 0, 'no session cookie');
  const cover = page.locator('img[alt="Titelbild"]');
  await cover.waitFor();
  assert.ok(await cover.evaluate((img) => img.complete && img.naturalWidth > 0), 'the cover loaded');
  const book = JSON.parse(await page.locator('script[type="application/ld+json"]').textContent());
  assert.equal(book['@type'], 'Book');
  assert.equal(book.name, row.TITLE);
  assert.equal(book.url, undefined, 'no absolute address in the JSON-LD');
  assert.equal(await page.locator('link[rel="canonical"]').count(), 0);
  assert.equal(await page.locator('meta[property="og:url"]').count(), 0);
  assert.equal(await page.locator('meta[property="og:image"]').getAttribute('content'), `/umschlag/${id}`);

  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: 'Im Katalog öffnen' }).click()]);
  await waitUntilReady(page);
  assert.equal((await context.cookies()).length, 1, 'a session now');
  assert.equal(await page.locator('#IWDBEdit1').innerText(), row.TITLE, 'the details page of the title');
  assert.deepEqual(refusals, []);
  await context.close();
});

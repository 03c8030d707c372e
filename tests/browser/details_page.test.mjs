// The details page of the real program in Chromium: cover pictures of every
// kind, the web link, the permanent title address and the way back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { accessibilityProblems } from './accessibility.mjs';
import { launchBrowser, openPage, clickAndWait, waitUntilReady } from './harness.mjs';
import { boxTexts, queryCatalogue, startProductServer } from './product_server.mjs';

const logo = readFileSync(path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../data/demo/logo.jpg'));

// A JPEG whose frame header claims 65535 × 65535 pixels, one cut short in
// its headers, and a bitmap header that claims 60000 × 60000 pixels.
function hugeJpeg() {
  const bytes = Buffer.from(logo);
  const frame = bytes.indexOf(Buffer.from([0xff, 0xc0]));
  bytes.writeUInt16BE(0xffff, frame + 5);
  bytes.writeUInt16BE(0xffff, frame + 7);
  return bytes;
}
function hugeBitmap() {
  const header = Buffer.alloc(54 + 64, 0x55);
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(54 + 64, 2);
  header.writeUInt32LE(0, 6);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(60000, 18);
  header.writeInt32LE(60000, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  header.fill(0, 30, 54);
  return header;
}
const hex = (bytes) => `x'${bytes.toString('hex')}'`;

let browser;
let server;
let target;          // a page on this machine that a title links to
const targetVisits = [];

before(async () => {
  browser = await launchBrowser();
  target = createServer((request, response) => {
    targetVisits.push({ url: request.url, referer: request.headers.referer ?? null });
    response.setHeader('Content-Type', 'text/html; charset=utf-8');
    response.end('<!DOCTYPE html><title>Ziel</title><p id="ziel">Ziel erreicht</p>');
  });
  target.listen(0, '127.0.0.1');
  await once(target, 'listening');
  const targetUrl = `http://127.0.0.1:${target.address().port}/ziel`;
  // Titles 900 to 903 carry pictures that lie about their size or end
  // early; title 2 links to the page above.
  server = await startProductServer({
    sql: [
      `insert into images (id, image) values (900, ${hex(hugeJpeg())})`,
      `insert into images (id, image) values (901, ${hex(logo.subarray(0, 100))})`,
      `insert into images (id, image) values (902, ${hex(hugeBitmap())})`,
      `insert into images (id, image) values (903, ${hex(logo.subarray(0, logo.length - 800))})`,
      ...[900, 901, 902, 903].map((id) => `insert into books (id, title, imageid) values (${id}, 'Bildprobe ${id}', ${id})`),
      `update books set hyperlink = '${targetUrl}' where id = 2`,
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  target?.close();
});

async function openTitle(page, id) {
  await page.goto(new URL(`titel/${id}`, server.url).href);
  await waitUntilReady(page);
}

const cover = (page) => page.locator('#IWImage2');
// Width and height of the cover as the browser decoded it; null for none.
async function coverSize(page) {
  return page.evaluate(async () => {
    const image = document.getElementById('IWImage2');
    if (image.tagName !== 'IMG') return null;
    await image.decode().catch(() => {});
    return image.naturalWidth ? { width: image.naturalWidth, height: image.naturalHeight } : null;
  });
}

test('a click on a title in the list shows its details with its JPEG cover', async () => {
  const [{ TITLE: title }] = await queryCatalogue('select title from books where id = 1');
  const page = await openPage(browser, server.url);
  await page.fill('#edFilter', title);
  await clickAndWait(page, page.locator('#btnFilter'));
  await clickAndWait(page, page.locator('#IWDBGrid1 tbody a', { hasText: title }).first());

  assert.equal(await page.locator('#IWDBEdit1').innerText(), title);
  assert.notEqual(await coverSize(page), null);
  const src = await cover(page).getAttribute('src');
  assert.match(src, /^\/img\/\d+\/IWImage2\?v=/);
  const response = await page.request.get(new URL(src, server.url).href);
  assert.equal(response.headers()['content-type'], 'image/jpeg');
  // Another visitor cannot fetch this session's picture.
  const stranger = await fetch(new URL(src, server.url));
  assert.equal(stranger.status, 404);
  assert.deepEqual(await boxTexts(page), []);
  await page.context().close();
});

test('a bitmap cover arrives as JPEG, a broken one shows no picture and no message', async () => {
  const page = await openPage(browser, server.url);
  await openTitle(page, 3);  // a Windows bitmap
  assert.notEqual(await coverSize(page), null);
  const response = await page.request.get(new URL(await cover(page).getAttribute('src'), server.url).href);
  assert.equal(response.headers()['content-type'], 'image/jpeg');

  for (const id of [4, 6, 2]) {  // bytes of no picture, a key without row, no key
    await openTitle(page, id);
    assert.equal(await coverSize(page), null, `title ${id}`);
    assert.equal(await cover(page).evaluate((e) => e.tagName), 'DIV');
    assert.deepEqual(await boxTexts(page), []);
  }
  await page.context().close();
});

test('pictures that claim a huge size or end early do not stop the server', async () => {
  const page = await openPage(browser, server.url);
  for (const id of [900, 901, 902, 903]) {
    await openTitle(page, id);
    assert.equal(await page.locator('#IWDBEdit1').innerText(), `Bildprobe ${id}`);
    assert.deepEqual(await boxTexts(page), [], `title ${id}`);
  }
  // A JPEG cut short in its data still shows what it has; the others none.
  assert.notEqual(await coverSize(page), null);
  await openTitle(page, 900);
  assert.equal(await coverSize(page), null);

  const other = await openPage(browser, server.url);
  assert.equal(await other.locator('#lblUser').innerText(), 'nicht angemeldet');
  await other.context().close();
  await page.context().close();
});

test('a web address opens in a new tab of the browser, other texts are no link', async () => {
  const page = await openPage(browser, server.url);
  await openTitle(page, 2);
  const link = page.locator('#IWLink1');
  const address = await link.innerText();
  assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/ziel$/);
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.equal(await link.getAttribute('rel'), 'noopener noreferrer');

  const [tab] = await Promise.all([page.context().waitForEvent('page'), link.click()]);
  await tab.waitForLoadState();
  assert.equal(tab.url(), address);
  assert.equal(await tab.locator('#ziel').innerText(), 'Ziel erreicht');
  assert.equal(await tab.evaluate(() => window.opener), null);
  assert.deepEqual(targetVisits.filter((visit) => visit.url === '/ziel'), [{ url: '/ziel', referer: null }]);
  await tab.close();
  // The details page stayed as it was.
  assert.equal(await page.locator('#IWLink1').innerText(), address);

  await openTitle(page, 9);  // "www." form
  const www = await page.locator('#IWLink1').innerText();
  assert.match(www, /^www\./);
  assert.equal(await page.locator('#IWLink1').getAttribute('href'), `https://${www}`);

  await openTitle(page, 17);  // plain text
  assert.equal(await page.locator('#IWLink1').innerText(), 'siehe Aushang in der Bibliothek');
  assert.equal(await page.locator('#IWLink1').getAttribute('href'), null);
  await page.locator('#IWLink1').click();
  assert.equal(await page.locator('#IWLink1').innerText(), 'siehe Aushang in der Bibliothek');
  await page.context().close();
});

test('the title address opens the details in a new and in an existing session', async () => {
  const [{ TITLE: title1 }] = await queryCatalogue('select title from books where id = 1');
  const [{ TITLE: title5 }] = await queryCatalogue('select title from books where id = 5');
  const fresh = await browser.newContext();
  const page = await fresh.newPage();
  // Without a session the address is the public title page; its link
  // "Im Katalog öffnen" opens the details in a new session.
  await page.goto(new URL('titel/1', server.url).href);
  assert.equal(new URL(page.url()).pathname, '/titel/1');
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: 'Im Katalog öffnen' }).click()]);
  await waitUntilReady(page);
  assert.equal(new URL(page.url()).pathname, '/');
  assert.equal(await page.locator('#IWDBEdit1').innerText(), title1);

  // The same session: the catalogue page keeps its search.
  await clickAndWait(page, page.locator('#IWButton1'));
  await page.fill('#edFilter', 'a');
  await clickAndWait(page, page.locator('#btnFilter'));
  await openTitle(page, 5);
  assert.equal(await page.locator('#IWDBEdit1').innerText(), title5);
  await clickAndWait(page, page.locator('#IWButton1'));
  assert.equal(await page.inputValue('#edFilter'), 'a');
  assert.ok(await page.locator('#IWDBGrid1 tbody tr').count() > 0);

  for (const invalid of ['0', '-4', 'abc', '99999999999']) {
    await openTitle(page, invalid);
    assert.equal(await page.locator('#IWDBGrid1').count(), 1, invalid);
  }
  await fresh.close();
});

test('"zurück" returns to the catalogue page and runs its show step', async () => {
  const page = await openPage(browser, server.url);
  await openTitle(page, 1);
  const shows = (log) => log.split('\r\n').filter((line) => line.endsWith(': IWAppFormShow')).length;
  const before = shows(await server.debugLog());
  await clickAndWait(page, page.locator('#IWButton1'));
  assert.equal(await page.locator('#btnFilter').count(), 1);
  assert.equal(shows(await server.debugLog()), before + 1);
  await page.context().close();
});

test('the details page passes an accessibility scan', async () => {
  const page = await openPage(browser, server.url);
  await openTitle(page, 1);
  assert.deepEqual(await accessibilityProblems(page), []);
  await page.context().close();
});

// Markup typed by visitors or stored in the catalogue is shown as text
// wherever it appears: search terms, login names, titles, authors, the
// details page, the reader's own names. The free-text captions of the
// settings table are markup by design; the page's Content-Security-Policy
// still keeps any script in them from running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { clickAndWait, openPage } from './harness.mjs';
import { boxTexts, serverAndBrowserForTests } from './product_server.mjs';

// Each probe sets window.__xss when a browser runs it.
const probe = (n) => `<img src=x onerror="window.__xss=${n}">`;
const scriptProbe = (n) => `<script>window.__xss=${n}</script>`;
const sqlText = (text) => `'${text.replaceAll("'", "''")}'`;
const md5 = (text) => createHash('md5').update(text).digest('hex');

const markupTitle = `${probe(1)}Markup-Titel ${scriptProbe(2)}`;
const markupAuthor = `<i>Autor</i>${scriptProbe(3)}`;
// Reader names hold 30 characters: these probes open a dialog instead.
const markupLastName = '<script>alert(4)</script>';
const markupFirstName = '<img src=x onerror=alert(5)>';

const shared = serverAndBrowserForTests({
  sql: [
    `update books set title = ${sqlText(markupTitle)}, keywords = ${sqlText(scriptProbe(6))},
       review = ${sqlText(`<b onmouseover="window.__xss=7">fett</b>`)},
       freetext1 = ${sqlText(probe(8))}, edition = ${sqlText(probe(9))},
       hyperlink = 'javascript:window.__xss=10' where id = 1`,
    `update authors set lastname = ${sqlText(markupAuthor)} where id = (select authorid from books where id = 1)`,
    `insert into readers (id, lastname, firstname, username, password)
       values (900, ${sqlText(markupLastName)}, ${sqlText(markupFirstName)}, 'markup', '${md5('markup123')}')`,
    `update settings set ft1name = ${sqlText(`${probe(11)}Feld`)}`,
  ],
});

// Opens a page that records what the browser refused and any dialog.
async function watchedPage() {
  const page = await openPage(shared.browser, shared.server.url);
  page.refusals = [];
  page.dialogs = [];
  page.on('console', (message) => {
    if (/Content Security Policy/.test(message.text())) page.refusals.push(message.text());
  });
  page.on('dialog', async (dialog) => {
    page.dialogs.push(dialog.message());
    await dialog.dismiss();
  });
  return page;
}

async function assertNothingRan(page, where) {
  assert.equal(await page.evaluate(() => window.__xss), undefined, `a probe ran on ${where}`);
  assert.deepEqual(page.dialogs, [], where);
}

async function search(page, term) {
  await page.fill('#edFilter', term);
  await clickAndWait(page, page.locator('#btnFilter'));
}

test('a search term with markup stays text in the field, the memo and the messages', async () => {
  const page = await watchedPage();
  const term = `${scriptProbe(20)}${probe(21)}"'><`;
  await search(page, term);
  assert.equal(await page.inputValue('#edFilter'), term);
  // The memo shows the statement line, quotes doubled.
  const shown = term.toUpperCase().replaceAll("'", "''");
  assert.equal(await page.inputValue('#IWMemo1'), `WHERE Upper(b.Title) LIKE '%${shown}%'`);
  await assertNothingRan(page, 'the catalogue page');

  // A free clause with markup is refused; its message shows the text.
  await page.fill('#IWMemo1', `WHERE b.TITLE = 'x' ${scriptProbe(22)}`);
  await clickAndWait(page, page.locator('#bntSQL'));
  const [message] = await boxTexts(page);
  assert.match(message, /^Die freie Bedingung enthält/);
  await assertNothingRan(page, 'the free clause message');
  await page.context().close();
});

test('titles, authors and captions from the database show as text in the grid', async () => {
  const page = await watchedPage();
  await search(page, 'Markup-Titel');
  const grid = page.locator('#IWDBGrid1');
  const text = await grid.innerText();
  assert.ok(text.includes(markupTitle), text);
  assert.ok(text.includes(markupAuthor.replace(/^<i>Autor<\/i>/, '<i>Autor</i>')), text);
  assert.equal(await grid.locator('tbody img, tbody script, tbody i').count(), 0, 'no element from the data');
  // The caption is markup by design: its picture is there, its handler is refused.
  assert.equal(await page.locator('#IWDBGrid1 img[src="x"]').count(), 1);
  await assertNothingRan(page, 'the grid');
  assert.ok(page.refusals.length > 0, 'the browser reports the refused handler');
  await page.context().close();
});

test('the details page shows the stored markup as text and offers no script link', async () => {
  const page = await watchedPage();
  await search(page, 'Markup-Titel');
  await clickAndWait(page, page.locator('#btnBookDetails'));
  const body = await page.locator('body').innerText();
  for (const text of [markupTitle, scriptProbe(6), probe(9)]) assert.ok(body.includes(text), text);
  assert.equal(await page.locator('a[href^="javascript:" i]').count(), 0);
  await page.mouse.move(1, 1);
  await assertNothingRan(page, 'the details page');
  await page.context().close();
});

test('a login name with markup, and a reader whose names hold markup', async () => {
  const page = await watchedPage();
  await page.fill('#edName', `${scriptProbe(30)}`);
  await page.fill('#edPasswort', 'falsch');
  await clickAndWait(page, page.locator('#btnLogin'));
  assert.deepEqual(await boxTexts(page), ['Ungültiger Benutzername oder falsches Passwort']);
  assert.equal(await page.inputValue('#edName'), scriptProbe(30));

  await page.fill('#edName', 'markup');
  await page.fill('#edPasswort', 'markup123');
  await clickAndWait(page, page.locator('#btnLogin'));
  assert.equal(await page.locator('#lblUser').innerText(), `${markupFirstName} ${markupLastName}`);
  await assertNothingRan(page, 'the login box');

  await clickAndWait(page, page.locator('#IWLink1'));
  assert.equal(await page.inputValue('#edName'), markupLastName);
  assert.equal(await page.inputValue('#edVorname'), markupFirstName);
  await assertNothingRan(page, 'the reader data page');
  await page.context().close();
});

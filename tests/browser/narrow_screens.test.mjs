// The pages on phone-sized screens: below 800 CSS pixels they take one
// column, every control within the screen and large enough to touch, and a
// visitor searches, logs in, reserves and opens the details and the reader
// data page by clicking. Screenshots of each page go to
// <build>/browser-screenshots/narrow (the path is printed).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { buildDir, clickAndWait, openPageAt } from './harness.mjs';
import { boxTexts, queryCatalogue, serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();
const shots = path.join(buildDir, 'browser-screenshots', 'narrow');

const openAt = (viewport) =>
  openPageAt(shared.browser, shared.server.url, viewport, { isMobile: true, hasTouch: true });

// What is wrong with the page's layout on this screen: horizontal
// scrolling, visible controls reaching out of the screen or smaller than a
// finger (44 x 44), entries whose text the phone would zoom into (< 16px).
function layoutProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const width = window.innerWidth;
    // A phone widens the layout for a page wider than the screen.
    if (width !== screen.width) problems.push(`laid out ${width} wide on a ${screen.width} screen`);
    if (document.scrollingElement.scrollWidth > width)
      problems.push(`page scrolls sideways: ${document.scrollingElement.scrollWidth} > ${width}`);
    const controls = document.querySelectorAll(
      'button:not([hidden]), input:not([type=hidden]), select, textarea, a, dialog[open] button');
    for (const control of controls) {
      const box = control.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;  // not shown
      const name = control.id || control.textContent.trim().slice(0, 30);
      if (box.left < 0 || box.right > width + 0.5) problems.push(`${name} outside: ${box.left}..${box.right}`);
      if (box.width < 44 || box.height < 44) problems.push(`${name} small: ${box.width} x ${box.height}`);
      const fontSize = parseFloat(getComputedStyle(control).fontSize);
      if (control.matches('input, select, textarea') && fontSize < 16) problems.push(`${name} font ${fontSize}px`);
    }
    return problems;
  });
}

// The controls the keyboard reaches, in markup order, that do not follow
// the column's reading order (top to bottom, left to right in a row).
function outOfReadingOrder(page) {
  return page.evaluate(() => {
    const shown = [...document.querySelectorAll('main :is(button, input, select, textarea, a[href])')]
      .filter((e) => e.type !== 'hidden' && e.getClientRects().length)
      .map((e) => ({ name: e.id || e.textContent.trim(), box: e.getBoundingClientRect() }));
    return shown.slice(1).filter(({ box }, i) => {
      const before = shown[i].box;
      return !(box.top >= before.bottom - 1 || (Math.abs(box.top - before.top) <= 1 && box.left >= before.right));
    }).map(({ name }) => name);
  });
}

async function checkPage(page, name, t) {
  assert.deepEqual(await layoutProblems(page), [], name);
  assert.deepEqual(await outOfReadingOrder(page), [], `${name}: the keyboard follows the column`);
  assert.deepEqual(await accessibilityProblems(page), [], name);
  const file = path.join(shots, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  t.diagnostic(`screenshot: ${file}`);
}

// Opens the fold of the login, the actions and the free clause.
async function openFold(page) {
  if (await page.locator('#btnMore').getAttribute('aria-expanded') === 'false')
    await page.locator('#btnMore').click();
  assert.equal(await page.locator('#btnMore').getAttribute('aria-expanded'), 'true');
  await page.locator('#edName').waitFor({ state: 'visible' });
}

const top = (page, selector) => page.locator(selector).evaluate((e) => e.getBoundingClientRect().top);
const bottom = (page, selector) => page.locator(selector).evaluate((e) => e.getBoundingClientRect().bottom);
const shownHeaders = (page) => page.locator('#IWDBGrid1 thead th').evaluateAll(
  (cells) => cells.filter((c) => c.offsetParent && c.textContent.trim()).map((c) => c.textContent.trim()));

// Two titles free to reserve, one for each screen size.
const freeTitles = queryCatalogue(
  'select first 2 title, barcode from books where reserved_from is null and barcode is not null '
  + 'and imageid is not null order by id');

for (const viewport of [{ width: 390, height: 844 }, { width: 360, height: 640 }]) {
  test(`at ${viewport.width} x ${viewport.height} a visitor searches, logs in, reserves and opens every page`, async (t) => {
    mkdirSync(shots, { recursive: true });
    const free = (await freeTitles)[viewport.width === 390 ? 0 : 1];
    const page = await openAt(viewport);
    const at = `${viewport.width}`;

    // One column: logo, search, the fold button, list, paging; the login,
    // the actions and the free clause folded behind the button.
    const inOrder = async (order) => {
      for (let i = 1; i < order.length; ++i)
        assert.ok(await top(page, order[i]) >= await bottom(page, order[i - 1]) - 1, `${order[i]} below ${order[i - 1]}`);
    };
    await inOrder(['#IWImage1', '#edFilter', '#btnFilter', '#btnMore', '#IWDBGrid1', '#iwComboLines', '#btnEnd']);
    for (const folded of ['#edName', '#btnLogin', '#btnMyLoans', '#btnReserve', '#IWMemo1', '#bntSQL'])
      assert.equal(await page.locator(folded).isVisible(), false, `${folded} folded`);
    assert.ok(await bottom(page, '#IWImage1') - await top(page, '#IWImage1') <= 60, 'a small logo');
    assert.equal(await page.locator('label[for=edFilter]').innerText(), 'Suchbegriff');
    await checkPage(page, `${at}-catalogue`, t);

    // The fold opens between the search and the list, in reading order.
    await openFold(page);
    await inOrder(['#btnMore', '#edName', '#btnLogin', '#btnBookDetails', '#btnDelReserve', '#IWMemo1',
      '#bntSQL', '#IWDBGrid1']);
    await checkPage(page, `${at}-catalogue-unfolded`, t);
    await page.locator('#btnMore').click();
    assert.equal(await page.locator('#btnMore').getAttribute('aria-expanded'), 'false');
    assert.equal(await page.locator('#edName').isVisible(), false);

    await page.locator('#edFilter').fill(free.BARCODE);
    await clickAndWait(page, page.locator('#btnFilter'));
    assert.deepEqual(await shownHeaders(page), ['Titel', 'Ausgl. am', 'AUTORNAME', 'Reserviert bis']);
    assert.equal(await page.locator('#IWDBGrid1 tbody tr a').first().innerText(), free.TITLE);
    await checkPage(page, `${at}-search`, t);

    await openFold(page);
    await page.locator('#edName').fill('anna');
    await page.locator('#edPasswort').fill('anna123');
    await clickAndWait(page, page.locator('#btnLogin'));
    // The answer to a login shows the fold open, with the reader's name.
    assert.equal(await page.locator('#btnMore').getAttribute('aria-expanded'), 'true');
    assert.equal(await page.locator('#lblUser').innerText(), 'Anna Schäfer');
    await checkPage(page, `${at}-logged-in`, t);

    // The box that confirms the reservation fits the screen as well.
    await openFold(page);
    await clickAndWait(page, page.locator('#btnReserve'));
    await page.locator('dialog.tx-box[open]').waitFor();
    assert.deepEqual(await layoutProblems(page), []);
    assert.deepEqual(await boxTexts(page), ['Reservierung durchgeführt']);

    await clickAndWait(page, page.locator('#IWDBGrid1 tbody tr a', { hasText: free.TITLE }));
    assert.equal(await page.locator('#IWDBEdit1').innerText(), free.TITLE);
    await page.locator('#IWImage2').evaluate((img) => img.decode());
    assert.ok(await bottom(page, '#IWImage2') <= await top(page, '#IWLabel1'), 'the cover above the data');
    await checkPage(page, `${at}-details`, t);
    await clickAndWait(page, page.locator('#IWButton1'));

    await openFold(page);
    await clickAndWait(page, page.locator('#IWLink1'));
    assert.equal(await page.inputValue('#edUsername'), 'anna');
    await checkPage(page, `${at}-reader-data`, t);
    await page.context().close();
  });
}

for (const viewport of [{ width: 390, height: 844 }, { width: 360, height: 640 }]) {
  test(`at ${viewport.width} x ${viewport.height} the first result is on the first screen after a search`, async () => {
    const page = await openAt(viewport);
    await page.locator('#edFilter').fill('e');
    await clickAndWait(page, page.locator('#btnFilter'));
    const shown = await page.evaluate(() => {
      const row = document.querySelector('#IWDBGrid1 tbody tr');
      return { scrolled: window.scrollY, rowBottom: row.getBoundingClientRect().bottom, screen: window.innerHeight };
    });
    assert.equal(shown.scrolled, 0);
    assert.ok(shown.rowBottom <= shown.screen, `first row ends at ${shown.rowBottom} of ${shown.screen}`);
    await page.context().close();
  });
}

test('from 800 pixels on the placed layout stays; below it the column begins', async () => {
  const position = (page) => page.locator('#btnFilter').evaluate((e) => {
    const box = e.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  });
  const wide = await openAt({ width: 800, height: 600 });
  assert.deepEqual(await position(wide), [446, 15, 238, 25]);
  // The labels narrow screens show take no room on wide ones.
  const label = await wide.locator('label[for=edFilter]').boundingBox();
  assert.ok(label.width <= 1 && label.height <= 1);
  // Nor is there a fold: the login and the actions stand where they did.
  assert.equal(await wide.locator('#btnMore').isVisible(), false);
  assert.equal(await wide.locator('#edName').isVisible(), true);
  await wide.context().close();

  const narrow = await openAt({ width: 799, height: 600 });
  const [left, , width] = await position(narrow);
  assert.ok(left < 20 && width > 700, `one column: ${left}, ${width}`);
  await narrow.context().close();
});

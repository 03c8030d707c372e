// The search field as a combobox of suggestions, by keyboard alone, the
// field choice "Suchen in", and "Meinten Sie" after a search that found
// nothing, with axe on each state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, clickAndWait, pressAndWait, waitUntilReady } from './harness.mjs';
import { serverAndBrowserForTests } from './product_server.mjs';
import { accessibilityProblems } from './accessibility.mjs';

const shared = serverAndBrowserForTests({
  sql: [
    "update books set title = 'Zauberhafte Sternwarte' where id = 1",
    "update books set title = 'Zauberhafter Garten' where id = 2",
  ],
});

const field = (page) => page.locator('#edFilter');
const attribute = (page, name) => field(page).getAttribute(name);

// Types into the search field until the list opens: the catalogue index
// answers only once it has loaded.
async function typeUntilSuggested(page, text) {
  for (let attempt = 0; attempt < 60; ++attempt) {
    await field(page).fill('');
    await field(page).pressSequentially(text);
    try {
      await page.waitForFunction(
        () => document.getElementById('edFilter').getAttribute('aria-expanded') === 'true',
        null, { timeout: 1000 });
      return;
    } catch {
      // not yet loaded: again
    }
  }
  assert.fail('no suggestions');
}

test('the search field offers suggestions as a combobox, by keyboard alone', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  assert.equal(await attribute(page, 'role'), 'combobox');
  assert.equal(await attribute(page, 'aria-expanded'), 'false');
  const listId = await attribute(page, 'aria-controls');
  const list = page.locator(`#${listId}`);
  assert.equal(await list.getAttribute('role'), 'listbox');

  await field(page).focus();
  await typeUntilSuggested(page, 'zauberh');
  const options = list.locator('[role=option]');
  const texts = await options.allInnerTexts();
  assert.ok(texts.length >= 2 && texts.length <= 8, texts.join(' | '));
  assert.ok(texts.includes('Zauberhafte Sternwarte'), texts.join(' | '));
  assert.match(await page.locator('[role=status]').filter({ hasText: 'verfügbar' }).innerText(),
    /^\d+ Vorschläge verfügbar\.$/);
  assert.deepEqual(await accessibilityProblems(page), [], 'list open');

  // The arrow keys move the chosen option; focus stays in the field.
  await field(page).press('ArrowDown');
  const first = await options.nth(0).getAttribute('id');
  assert.equal(await attribute(page, 'aria-activedescendant'), first);
  assert.equal(await options.nth(0).getAttribute('aria-selected'), 'true');
  await field(page).press('ArrowDown');
  assert.equal(await attribute(page, 'aria-activedescendant'), await options.nth(1).getAttribute('id'));
  await field(page).press('ArrowUp');
  assert.equal(await attribute(page, 'aria-activedescendant'), first);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'edFilter');

  // Escape closes the list and keeps what was typed.
  await field(page).press('Escape');
  assert.equal(await attribute(page, 'aria-expanded'), 'false');
  assert.equal(await attribute(page, 'aria-activedescendant'), null);
  assert.equal(await list.isVisible(), false);
  assert.equal(await field(page).inputValue(), 'zauberh');

  // Enter on a title opens it.
  const index = texts.indexOf('Zauberhafte Sternwarte');
  for (let i = 0; i <= index; ++i) await field(page).press('ArrowDown');
  assert.equal(await attribute(page, 'aria-activedescendant'), await options.nth(index).getAttribute('id'));
  await pressAndWait(page, field(page));
  assert.equal(await page.locator('#IWDBEdit1').innerText(), 'Zauberhafte Sternwarte');
  await page.context().close();
});

test('Enter without a chosen suggestion searches as before', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  await field(page).focus();
  await typeUntilSuggested(page, 'zauberhaft');
  await pressAndWait(page, field(page));
  const shown = await page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').allInnerTexts();
  assert.deepEqual(shown, ['Zauberhafte Sternwarte', 'Zauberhafter Garten']);
  await page.context().close();
});

test('a search in every field, and corrections after one that found nothing', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  assert.equal(await page.locator('label[for=cbSearchIn]').innerText(), 'Suchen in:');
  await page.locator('#cbSearchIn').selectOption({ label: 'Alle Felder' });
  await field(page).fill('garten zauberhafter');
  await clickAndWait(page, page.locator('#btnFilter'));
  const shown = () => page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').allInnerTexts();
  assert.deepEqual(await shown(), ['Zauberhafter Garten']);
  assert.equal(await page.locator('#cbSearchIn option:checked').innerText(), 'Alle Felder');

  await field(page).fill('Sternwarde');
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.deepEqual(await shown(), []);
  const corrections = page.locator('#lblCorrections');
  assert.equal(await corrections.getAttribute('role'), 'status');
  await page.waitForFunction(() => document.querySelector('#lblCorrections a'));
  assert.match(await corrections.innerText(), /^Meinten Sie: .+\?$/);
  assert.deepEqual(await accessibilityProblems(page), [], 'corrections shown');
  const link = corrections.locator('a').first();
  assert.match(await link.getAttribute('href'), /^\/suche\?begriff=sternwarte&in=alle$/i);
  await link.focus();
  await pressAndWait(page, link);
  assert.deepEqual(await shown(), ['Zauberhafte Sternwarte']);
  assert.equal(await page.locator('#lblCorrections').count(), 0);
  await page.context().close();
});

// Every answer carries the security headers, the pages need no inline
// script (so the policy forbids it and no use of the pages trips over it),
// and another site cannot show the catalogue in a frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { clickAndWait, openPage, waitUntilReady } from './harness.mjs';
import { serverAndBrowserForTests } from './product_server.mjs';

const shared = serverAndBrowserForTests();

function assertSecurityHeaders(headers, what) {
  const policy = headers.get('content-security-policy') ?? '';
  const script = /script-src ([^;]*)/.exec(policy)?.[1] ?? '';
  assert.ok(script.length > 0, `${what}: ${policy}`);
  assert.doesNotMatch(script, /unsafe-inline|unsafe-eval/, what);
  assert.match(policy, /frame-ancestors 'none'/, what);
  assert.match(policy, /default-src 'none'/, what);
  assert.equal(headers.get('x-content-type-options'), 'nosniff', what);
  assert.equal(headers.get('x-frame-options'), 'DENY', what);
  assert.ok(headers.get('referrer-policy'), what);
}

test('pages, assets, pictures, redirects and errors all carry the headers', async () => {
  const base = shared.server.url;
  const page = await fetch(base, { redirect: 'manual' });
  assertSecurityHeaders(page.headers, 'the catalogue page');
  const html = await page.text();
  const cookie = page.headers.get('set-cookie').split(';')[0];
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i, 'no inline script');
  assert.doesNotMatch(html, /\son[a-z]+=/i, 'no inline event handler');

  const targets = [
    ...[...html.matchAll(/(?:src|href)="(\/[^"]*)"/g)].map((m) => m[1].replaceAll('&amp;', '&')),
    '/no-such-file', '/titel/1', '/img/99/nichts',
  ];
  for (const target of targets) {
    const answer = await fetch(new URL(target, base), { headers: { cookie }, redirect: 'manual' });
    await answer.arrayBuffer();
    assertSecurityHeaders(answer.headers, target);
  }
  const refused = await fetch(base, { method: 'PUT', body: 'x' });
  assertSecurityHeaders(refused.headers, 'PUT /');
  const broken = await fetch(base, {
    method: 'POST', body: 'edFilter=%FF', headers: { 'content-type': 'application/x-www-form-urlencoded', cookie },
  });
  assert.equal(broken.status, 400);
  assertSecurityHeaders(broken.headers, 'a post that is no UTF-8');
});

test('the pages work without tripping the policy', async () => {
  const page = await openPage(shared.browser, shared.server.url);
  const refusals = [];
  page.on('console', (message) => {
    if (/Content Security Policy/.test(message.text())) refusals.push(message.text());
  });
  await page.fill('#edFilter', 'e');
  await clickAndWait(page, page.locator('#btnFilter'));
  await clickAndWait(page, page.locator('#btnBookDetails'));
  await clickAndWait(page, page.locator('#IWButton1'));
  await page.fill('#edName', 'anna');
  await page.fill('#edPasswort', 'anna123');
  await clickAndWait(page, page.locator('#btnLogin'));
  await clickAndWait(page, page.locator('#IWLink1'));
  await page.fill('#edPasswort', 'x');  // the asynchronous change event
  await clickAndWait(page, page.locator('#IWButton1'));
  await Promise.all([page.waitForNavigation(), page.selectOption('#iwComboLines', { label: '50' })]);
  await waitUntilReady(page);
  assert.deepEqual(refusals, []);
  await page.context().close();
});

test('another site cannot frame the catalogue', async () => {
  const framing = createServer((request, response) => {
    response.setHeader('content-type', 'text/html');
    response.end(`<!DOCTYPE html><iframe id="f" src="${shared.server.url}"></iframe>`);
  });
  framing.listen(0, '127.0.0.1');
  await once(framing, 'listening');
  const context = await shared.browser.newContext();
  const page = await context.newPage();
  try {
    // goto waits for the load event, which waits for the frame as well.
    await page.goto(`http://127.0.0.1:${framing.address().port}/`);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    assert.ok(frame, 'the frame element is there');
    assert.equal(await frame.$('#edFilter').catch(() => null), null, 'but the catalogue is not in it');
  } finally {
    await context.close();
    framing.close();
  }
});

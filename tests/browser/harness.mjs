// Starts a server binary of the build on a loopback port of the system's
// choosing and launches Debian's Chromium headless through playwright-core.
// The build folder comes from TAMRIX_BUILD (default /work/main/build).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const buildDir = process.env.TAMRIX_BUILD || '/work/main/build';

export function binary(name) {
  return path.join(buildDir, 'bin', name);
}

// Resolves with the first match of `pattern` in what `child` has written
// (`output()`, which the caller collects), or rejects when the child ends
// first or `timeoutMs` passes.
export function outputMatch(child, output, pattern, { name = 'the program', timeoutMs = 30000 } = {}) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      stopWatching();
      reject(new Error(`${name} did not start:\n${output()}`));
    }, timeoutMs);
    const check = () => {
      const match = pattern.exec(output());
      if (!match) return;
      stopWatching();
      resolve(match);
    };
    const ended = (code) => {
      stopWatching();
      reject(new Error(`${name} ended with ${code}:\n${output()}`));
    };
    const stopWatching = () => {
      clearTimeout(timer);
      child.stdout.off('data', check);
      child.stderr.off('data', check);
      child.off('exit', ended);
    };
    // After the caller's own collectors, so that output() holds the chunk.
    child.stdout.on('data', check);
    child.stderr.on('data', check);
    child.on('exit', ended);
    check();
  });
}

// The ports the catalogue program listens on, from its line "HTTP port N,
// HTTPS port M" (its settings ask for port 0: the system's choice).
export async function programPorts(child, output, timeoutMs = 30000) {
  const match = await outputMatch(child, output, /^HTTP port (\d+), HTTPS port (\d+)/m,
    { name: 'the catalogue program', timeoutMs });
  return { port: Number(match[1]), sslPort: Number(match[2]) };
}

// Runs `name` with `args`, which must make it listen on a free port of the
// system's choosing, and waits until it prints a line matching `ready`,
// whose first group is the port it listens on. Returns { port, url, stop,
// output }.
export async function startServer(name, {
  args = ['--port', '0'],
  ready = /^ready (\d+)/m,
  env = {},
  timeoutMs = 30000,
} = {}) {
  const child = spawn(binary(name), args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  let output = '';
  const collect = (chunk) => { output += chunk.toString(); };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  const match = await outputMatch(child, () => output, ready, { name, timeoutMs });
  const port = Number(match[1]);
  return {
    port,
    url: `http://127.0.0.1:${port}/`,
    output: () => output,
    async stop() {
      if (child.exitCode !== null) return;
      child.kill('SIGTERM');
      await once(child, 'exit');
    },
  };
}

// Headless Chromium with a fresh profile (Playwright gives every launch a
// new temporary --user-data-dir of its own).
export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
}

// A page whose page loads and clicks wait for the framework's answer.
export async function openPage(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await waitUntilReady(page);
  return page;
}

// The same on a screen of this size (further context options: isMobile,
// hasTouch).
export async function openPageAt(browser, url, viewport, options = {}) {
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  await page.goto(url);
  await waitUntilReady(page);
  return page;
}

// The framework unlocks a page once it has loaded.
export async function waitUntilReady(page) {
  await page.waitForFunction(() => !document.documentElement.classList.contains('tx-busy'));
}

// Presses a key in something whose answer posts the page, and waits for
// the new answer.
export async function pressAndWait(page, locator, key = 'Enter') {
  await Promise.all([page.waitForNavigation(), locator.press(key)]);
  await waitUntilReady(page);
}

// Clicks something that posts the page and waits for the new answer.
export async function clickAndWait(page, locator) {
  await Promise.all([page.waitForNavigation(), locator.click()]);
  await waitUntilReady(page);
}

// Starts a server binary of the build on a free loopback port and launches
// Debian's Chromium headless through playwright-core. The build folder
// comes from TAMRIX_BUILD (default /work/main/build).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const buildDir = process.env.TAMRIX_BUILD || '/work/main/build';

export function binary(name) {
  return path.join(buildDir, 'bin', name);
}

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Runs `name` with args(port) and waits until it prints a line matching
// `ready`. Returns { port, url, stop, output }.
export async function startServer(name, {
  args = (port) => ['--port', String(port)],
  ready = /^ready\b/m,
  env = {},
  timeoutMs = 30000,
} = {}) {
  const port = await freePort();
  const child = spawn(binary(name), args(port), {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  let output = '';
  const collect = (chunk) => { output += chunk.toString(); };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name} did not start:\n${output}`)), timeoutMs);
    const check = () => {
      if (ready.test(output)) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout.on('data', check);
    child.stderr.on('data', check);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${name} ended with ${code}:\n${output}`));
    });
  });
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

// The framework unlocks a page once it has loaded.
export async function waitUntilReady(page) {
  await page.waitForFunction(() => !document.documentElement.classList.contains('tx-busy'));
}

// Clicks something that posts the page and waits for the new answer.
export async function clickAndWait(page, locator) {
  await Promise.all([page.waitForNavigation(), locator.click()]);
  await waitUntilReady(page);
}

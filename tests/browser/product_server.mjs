// Starts the real program (build/bin/Tamrix_WEB_15_window) on a catalogue
// made by make-catalogue, in a data folder of its own:
//
//   const server = await startProductServer({ debug: 'ON' });
//   ... server.url, server.debugLog(), server.dataDir, server.catalogue
//   await server.stop();
//
// Options:
//   titles, seed      the catalogue to make (default 120 titles, seed 7); each
//                     size is made once per run and copied for every server,
//                     so that servers never share a database file
//   debug             value of the DEBUG setting (default 'OFF')
//   missingDatabase   DBName names a file that does not exist
//   missingLogo       the logo setting names a file that does not exist
//   sql               statements run on this server's copy of the catalogue
//                     before it starts (test titles, pictures, links)
import { spawn, execFile } from 'node:child_process';
import { once } from 'node:events';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { before, after } from 'node:test';
import { binary, launchBrowser, programPorts } from './harness.mjs';

const run = promisify(execFile);
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const demoLogo = path.join(repoRoot, 'data/demo/logo.jpg');

const catalogues = new Map();
let scratch;

async function scratchDir() {
  scratch ??= await mkdtemp(path.join(tmpdir(), 'tamrix-catalogues-'));
  return scratch;
}

// The catalogue of this size and seed, made once per test process.
export function catalogueFile(titles = 120, seed = 7) {
  const key = `${titles}-${seed}`;
  if (!catalogues.has(key)) {
    catalogues.set(key, (async () => {
      const file = path.join(await scratchDir(), `catalogue-${key}.fdb`);
      await run(binary('make-catalogue'), ['--titles', String(titles), '--seed', String(seed), '--out', file]);
      return file;
    })());
  }
  return catalogues.get(key);
}

// Runs an isql-fb script on a catalogue file as its owner; stops at the
// first failing statement. Returns what isql printed.
function runIsql(file, script) {
  return new Promise((resolve, reject) => {
    const child = execFile('isql-fb', ['-q', '-bail', '-ch', 'UTF8', '-user', 'SYSDBA', file],
      { maxBuffer: 64 << 20 }, (error, out, err) => (error ? reject(new Error(err || error.message)) : resolve(out)));
    child.stdin.end(script);
  });
}

// Rows of a select on the made catalogue (never on a server's copy, which
// its server holds open), through isql-fb: one object per row, keyed by the
// column names in capitals.
export async function queryCatalogue(sql, { titles = 120, seed = 7 } = {}) {
  const file = await catalogueFile(titles, seed);
  const stdout = await runIsql(file, `set list on;\n${sql};\n`);
  const rows = [];
  for (const block of stdout.split(/\n\s*\n/)) {
    const row = {};
    for (const line of block.split('\n')) {
      const match = /^(\S+)\s+(.*)$/.exec(line.trimEnd());
      if (match) row[match[1]] = match[2] === '<null>' ? null : match[2];
    }
    if (Object.keys(row).length) rows.push(row);
  }
  return rows;
}

process.on('exit', () => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Windows-1252 holds every character of these settings (ASCII paths).
function settingsText({ port, sslPort, dbName, debug, logo }) {
  return [
    '[Network]', `Port=${port}`, `SSLPort=${sslPort}`, '',
    '[Database]', `DBName=${dbName}`, `DEBUG=${debug}`, '',
    '[Pictures]', `Logo=${logo}`, '',
  ].join('\r\n');
}

// The texts of the message boxes the page shows once loaded, in order; each
// is closed with its "OK", which brings the next one.
export async function boxTexts(page) {
  return page.evaluate(async () => {
    const texts = [];
    for (let box; (box = document.querySelector('dialog.tx-box[open]'));) {
      texts.push(box.querySelector('.tx-box-text').innerText);
      await new Promise((resolve) => {
        box.addEventListener('close', () => setTimeout(resolve, 0), { once: true });
        box.querySelector('.tx-box-ok').click();
      });
    }
    return texts;
  });
}

export async function startProductServer({
  titles = 120,
  seed = 7,
  debug = 'OFF',
  missingDatabase = false,
  missingLogo = false,
  sql = [],
  timeoutMs = 30000,
} = {}) {
  const dataDir = await mkdtemp(path.join(tmpdir(), 'tamrix-data-'));
  const logoDir = path.join(dataDir, 'Tamrix_WEB_Files');
  await mkdir(logoDir);
  if (!missingLogo) await copyFile(demoLogo, path.join(logoDir, 'logo.jpg'));

  const catalogue = path.join(dataDir, 'catalogue.fdb');
  if (!missingDatabase) await copyFile(await catalogueFile(titles, seed), catalogue);
  if (sql.length) await runIsql(catalogue, `${sql.join(';\n')};\ncommit;\n`);

  // Port 0: the program listens on ports the system chooses and names them.
  await writeFile(path.join(dataDir, 'Tamrix_WEB_settings.ini'),
    settingsText({ port: 0, sslPort: 0, dbName: catalogue, debug, logo: 'logo.jpg' }), 'latin1');

  const child = spawn(binary('Tamrix_WEB_15_window'), [], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, TAMRIX_DATA_DIR: dataDir },
  });
  let output = '';
  const collect = (chunk) => { output += chunk.toString(); };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);

  let port;
  try {
    ({ port } = await programPorts(child, () => output, timeoutMs));
  } catch (error) {
    child.kill('SIGKILL');
    await rm(dataDir, { recursive: true, force: true });
    throw error;
  }

  const url = `http://127.0.0.1:${port}/`;
  const debugLogPath = path.join(dataDir, 'Tamrix_SQL_WEB_log.txt');
  return {
    url,
    port,
    dataDir,
    catalogue,
    output: () => output,
    // The debug log so far (a Windows-1252 file).
    async debugLog() {
      if (!existsSync(debugLogPath)) return '';
      return new TextDecoder('windows-1252').decode(await readFile(debugLogPath));
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await once(child, 'exit');
      }
      await rm(dataDir, { recursive: true, force: true });
    },
  };
}

// One program and one headless Chromium for all tests of a file: started
// before the first test, ended after the last. Returns an object whose
// `server` and `browser` are set once the tests run.
export function serverAndBrowserForTests(options) {
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await startProductServer(options);
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.stop();
  });
  return shared;
}

// Scale-out: two instances of the real program behind nginx on loopback,
// both on one catalogue on the Firebird server on localhost. nginx keeps a
// visitor on one instance by a route cookie of its own (hash ... consistent),
// so the session and what it holds survive every click; reservations made
// through both instances still keep the limit of five.
//
// Skipped, with the reason, without nginx, without the Firebird server on
// localhost:3050 (scripts/firebird-server start) or when not run as root
// (the server's account must own the catalogue file).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, readFileSync } from 'node:fs';
import { chmod, chown, copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, clickAndWait, launchBrowser, programPorts, waitUntilReady } from './harness.mjs';
import { boxTexts, catalogueFile, queryCatalogue } from './product_server.mjs';

const NGINX = '/usr/sbin/nginx';
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dbPassword = process.env.TAMRIX_DB_PASSWORD || 'KupW7342#';

function firebirdServerListening() {
  return new Promise((resolve) => {
    const socket = connect(3050, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

function accountIds(name) {
  const line = readFileSync('/etc/passwd', 'utf8').split('\n').find((l) => l.startsWith(`${name}:`));
  if (!line) return null;
  const [, , uid, gid] = line.split(':');
  return { uid: Number(uid), gid: Number(gid) };
}

const skipReason =
  !existsSync(NGINX) ? `no ${NGINX} (apt-get install nginx)`
    : process.getuid() !== 0 ? 'needs root to hand the catalogue file to the Firebird server'
      : !accountIds('firebird') ? 'no firebird account (firebird3.0-server)'
        : !(await firebirdServerListening()) ? 'no Firebird server on localhost:3050 (scripts/firebird-server start)'
          : false;

// isql-fb on a file (embedded, as SYSDBA) or through the server as the web
// account; the password goes through the environment.
function isql(target, script, { server = false } = {}) {
  const env = server ? { ...process.env, ISC_USER: 'TAMRIX', ISC_PASSWORD: dbPassword }
    : { ...process.env, ISC_USER: 'SYSDBA', ISC_PASSWORD: '' };
  return new Promise((resolve, reject) => {
    const child = execFile('isql-fb', ['-q', '-bail', '-ch', 'UTF8', server ? `localhost:${target}` : target],
      { env, timeout: 30000 }, (error, out, err) => (error ? reject(new Error(err || error.message)) : resolve(out)));
    child.stdin.end(script);
  });
}

function waitForExit(child, ms) {
  return Promise.race([once(child, 'exit'), new Promise((resolve) => setTimeout(resolve, ms))]);
}

async function waitUntilAnswering(url, child, output) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`ended with ${child.exitCode}:\n${output()}`);
    try {
      const response = await fetch(url);
      await response.arrayBuffer();
      return;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error(`no answer from ${url} within 30 s:\n${output()}`);
}

// nginx cannot listen on port 0 and name the port it got, so it gets a
// port that was free a moment ago (our own programs are started on port 0).
async function portForNginx() {
  const probe = createServer();
  probe.listen(0, '127.0.0.1');
  await once(probe, 'listening');
  const { port } = probe.address();
  probe.close();
  await once(probe, 'close');
  return port;
}

function run(program, args, options) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  return { child, output: () => output };
}

// One instance: its own program folder (the session log lies beside the
// program) and data folder, the shared catalogue through the server.
async function startInstance(root, name, catalogue) {
  const programDir = path.join(root, name, 'program');
  const dataDir = path.join(root, name, 'data');
  await mkdir(programDir, { recursive: true });
  await mkdir(path.join(dataDir, 'Tamrix_WEB_Files'), { recursive: true });
  await copyFile(binary('Tamrix_WEB_15_window'), path.join(programDir, 'Tamrix_WEB_15_window'));
  await chmod(path.join(programDir, 'Tamrix_WEB_15_window'), 0o755);
  await copyFile(path.join(repoRoot, 'data/demo/logo.jpg'), path.join(dataDir, 'Tamrix_WEB_Files/logo.jpg'));
  await writeFile(path.join(dataDir, 'Tamrix_WEB_settings.ini'), [
    '[Network]', 'Port=0', 'SSLPort=0', 'TrustedProxies=127.0.0.1', '',
    '[Database]', 'HostName=localhost', `DBName=${catalogue}`, `Password=${dbPassword}`, '',
    '[Pictures]', 'Logo=logo.jpg', '',
  ].join('\r\n'), 'latin1');
  const instance = run(path.join(programDir, 'Tamrix_WEB_15_window'), [],
    { env: { ...process.env, TAMRIX_DATA_DIR: dataDir } });
  const { port } = await programPorts(instance.child, instance.output);
  return {
    ...instance,
    address: `127.0.0.1:${port}`,
    async sessionLog() {
      const file = path.join(programDir, 'Tamrix_WEB_15_window_session.log');
      return existsSync(file) ? (await readFile(file)).toString('utf16le') : '';
    },
  };
}

// The set-up the README describes, with a header that names the instance.
function nginxConfig(dir, port, instances) {
  return `
worker_processes 1;
master_process off;
daemon off;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;

  map $cookie_tamrix_route $tamrix_route {
    "" $request_id;
    default $cookie_tamrix_route;
  }
  map $cookie_tamrix_route $tamrix_route_cookie {
    "" "tamrix_route=$request_id; Path=/; HttpOnly; SameSite=Lax";
    default "";
  }
  upstream tamrix {
    hash $tamrix_route consistent;
${instances.map((i) => `    server ${i.address};`).join('\n')}
  }
  server {
    listen 127.0.0.1:${port};
    location / {
      proxy_pass http://tamrix;
      proxy_set_header Host $http_host;
      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
      proxy_set_header X-Forwarded-Proto $scheme;
      add_header Set-Cookie $tamrix_route_cookie always;
      add_header X-Upstream $upstream_addr always;
    }
  }
}
`;
}

let root;
let instances = [];
let proxy;
let browser;
let url;
let reader;
let titles;

before(async () => {
  if (skipReason) return;
  root = await mkdtemp(path.join(tmpdir(), 'tamrix-scale-out-'));
  await chmod(root, 0o755);

  // Anna holds four titles; three more free titles for the clicks.
  [{ ID: reader }] = await queryCatalogue("select id from readers where upper(username) = 'ANNA'");
  titles = await queryCatalogue(
    'select first 7 id, barcode, title from books where reserved_from is null and barcode is not null order by id');
  const catalogue = path.join(root, 'catalogue.fdb');
  await copyFile(await catalogueFile(), catalogue);
  await isql(catalogue, [
    `update books set reserved_from = null, reserved_until = null, reserved_readerid = null where reserved_readerid = ${reader};`,
    `update books set reserved_from = current_date, reserved_until = current_date + 14, reserved_readerid = ${reader} where id in (${titles.slice(0, 4).map((t) => t.ID).join(',')});`,
    'commit;', '',
  ].join('\n'));
  const firebird = accountIds('firebird');
  await chown(catalogue, firebird.uid, firebird.gid);

  instances = [await startInstance(root, 'one', catalogue), await startInstance(root, 'two', catalogue)];
  const port = await portForNginx();
  const nginxDir = path.join(root, 'nginx');
  await mkdir(nginxDir);
  await writeFile(path.join(nginxDir, 'nginx.conf'), nginxConfig(nginxDir, port, instances));
  proxy = run(NGINX, ['-p', nginxDir, '-e', path.join(nginxDir, 'error.log'), '-c', path.join(nginxDir, 'nginx.conf')]);
  url = `http://127.0.0.1:${port}/`;
  await waitUntilAnswering(`${url}healthz`, proxy.child, proxy.output);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  for (const { child } of [proxy, ...instances].filter(Boolean)) {
    if (child.exitCode === null) {
      child.kill('SIGTERM');
      await waitForExit(child, 10000);
      if (child.exitCode === null) child.kill('SIGKILL');
    }
  }
  if (root) await rm(root, { recursive: true, force: true });
});

// A new visitor; returns the page and the instance that answered it.
async function newVisitor() {
  const context = await browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(url);
  await waitUntilReady(page);
  return { page, upstream: response.headers()['x-upstream'] };
}

// Two visitors that nginx sent to different instances.
async function visitorsOnBothInstances() {
  const seen = new Map();
  for (let i = 0; i < 16 && seen.size < 2; ++i) {
    const visitor = await newVisitor();
    if (seen.has(visitor.upstream)) await visitor.page.context().close();
    else seen.set(visitor.upstream, visitor);
  }
  assert.equal(seen.size, 2, 'nginx never used the second instance');
  return [...seen.values()];
}

const memo = (page) => page.inputValue('#IWMemo1');

test('visitors without the route cookie are spread over both instances', { skip: skipReason }, async () => {
  const answered = new Set();
  for (let i = 0; i < 20; ++i) {
    const response = await fetch(`${url}healthz`);
    assert.equal(response.status, 200);
    assert.equal(await response.text(), 'OK\n');
    answered.add(response.headers.get('x-upstream'));
  }
  assert.deepEqual([...answered].sort(), instances.map((i) => i.address).sort());
});

test('a visitor stays on one instance and keeps the session search term over many clicks', { skip: skipReason }, async () => {
  const { page, upstream } = await newVisitor();
  const upstreams = new Set([upstream]);
  page.on('response', (response) => {
    // Suggestions while typing carry no cookie and no session: any
    // instance may answer them.
    if (new URL(response.url()).pathname === '/vorschlaege') return;
    const name = response.headers()['x-upstream'];
    if (name) upstreams.add(name);
  });
  await page.fill('#edFilter', 'reise');
  await clickAndWait(page, page.locator('#btnFilter'));
  const filterLine = "WHERE Upper(b.Title) LIKE '%REISE%'";
  assert.equal(await memo(page), filterLine);
  for (const button of ['#btnNext', '#btnEnd', '#btnBack', '#btnStart', '#btnNext10', '#btnStart']) {
    await clickAndWait(page, page.locator(button));
    assert.equal(await memo(page), filterLine, `after ${button}`);
  }
  await clickAndWait(page, page.locator('#IWDBGrid1 thead a', { hasText: 'Titel' }));
  assert.equal(await memo(page), filterLine, 'after sorting');
  assert.deepEqual([...upstreams], [upstream]);

  // Every request of the session is in the log of that one instance.
  const id = (await page.context().cookies()).find((c) => c.name === 'sid').value.slice(0, 8);
  const logs = await Promise.all(instances.map((i) => i.sessionLog()));
  const mine = instances.findIndex((i) => i.address === upstream);
  assert.ok((logs[mine].match(new RegExp(`Request ${id} POST /`, 'g')) ?? []).length >= 8, logs[mine]);
  assert.doesNotMatch(logs[1 - mine], new RegExp(id));
  await page.context().close();
});

async function loginAndFind(page, title) {
  await page.fill('#edName', 'anna');
  await page.fill('#edPasswort', 'anna123');
  await clickAndWait(page, page.locator('#btnLogin'));
  await page.fill('#edFilter', title.BARCODE);
  await clickAndWait(page, page.locator('#btnFilter'));
  assert.equal(await page.locator('#IWDBGrid1 tbody tr td:nth-child(2)').first().innerText(), title.TITLE);
}

async function reservationsOfReader() {
  const out = await isql(path.join(root, 'catalogue.fdb'),
    `select count(*) from books where reserved_readerid = ${reader};\n`, { server: true });
  return Number(/(\d+)\s*$/.exec(out.trim())[1]);
}

test('a reader at the limit is refused through either instance, also when both click at once', { skip: skipReason }, async () => {
  assert.equal(await reservationsOfReader(), 4);
  const [first, second] = await visitorsOnBothInstances();
  await loginAndFind(first.page, titles[4]);
  await loginAndFind(second.page, titles[5]);

  // Both reserve the fifth title at the same moment: one of them only.
  await Promise.all([first, second].map((v) => clickAndWait(v.page, v.page.locator('#btnReserve'))));
  const answers = [(await boxTexts(first.page))[0], (await boxTexts(second.page))[0]].sort();
  assert.deepEqual(answers, ['Reservierung durchgeführt', 'Sie dürfen nicht mehr als 5 Bücher reservieren!']);
  assert.equal(await reservationsOfReader(), 5);

  // At five, each instance refuses another title.
  for (const visitor of [first, second]) {
    await visitor.page.fill('#edFilter', titles[6].BARCODE);
    await clickAndWait(visitor.page, visitor.page.locator('#btnFilter'));
    await clickAndWait(visitor.page, visitor.page.locator('#btnReserve'));
    assert.deepEqual(await boxTexts(visitor.page), ['Sie dürfen nicht mehr als 5 Bücher reservieren!'], visitor.upstream);
    await visitor.page.context().close();
  }
  assert.equal(await reservationsOfReader(), 5);
});

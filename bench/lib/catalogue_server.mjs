// The real program on a copy of the benchmark catalogue, on loopback:
// through the embedded engine, or through a Firebird server on localhost
// (hostName "localhost/<port>").
//
//   const copy = await prepareCatalogueCopy({ catalogue, engine: 'server', logo });
//   const server = await startCatalogueServer({ program, copy, hostName });
//   ... server.port, server.pid, server.firstPageMs
//   await server.stop();
//   await server.remove();   // the copy and the data folder
import { execFileSync } from 'node:child_process';
import { chmod, copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startProcess, stopProcess } from './processes.mjs';

// One GET / on a new connection: resolves true when the catalogue page came.
function catalogueAnswers(port) {
  return new Promise((resolve) => {
    let answer = '';
    const socket = connect({ host: '127.0.0.1', port }, () => {
      socket.end(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
    });
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('end', () => resolve(answer.startsWith('HTTP/1.1 200') && answer.includes('id="IWDBGrid1"')));
    socket.on('error', () => resolve(false));
  });
}

// Windows-1252 holds every character of these settings (ASCII paths).
function settingsText({ port, sslPort, dbName, hostName, password }) {
  const database = [`DBName=${dbName}`, `HostName=${hostName}`, 'DEBUG=OFF'];
  if (password) database.push(`Password=${password}`);
  // Every visitor of the load client comes from loopback: the limit of
  // connections per client would turn most of 64 away.
  // The statements measured here (the end move through the database on a
  // loaded machine) may run longer than the default limit of 10 s.
  return ['[Network]', `Port=${port}`, `SSLPort=${sslPort}`, 'MaxConnectionsPerClient=2000',
    'NewSessionsPerMinute=0', '',
    '[Database]', ...database, 'StatementTimeout=300', '',
    '[Pictures]', 'Logo=logo.jpg', ''].join('\r\n');
}

// A data folder with settings and logo, and a copy of the catalogue in a
// folder the Firebird server (user firebird) can reach as well.
export async function prepareCatalogueCopy({ catalogue, engine, logo }) {
  const dataDir = await mkdtemp(path.join(tmpdir(), 'tamrix-bench-data-'));
  await mkdir(path.join(dataDir, 'Tamrix_WEB_Files'));
  await copyFile(logo, path.join(dataDir, 'Tamrix_WEB_Files', 'logo.jpg'));
  const dbDir = await mkdtemp(path.join(tmpdir(), 'tamrix-bench-db-'));
  await chmod(dbDir, 0o755);
  const dbFile = path.join(dbDir, 'catalogue.fdb');
  await copyFile(catalogue, dbFile);
  if (engine === 'server') execFileSync('chown', ['-R', 'firebird:firebird', dbDir]);
  return {
    dataDir,
    dbFile,
    async remove() {
      await rm(dataDir, { recursive: true, force: true });
      await rm(dbDir, { recursive: true, force: true });
    },
  };
}

// How often the framework log beside the program (UTF-16) says that the
// catalogue index has loaded (it answers searches from then on), or with
// built that it has also built its trigram postings and word index (until
// then a title search passes over every title).
async function indexLoads(program, built = false) {
  const line = built ? /Katalogindex: Trigramme und Wörter gebildet/g : /Katalogindex geladen/g;
  return ((await frameworkLog(program)).match(line) ?? []).length;
}

async function frameworkLog(program) {
  const log = path.join(path.dirname(program), `${path.basename(program)}.log`);
  return (await readFile(log).catch(() => Buffer.alloc(0))).toString('utf16le');
}

// How often the log says the index saved its picture (or failed to), and
// whether the last load read every title from the database: then a save
// follows at once, seconds of a core that would count against the clicks.
async function pictureSaves(program) {
  const text = await frameworkLog(program);
  const loads = text.match(/Katalogindex geladen: .*/g) ?? [];
  return {
    saves: (text.match(/Katalogindex: Bild (nicht )?gespeichert/g) ?? []).length,
    saveDue: /\(gelesen in/.test(loads.at(-1) ?? ''),
  };
}

// Starts the program on the copy and waits until it serves the catalogue
// page, then (unless waitForIndex is false) until its catalogue index has
// loaded and built its postings and word index, and saved the picture a
// load from the database is followed by (so that searches are measured as
// they run once the program has settled); firstPageMs is the time from starting it to the first page,
// indexReadyMs() waits for the index and gives the time from the start.
export async function startCatalogueServer({ program, copy, hostName = '', timeoutMs = 60000, waitForIndex = true }) {
  const loadsBefore = await indexLoads(program);
  const builtBefore = await indexLoads(program, true);
  const savesBefore = (await pictureSaves(program)).saves;
  // Port 0: the program listens on ports the system chooses and names
  // them in its line "HTTP port N, HTTPS port M".
  await writeFile(path.join(copy.dataDir, 'Tamrix_WEB_settings.ini'), settingsText({
    port: 0,
    sslPort: 0,
    dbName: copy.dbFile,
    hostName,
    password: process.env.TAMRIX_DB_PASSWORD,
  }), 'latin1');

  const start = performance.now();
  const child = startProcess(program, [], { env: { TAMRIX_DATA_DIR: copy.dataDir } });
  let firstPageMs;
  let port;
  while (performance.now() - start < timeoutMs) {
    if (child.exitCode !== null) break;
    port ??= Number(/^HTTP port (\d+), HTTPS port \d+$/m.exec(child.output())?.[1]) || undefined;
    if (port && await catalogueAnswers(port)) {
      firstPageMs = performance.now() - start;
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  if (firstPageMs === undefined) {
    await stopProcess(child);
    throw new Error(`the program served no catalogue page within ${timeoutMs} ms:\n${child.output()}`);
  }
  const indexReadyMs = async () => {
    const indexDeadline = performance.now() + 180000;
    while (await indexLoads(program) === loadsBefore && performance.now() < indexDeadline) {
      if (child.exitCode !== null) throw new Error(`the program ended:\n${child.output()}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return performance.now() - start;
  };
  if (waitForIndex) {
    await indexReadyMs();
    // Measured once the index is whole: its postings and word index built.
    const deadline = performance.now() + 180000;
    while (await indexLoads(program, true) === builtBefore && performance.now() < deadline) {
      if (child.exitCode !== null) throw new Error(`the program ended:\n${child.output()}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    for (;;) {
      const { saves, saveDue } = await pictureSaves(program);
      if (!saveDue || saves > savesBefore || performance.now() > deadline) break;
      if (child.exitCode !== null) throw new Error(`the program ended:\n${child.output()}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }
  return {
    port,
    pid: child.pid,
    firstPageMs,
    indexReadyMs,
    stop: () => stopProcess(child),
  };
}

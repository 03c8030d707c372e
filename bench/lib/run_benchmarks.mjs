// One benchmark run (see bench/README.md): the real program on the
// 100,000-title catalogue, through the embedded engine and through the
// Firebird server on localhost, played by the load client; nginx serving a
// static copy of the catalogue page; the database's own time through the
// data layer and isql-fb. Prints the table and writes it to
// bench/results/latest.md.
//
//   node bench/lib/run_benchmarks.mjs --build DIR --catalogue FILE [--quick]
//                                     [--engines embedded,server]
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { cpus, loadavg, totalmem } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { prepareCatalogueCopy, startCatalogueServer } from './catalogue_server.mjs';
import { databaseFigures, loadClient } from './load_client.mjs';
import { startFirebirdInstance } from './firebird_instance.mjs';
import { startNginx, staticPagePath } from './nginx_server.mjs';
import { killAllChildren, residentKilobytes } from './processes.mjs';
import { markdownTable } from './results_table.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { values: options } = parseArgs({
  options: {
    build: { type: 'string', default: path.join(repo, 'build') },
    catalogue: { type: 'string', default: path.join(repo, 'bench/data/catalogue-100k.fdb') },
    engines: { type: 'string', default: 'embedded,server' },
    quick: { type: 'boolean', default: false },
    million: { type: 'boolean', default: false },
    'million-catalogue': { type: 'string', default: path.join(repo, 'bench/data/catalogue-1m.fdb') },
    'starts-only': { type: 'boolean', default: false },
    'million-only': { type: 'boolean', default: false },
    out: { type: 'string', default: path.join(repo, 'bench/results/latest.md') },
  },
});

// What the visitors search: a term in about 13,000 of the 100,000 titles
// (every visitor the same one, so the list cache answers all but the
// first), all titles, and 1,000 different terms taken from the titles
// (search-varied: no visitor repeats one; made by catalogue_index_bench).
const terms = { common: 'geschichte', all: '' };
const variedTermCount = 1000;
const quick = options.quick;
const visitorLevels = quick ? [1, 4] : [1, 16, 64];
// A jump to the end fetches all 100,000 rows, about 2.5 s of one core: 64
// at once would queue for minutes per engine and show nothing that 16 do
// not (the time grows with the visitors ahead in the queue).
const endVisitorLevels = quick ? [1, 4] : [1, 16];
const sessionCounts = quick ? [1, 20, 50] : [1, 100, 1000];
// Seconds each click plan runs per number of visitors; a round under way
// at the end still finishes, so slow clicks get at least one round each.
const seconds = quick ? 1 : 3;
const pacedSeconds = quick ? 2 : 5;
// New sessions per visitor when timing "open": every one stays in the
// server until it expires.
const opensPerVisitor = { 1: 60, 4: 10, 16: 8, 64: 4 };
// The whole run ends here, whatever is under way.
const runLimitMs = (options.million ? 35 : 15) * 60 * 1000;

const started = Date.now();
const watchdog = setTimeout(() => {
  console.error(`bench: the run took longer than ${runLimitMs / 60000} minutes and was stopped`);
  killAllChildren();
  process.exit(1);
}, runLimitMs - 30000);
watchdog.unref();

// The Firebird server of the run's own, while the server path runs, and
// nginx with the static copy of the page, from the first engine on.
let firebird;
let nginx;

const program = path.join(options.build, 'bin', 'Tamrix_WEB_15_window');
const client = loadClient(options.build);
const log = (text) => console.error(`bench [${((Date.now() - started) / 1000).toFixed(0)} s]: ${text}`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Plays one click plan at each number of visitors; keeps its clicks.
async function playPlan(port, figures, plan, levels, seconds, extra = {}) {
  const lines = await client.clicks(port, [plan], levels, seconds, {
    'common-term': terms.common,
    'terms-file': variedTermsFile(options.catalogue),
    ...extra,
  });
  for (const line of lines) {
    if (line.unavailable) figures.unavailable.push(plan, plan === 'reserve' ? 'release' : plan);
    else if (line.kind !== 'prepare') figures.clicks.push(line);
    else if (line.failures) log(`${plan}: ${line.first_failure}`);
  }
}

// Every limit is measured right before the figures compared with it: the
// machine is shared, and its load changes from minute to minute.
async function measureEngine(engine, hostName) {
  const logo = path.join(repo, 'data/demo/logo.jpg');
  const copy = await prepareCatalogueCopy({ catalogue: options.catalogue, engine, logo });
  // The database's own time is taken on a copy of its own: the embedded
  // engine lets only one process open a file.
  const limitsCopy = await prepareCatalogueCopy({ catalogue: options.catalogue, engine, logo });
  const figures = { clicks: [], unavailable: [] };
  const starts = [];
  const start = async () => {
    const server = await startCatalogueServer({ program, copy, hostName });
    starts.push(server.firstPageMs);
    return server;
  };
  try {
    log(`${engine}: idle sessions`);
    let server = await start();
    const firebirdPid = firebird?.pid ?? 0;
    const firebirdBefore = firebirdPid ? residentKilobytes(firebirdPid) : 0;
    const sessionLines = await client.sessions(server.port, server.pid, sessionCounts);
    figures.sessions = {
      steps: sessionLines.filter((l) => l.mode === 'sessions'),
      check: sessionLines.find((l) => l.mode === 'sessions-check'),
      firebirdKb: firebirdPid ? residentKilobytes(firebirdPid) - firebirdBefore : 0,
    };
    await server.stop();
    for (let i = 0; i < 2; ++i) await (await start()).stop();

    log(`${engine}: the database's own time`);
    figures.database = await databaseFigures(options.build, limitsCopy.dbFile, {
      host: hostName || undefined,
      terms: Object.values(terms),
      runs: quick ? 1 : 3,
    });

    server = await start();
    log(`${engine}: the all-titles list after the end move`);
    const list = await client.listMemory(server.port, server.pid, quick ? 1 : 3);
    const failure = list.find((l) => l.failure);
    if (failure) throw new Error(`${engine}: the end move failed: ${failure.failure}`);
    const rounds = list.filter((l) => l.round > 0);
    figures.warmUpListKb = list.find((l) => l.round === 0)?.list_kb;
    figures.listKb = rounds.length ? median(rounds.map((r) => r.list_kb)) : undefined;
    figures.endMs = rounds.length ? median(rounds.map((r) => r.end_ms)) : undefined;
    await playPlan(server.port, figures, 'end', [1], seconds);

    for (const plan of ['search-all', 'search-common', 'search-varied']) {
      log(`${engine}: ${plan}`);
      await playPlan(server.port, figures, plan, visitorLevels, seconds);
    }
    // Every jump fetches all 100,000 rows: one round each beyond one visitor.
    log(`${engine}: end`);
    for (const visitors of endVisitorLevels.slice(1)) {
      await playPlan(server.port, figures, 'end', [visitors], 0.1, { 'max-rounds': 1 });
    }

    figures.page = await snapshotPage(server.port);
    nginx ??= await startNginx(figures.page);
    log(`${engine}: nginx, then the clicks that need no database work`);
    figures.nginx = await measureNginx();
    // The program's CPU time over these clicks as well (catalogue_load reads it).
    for (const plan of ['page-inside', 'page-size']) {
      await playPlan(server.port, figures, plan, visitorLevels, seconds, { 'server-pid': server.pid });
    }
    // 64 visitors who each click about twice a second, as people might.
    for (const plan of ['page-inside', 'page-size']) {
      await playPlan(server.port, figures, plan, [visitorLevels.at(-1)], pacedSeconds, { 'think-ms': 500 });
    }

    for (const plan of ['page-forward', 'details', 'login', 'reserve']) {
      log(`${engine}: ${plan}`);
      await playPlan(server.port, figures, plan, visitorLevels, seconds);
    }
    log(`${engine}: title pages without a session, then a crawler`);
    await playPlan(server.port, figures, 'title-page', [1, 16], seconds, { 'server-pid': server.pid });
    await playPlan(server.port, figures, 'suggest', [1, 16], seconds);
    figures.crawl = await crawl(server);
    log(`${engine}: open`);
    for (const visitors of visitorLevels) {
      await playPlan(server.port, figures, 'open', [visitors], seconds, { 'max-rounds': opensPerVisitor[visitors] ?? 4 });
    }
    await server.stop();
    figures.firstPageMs = median(starts);
    if (figures.clicks.some((c) => c.failures)) await keepDebugLog(copy, engine);
  } finally {
    await copy.remove();
    await limitsCopy.remove();
  }
  return figures;
}

// The live sessions of the program by its session log (UTF-16): those
// started less those ended.
async function liveSessions() {
  const text = (await readFile(path.join(options.build, 'bin', 'Tamrix_WEB_15_window_session.log')).catch(() => Buffer.alloc(0))).toString('utf16le');
  const count = (pattern) => (text.match(pattern) ?? []).length;
  return count(/ Session \S+ started/g) - count(/ Session \S+ ended/g);
}

// 10,000 title addresses of random ids without cookies, as a crawler
// fetches them, four at a time; the live sessions before and after.
async function crawl(server) {
  const before = await liveSessions();
  const lines = await client.clicks(server.port, ['title-page'], [4], 600, { 'max-rounds': 2500 });
  const pages = lines.find((l) => l.kind === 'title-page');
  const after = await liveSessions();
  return { before, after, pages: pages?.clicks ?? 0, failures: pages?.failures ?? 0 };
}

// The end of the program's debug log, for a look at what failed.
async function keepDebugLog(copy, engine) {
  try {
    const log = await readFile(path.join(copy.dataDir, 'Tamrix_SQL_WEB_log.txt'));
    const file = path.join(path.dirname(options.out), `debug-log-${engine}.tmp`);
    await writeFile(file, log.subarray(Math.max(0, log.length - 256 * 1024)));
  } catch {
    // no log: nothing to keep
  }
}

async function snapshotPage(port) {
  const file = path.join(path.dirname(options.out), 'catalogue-page.tmp');
  await client.snapshot(port, file);
  return readFile(file);
}

async function measureNginx() {
  const lines = await client.staticPage(nginx.port, staticPagePath, visitorLevels, seconds);
  return lines.filter((l) => l.kind === 'static');
}

// The first failure of every click kind that failed, below the table.
function failureLines(results) {
  const lines = [];
  for (const [engine, figures] of Object.entries(results.engines)) {
    for (const c of figures.clicks.filter((c) => c.failures)) {
      lines.push(`- ${engine}, ${c.kind}, ${c.visitors} visitors: ${c.failures} failed; first: ${c.first_failure}`);
    }
  }
  return lines.length ? ['Failed clicks:', '', ...lines, ''] : [];
}

function machineText() {
  const head = execFileSync('git', ['-C', repo, 'log', '-1', '--format=%h %cs']).toString().trim();
  const dirty = execFileSync('git', ['-C', repo, 'status', '--porcelain', '--untracked-files=no']).toString().trim();
  return `${cpus().length} cores (${cpus()[0]?.model ?? 'unknown'}), ${(totalmem() / 2 ** 30).toFixed(0)} GiB; ` +
    `commit ${head}${dirty ? ' with uncommitted changes in the work tree' : ''}`;
}

async function measureEngines(results) {
  for (const engine of options.engines.split(',')) {
    if (engine !== 'server') {
      results.engines[engine] = await measureEngine(engine, '');
      continue;
    }
    log('server: a Firebird server of the run\'s own');
    firebird = await startFirebirdInstance();
    try {
      results.engines[engine] = await measureEngine(engine, `localhost/${firebird.port}`);
    } finally {
      await firebird.stop();
      firebird = undefined;
    }
  }
}

// The varied terms of a catalogue, written by measureCatalogueIndex.
function variedTermsFile(catalogue) {
  return path.join(path.dirname(options.out), `terms-${path.basename(catalogue, '.fdb')}.tmp`);
}

function catalogues() {
  const list = [['100,000', options.catalogue]];
  if (options.million) list.push(['1,000,000', options['million-catalogue']]);
  return list;
}

// The catalogue index on its own (bench/catalogue_index_bench.cpp): load,
// memory, and searches and sorts without the page around them, on a copy of
// each catalogue; it also writes the varied terms the visitors search.
async function measureCatalogueIndex() {
  const lines = ['## Catalogue index', '',
    '| titles | figure | rows | median ms | p99 ms |', '|---|---|---|---|---|'];
  for (const [titles, catalogue] of catalogues()) {
    log(`catalogue index on ${titles} titles`);
    const copy = await prepareCatalogueCopy({ catalogue, engine: 'embedded',
      logo: path.join(repo, 'data/demo/logo.jpg') });
    const output = execFileSync(path.join(options.build, 'bin', 'catalogue_index_bench'),
      ['--catalogue', copy.dbFile, '--rounds', quick ? '5' : '30',
        '--varied', String(variedTermCount), '--terms-out', variedTermsFile(catalogue),
        '--term', terms.common, '--term', 'Graz – Band 5', '--term', terms.all, '--term', 'zzzzzz'],
      { encoding: 'utf8', maxBuffer: 1 << 20, stdio: ['ignore', 'pipe', 'ignore'] });
    await copy.remove();
    for (const line of output.trim().split('\n')) {
      const figure = JSON.parse(line);
      if (figure.figure === 'load') {
        lines.push(`| ${titles} | load (${figure.bytes_per_title.toFixed(0)} bytes a title) | ${figure.titles} | ${figure.ms} | |`);
      } else if (figure.figure === 'word index') {
        lines.push(`| ${titles} | of that the word index: ${figure.bytes_per_title.toFixed(0)} bytes a title | ${figure.titles} | | |`);
      } else if (figure.median_ms === undefined) {
        lines.push(`| ${titles} | ${figure.figure} | ${figure.titles} | ${figure.ms} | |`);
      } else {
        lines.push(`| ${titles} | ${figure.figure} | ${figure.rows} | ${figure.median_ms} | ${figure.p99_ms} |`);
      }
    }
  }
  return lines;
}

// On 1,000,000 titles (embedded engine): the varied searches against the
// page moves that read rows, at every number of visitors, and what 200
// sessions hold beyond idle ones once each has searched a term in nearly
// every title ("e").
async function measureMillionClicks() {
  const catalogue = catalogues()[1][1];
  const lines = ['## 1,000,000 titles', '',
    '| figure | value | limit | ratio | target |', '|---|---|---|---|---|'];
  const logo = path.join(repo, 'data/demo/logo.jpg');
  const copy = await prepareCatalogueCopy({ catalogue, engine: 'embedded', logo });
  const figures = { clicks: [], unavailable: [] };
  try {
    const server = await startCatalogueServer({ program, copy });
    const extra = { 'terms-file': variedTermsFile(catalogue), titles: 1000000 };
    for (const plan of ['search-varied', 'page-forward']) {
      log(`1,000,000 titles: ${plan}`);
      await playPlan(server.port, figures, plan, visitorLevels, seconds, extra);
    }
    await playPlan(server.port, figures, 'suggest', [1, 16], seconds, extra);
    log('1,000,000 titles: 200 sessions that searched "e"');
    const sessionLines = await client.sessions(server.port, server.pid, [quick ? 20 : 200], 'e');
    await server.stop();
    const click = (kind, visitors) => figures.clicks.find((c) => c.kind === kind && c.visitors === visitors);
    for (const c of figures.clicks) {
      lines.push(`| ${c.kind}, ${c.visitors} visitors: median / p99, clicks a second | ${c.median_ms.toFixed(1)} / ${c.p99_ms.toFixed(1)} ms, ${c.per_second.toFixed(0)}/s; ${c.visitors_ran} of ${c.visitors} visitors ran, ${c.failures} failed | | | |`);
    }
    const most = visitorLevels.at(-1);
    const search = click('search-varied', most);
    const forward = click('page-forward', most);
    if (search && forward) {
      const rate = search.per_second / forward.per_second;
      const p99 = search.p99_ms / forward.p99_ms;
      lines.push(`| searches a second against page moves a second, ${most} visitors | ${search.per_second.toFixed(0)}/s | page forward ${forward.per_second.toFixed(0)}/s | ${rate.toFixed(2)} (${rate >= 0.5 ? 'met' : 'missed'}) | ≥ 0.5 |`);
      lines.push(`| search p99 against a page move's p99, ${most} visitors | ${search.p99_ms.toFixed(0)} ms | page forward ${forward.p99_ms.toFixed(0)} ms | ${p99.toFixed(2)} (${p99 <= 2 ? 'met' : 'missed'}) | ≤ 2 |`);
    }
    const idle = sessionLines.filter((l) => l.mode === 'sessions').at(-1);
    const check = sessionLines.find((l) => l.mode === 'sessions-check');
    if (idle && check?.searched_kb) {
      const each = (check.searched_kb - idle.rss_kb) / idle.sessions;
      lines.push(`| memory a session holds after searching "e" beyond an idle one (${idle.sessions} sessions, ${check.failed_searches} searches failed) | ${each.toFixed(0)} KB | target 64 KB | ${(each / 64).toFixed(2)} (${each <= 64 ? 'met' : 'missed'}) | ≤ 64 KB |`);
    }
  } finally {
    await copy.remove();
  }
  return lines;
}

// From starts of the program (embedded engine) on a copy of each
// catalogue: the first start, which reads every title, then a start with
// the picture of the index the first one saved: the time to the first page,
// to the index ready, and the searches one visitor makes in the first 30 s
// (varied terms, from the moment the first page came).
async function measureStarts() {
  const window = quick ? 10 : 30;
  const lines = ['## Start', '',
    `| titles | start | first page | index ready | first search | searches in the first ${window} s: clicks, median / p99 / max, visitors ran, failed | load average |`,
    '|---|---|---|---|---|---|---|'];
  for (const [titles, catalogue] of catalogues()) {
    const copy = await prepareCatalogueCopy({ catalogue, engine: 'embedded',
      logo: path.join(repo, 'data/demo/logo.jpg') });
    try {
      for (const kind of ['first (no picture)', 'with the picture']) {
        log(`start on ${titles} titles, ${kind}`);
        const load = loadavg()[0];
        const server = await startCatalogueServer({ program, copy, waitForIndex: false });
        const ready = server.indexReadyMs();
        const clicks = await client.clicks(server.port, ['search-varied'], [1],
          Math.max(1, window - server.firstPageMs / 1000),
          { 'terms-file': variedTermsFile(catalogue) });
        const readyMs = await ready;
        await server.stop();
        const c = clicks.find((l) => l.kind === 'search-varied');
        const failed = clicks.reduce((sum, l) => sum + (l.failures ?? 0), 0);
        const first = c?.first_ms === undefined ? 'n/a' : `${c.first_ms.toFixed(0)} ms`;
        const searches = c ? `${c.clicks}, ${c.median_ms.toFixed(1)} / ${c.p99_ms.toFixed(1)} / ${c.max_ms.toFixed(1)} ms, ${c.visitors_ran} of 1` : 'none';
        lines.push(`| ${titles} | ${kind} | ${server.firstPageMs.toFixed(0)} ms | ${(readyMs / 1000).toFixed(1)} s | ${first} | ${searches}, ${failed} failed | ${load.toFixed(1)} |`);
      }
    } finally {
      await copy.remove();
    }
  }
  return lines;
}

async function main() {
  await mkdir(path.dirname(options.out), { recursive: true });
  if (options['starts-only']) {
    // Only the start rows (the varied terms written by an earlier run).
    console.log((await measureStarts()).join('\n'));
    return;
  }
  if (options['million-only']) {
    // Only the 1,000,000-title clicks and sessions (the same).
    options.million = true;
    console.log((await measureMillionClicks()).join('\n'));
    return;
  }
  const loadBefore = loadavg()[0];
  const results = { terms, visitorLevels, sessionCounts, engines: {} };
  // First: it writes the varied terms the visitors search.
  const indexLines = await measureCatalogueIndex();
  try {
    await measureEngines(results);
  } finally {
    await nginx?.stop();
  }
  const millionLines = options.million ? await measureMillionClicks() : [];
  const startLines = await measureStarts();
  const minutes = ((Date.now() - started) / 60000).toFixed(1);
  const table = markdownTable(results);
  const text = [
    '# Benchmark results',
    '',
    `Made by \`bench/run\`${quick ? ' --quick' : ''} on ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC in ${minutes} min: ` +
      `${machineText()}; load average ${loadBefore.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end.`,
    `Catalogue of 100,000 titles (make-catalogue --seed 1); common term '${terms.common}' (cache hit), ${variedTermCount} different terms from the titles (search-varied).`,
    `Each click plan ran ${seconds} s per number of visitors (${visitorLevels.join(', ')}); bench/README.md says how every figure is taken.`,
    '',
    table,
    '',
    ...indexLines,
    '',
    ...millionLines,
    '',
    ...startLines,
    '',
    ...failureLines(results),
  ].join('\n');
  await writeFile(options.out, text);
  console.log(text);
  log(`written to ${path.relative(repo, options.out)}`);
}

try {
  await main();
} catch (error) {
  console.error(`bench: ${error.stack ?? error}`);
  killAllChildren();
  process.exitCode = 1;
}

// A flood of health probes against the real program: what /healthz costs
// while its answer is reused, and what one probe costs that checks the
// database (an attach, "select 1 from rdb$database", a detach).
//
//   node bench/healthz_probe_flood.mjs [--probes 20000] [--concurrency 32]
//
// Needs the build's Tamrix_WEB_15_window and make-catalogue (TAMRIX_BUILD,
// default /work/main/build) and the browser tests' node modules installed.
import { parseArgs } from 'node:util';
import { Agent, request } from 'node:http';
import { startProductServer } from '../tests/browser/product_server.mjs';

const { values } = parseArgs({
  options: {
    probes: { type: 'string', default: '20000' },
    concurrency: { type: 'string', default: '32' },
  },
});
const probes = Number(values.probes);
const concurrency = Number(values.concurrency);
const agent = new Agent({ keepAlive: true, maxSockets: concurrency });

function probe(url) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    request(url, { agent }, (response) => {
      response.resume();
      response.on('end', () => resolve({ status: response.statusCode, ms: Number(process.hrtime.bigint() - started) / 1e6 }));
    }).on('error', reject).end();
  });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

const server = await startProductServer();
try {
  const url = new URL('/healthz', server.url);
  const pause = () => new Promise((resolve) => setTimeout(resolve, 2100));
  // Each probe after a pause finds the answer stale and checks; the first
  // check of the process also loads the database engine.
  const first = await probe(url);
  await pause();
  const checking = await probe(url);

  let next = 0;
  const times = [];
  const statuses = new Map();
  const started = Date.now();
  await Promise.all(Array.from({ length: concurrency }, async () => {
    while (next++ < probes) {
      const { status, ms } = await probe(url);
      times.push(ms);
      statuses.set(status, (statuses.get(status) ?? 0) + 1);
    }
  }));
  const seconds = (Date.now() - started) / 1000;
  times.sort((a, b) => a - b);

  console.log(`first probe of the process: ${first.ms.toFixed(2)} ms; a later probe that checks ` +
    `the database: ${checking.ms.toFixed(2)} ms (status ${checking.status})`);
  console.log(`${probes} probes, ${concurrency} at a time: ${(probes / seconds).toFixed(0)} probes/s, ` +
    `p50 ${percentile(times, 0.5).toFixed(2)} ms, p99 ${percentile(times, 0.99).toFixed(2)} ms, ` +
    `about ${Math.ceil(seconds / 2)} database checks; statuses ${JSON.stringify(Object.fromEntries(statuses))}`);
} finally {
  agent.destroy();
  await server.stop();
}

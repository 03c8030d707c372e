// Click latency of the catalogue page on a large catalogue: the real
// program on loopback, one visitor's clicks as the page's script posts
// them (the post, then the page it redirects to), timed end to end.
//
//   node bench/catalogue_click_latency.mjs [--titles 100000] [--rounds 50]
//
// Needs the build's Tamrix_WEB_15_window and make-catalogue (TAMRIX_BUILD,
// default /work/main/build) and the browser tests' node modules installed.
import { parseArgs } from 'node:util';
import { startProductServer } from '../tests/browser/product_server.mjs';

const { values } = parseArgs({
  options: { titles: { type: 'string', default: '100000' }, rounds: { type: 'string', default: '50' } },
});
const titles = Number(values.titles);
const rounds = Number(values.rounds);

class Visitor {
  constructor(url) {
    this.url = url;
    this.cookie = '';
    this.tokens = {};
  }

  async load() {
    const response = await fetch(this.url, { headers: { cookie: this.cookie } });
    const cookie = response.headers.get('set-cookie');
    if (cookie) this.cookie = cookie.split(';')[0];
    const html = await response.text();
    for (const name of ['_page', '_render']) {
      this.tokens[name] = new RegExp(`name="${name}" value="([0-9]+)"`).exec(html)[1];
    }
    return html;
  }

  async click(control, fields = {}) {
    const body = new URLSearchParams({ ...this.tokens, _ev: control, _arg: '', ...fields });
    const response = await fetch(this.url, {
      method: 'POST',
      redirect: 'manual',
      headers: { cookie: this.cookie, 'content-type': 'application/x-www-form-urlencoded' },
      body,
    });
    await response.arrayBuffer();
    return this.load();
  }
}

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${sorted.length} clicks)`;
}

async function timed(action) {
  const start = performance.now();
  const html = await action();
  if (!html.includes('IWDBGrid1')) throw new Error('no catalogue page');
  return performance.now() - start;
}

const server = await startProductServer({ titles, timeoutMs: 120000 });
try {
  const visitor = new Visitor(server.url);
  await visitor.load();
  const terms = ['e', 'reise', 'geheimnis', 'mühle', 'zeit', 'nichts da'];
  const results = { search: [], move: [], pageSize: [] };
  const byTerm = new Map(terms.map((term) => [term, []]));
  for (let i = 0; i < rounds; ++i) {
    const term = terms[i % terms.length];
    const ms = await timed(() => visitor.click('btnFilter', { edFilter: term }));
    results.search.push(ms);
    byTerm.get(term).push(ms);
  }
  await visitor.click('btnFilter', { edFilter: 'e' });
  const moves = ['btnNext10', 'btnNext', 'btnBack', 'btnNext50', 'btnBack10', 'btnBack50'];
  for (let i = 0; i < rounds; ++i) {
    results.move.push(await timed(() => visitor.click(moves[i % moves.length])));
  }
  for (let i = 0; i < rounds; ++i) {
    results.pageSize.push(await timed(() => visitor.click('iwComboLines', { iwComboLines: String(i % 4) })));
  }
  const endMove = await timed(() => visitor.click('btnEnd'));
  console.log(`catalogue of ${titles} titles, loopback HTTP, one visitor`);
  console.log(`search:           ${summary(results.search)}`);
  for (const [term, samples] of byTerm) console.log(`  '${term}': ${summary(samples)}`);
  console.log(`paging move:      ${summary(results.move)}`);
  console.log(`page-size change: ${summary(results.pageSize)}`);
  console.log(`end move (fetches the whole list of 'e'): ${endMove.toFixed(1)} ms`);
} finally {
  await server.stop();
}

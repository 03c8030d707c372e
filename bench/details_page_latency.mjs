// Latency of the details page on a large catalogue: the real program on
// loopback, one visitor opening titles by their address (/titel/<ID>, the
// redirect, the page) and fetching the cover as the browser would, then
// "zurück". Titles with a JPEG cover, with a bitmap cover (converted to
// JPEG at every rendering) and without a picture are timed apart.
//
//   node bench/details_page_latency.mjs [--titles 100000] [--rounds 50]
//
// Needs the build's Tamrix_WEB_15_window and make-catalogue (TAMRIX_BUILD,
// default /work/main/build) and the browser tests' node modules installed.
import { parseArgs } from 'node:util';
import { queryCatalogue, startProductServer } from '../tests/browser/product_server.mjs';

const { values } = parseArgs({
  options: { titles: { type: 'string', default: '100000' }, rounds: { type: 'string', default: '50' } },
});
const titles = Number(values.titles);
const rounds = Number(values.rounds);

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${sorted.length})`;
}

const server = await startProductServer({ titles, seed: 1, timeoutMs: 120000 });
let cookie = '';
const get = async (path, redirect = 'follow') => {
  const response = await fetch(new URL(path, server.url), { redirect, headers: { cookie, 'sec-fetch-site': 'same-origin' } });
  const set = response.headers.get('set-cookie');
  if (set) cookie = set.split(';')[0];
  return response;
};

// The ids of titles whose picture is a JPEG, a bitmap, or that have none.
const kinds = {};
for (const [name, condition] of [
  ['JPEG cover', "substring(i.image from 1 for 2) = x'FFD8'"],
  ['bitmap cover', "substring(i.image from 1 for 2) = 'BM'"],
]) {
  kinds[name] = (await queryCatalogue(
    `select first ${rounds} b.id from books b join images i on i.id = b.imageid where ${condition}`,
    { titles, seed: 1 })).map((row) => Number(row.ID));
}
kinds['no picture'] = (await queryCatalogue(
  `select first ${rounds} id from books where imageid is null`, { titles, seed: 1 })).map((row) => Number(row.ID));

try {
  await (await get('/')).text();
  for (const [name, ids] of Object.entries(kinds)) {
    const open = [];
    const back = [];
    for (const id of ids) {
      let start = performance.now();
      await (await get(`/titel/${id}`, 'manual')).arrayBuffer();
      const html = await (await get('/')).text();
      const src = /id="IWImage2"[^>]*src="([^"]+)"|src="([^"]+)"[^>]*id="IWImage2"/.exec(html);
      if (src) await (await get((src[1] ?? src[2]).replaceAll('&amp;', '&'))).arrayBuffer();
      open.push(performance.now() - start);
      if (!html.includes('IWDBEdit1')) throw new Error(`no details page for title ${id}`);

      const tokens = Object.fromEntries(['_page', '_render'].map(
        (token) => [token, new RegExp(`name="${token}" value="([0-9]+)"`).exec(html)[1]]));
      start = performance.now();
      const body = new URLSearchParams({ ...tokens, _ev: 'IWButton1', _arg: '' });
      await (await fetch(server.url, {
        method: 'POST', redirect: 'manual', body,
        headers: { cookie, 'content-type': 'application/x-www-form-urlencoded' },
      })).arrayBuffer();
      await (await get('/')).text();
      back.push(performance.now() - start);
    }
    console.log(`${name}: open ${summary(open)}; back ${summary(back)}`);
  }
} finally {
  await server.stop();
}

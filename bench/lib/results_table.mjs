// The one table of a benchmark run: every figure, next to its limit on this
// machine and the ratio to it, for the embedded engine and the Firebird
// server on localhost side by side.

const ms = (value) => (value >= 1000 ? `${(value / 1000).toFixed(2)} s` : `${value.toFixed(value < 10 ? 1 : 0)} ms`);
const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;
const rate = (value) => `${value >= 100 ? value.toFixed(0) : value.toFixed(1)}/s`;

// How a measured ratio stands against a target: "met" or by how much it
// missed. atMost: the ratio may not exceed bound; atLeast: nor fall below.
function verdict({ ratio, atMost, atLeast }) {
  if (ratio === undefined || Number.isNaN(ratio)) return '';
  if (atMost !== undefined) {
    return ratio <= atMost ? 'met' : `missed by ${Math.round((ratio / atMost - 1) * 100)}%`;
  }
  if (atLeast !== undefined) {
    return ratio >= atLeast ? 'met' : `missed by ${Math.round((1 - ratio / atLeast) * 100)}%`;
  }
  return '';
}

function ratioCell(cell) {
  if (!cell || cell.ratio === undefined) return '';
  const judged = verdict(cell);
  return `${cell.ratio.toFixed(2)}${judged ? ` (${judged})` : ''}`;
}

const clickLabels = {
  open: 'open the catalogue (new session)',
  'search-common': 'search a common term (repeated: the list cache answers)',
  'search-varied': 'search a different term each time (from the titles, uncached)',
  'search-rare': 'search a rare term',
  'search-all': 'search all titles (empty term)',
  'page-forward': 'page forward (fetches 20 rows)',
  'page-inside': 'page move inside fetched rows',
  'page-size': 'change the page size',
  end: 'jump to the end of all titles',
  details: 'open details',
  back: 'back from details',
  login: 'log in',
  reserve: 'reserve',
  release: 'release',
  'title-page': 'title page without a session (no cookie)',
  suggest: 'suggestions while typing (/vorschlaege, the first 3–6 letters of a different term each time)',
};

// Every row says how many visitors really clicked and how many clicks failed.
const ranText = (c) => (c.visitors_ran === undefined ? '' : `; ${c.visitors_ran} of ${c.visitors} visitors ran, ${c.failures} failed`);
const clickText = (c) => `${ms(c.median_ms)} / ${ms(c.p99_ms)}, ${rate(c.per_second)}${c.visitors_ran === undefined && c.failures ? `, ${c.failures} failed` : ''}${ranText(c)}`;

export function buildRows(results) {
  const rows = [];
  const section = (title) => rows.push({ section: title });
  const engines = Object.keys(results.engines);
  const row = (figure, target, cellOf) => {
    const cells = {};
    for (const engine of engines) cells[engine] = cellOf(results.engines[engine], engine);
    rows.push({ figure, target, cells });
  };
  const nginxAt = (e, visitors) => e.nginx?.find((n) => n.visitors === visitors);
  const click = (e, kind, visitors, paced = false) =>
    e.clicks.find((c) => c.kind === kind && c.visitors === visitors && Boolean(c.think_ms) === paced);
  const database = (e, term) => e.database.find((d) => d.term === term);

  section('Targets');
  row('Start to first page served (median of the starts)', '< 0.5 s', (e) => {
    const value = e.firstPageMs;
    return { value: ms(value), limit: 'target 500 ms', ratio: value / 500, atMost: 1 };
  });
  for (const kind of ['page-inside', 'page-size']) {
    row(`${clickLabels[kind]}: throughput, 64 visitors`, '≥ 0.25 × nginx', (e) => {
      const c = click(e, kind, 64);
      const n = nginxAt(e, 64);
      if (!c || !n) return { value: 'not measured' };
      return { value: rate(c.per_second), limit: `nginx ${rate(n.per_second)}`, ratio: c.per_second / n.per_second, atLeast: 0.25 };
    });
    row(`${clickLabels[kind]}: p99, 64 visitors`, '< 20 ms', (e) => {
      const c = click(e, kind, 64);
      const n = nginxAt(e, 64);
      if (!c) return { value: 'not measured' };
      return { value: ms(c.p99_ms), limit: `target 20 ms (nginx p99 ${n ? ms(n.p99_ms) : '?'})`, ratio: c.p99_ms / 20, atMost: 1 };
    });
    row(`${clickLabels[kind]}: the program's CPU per click (post and page), most visitors`, '≤ 0.35 ms', (e) => {
      const unpaced = e.clicks.filter((c) => c.kind === kind && !c.think_ms && c.server_cpu_ms_per_click);
      const c = unpaced.sort((a, b) => b.visitors - a.visitors)[0];
      if (!c) return { value: 'not measured' };
      const value = c.server_cpu_ms_per_click;
      return { value: `${value.toFixed(2)} ms (${c.visitors} visitors)`, limit: 'target 0.35 ms', ratio: value / 0.35, atMost: 1 };
    });
    row(`${clickLabels[kind]}: p99, 64 visitors clicking about twice a second each`, '< 20 ms', (e) => {
      const c = click(e, kind, 64, true);
      if (!c) return { value: 'not measured' };
      return { value: `${ms(c.p99_ms)} (${rate(c.per_second)})`, limit: 'target 20 ms', ratio: c.p99_ms / 20, atMost: 1 };
    });
  }
  // The same click against nginx serving the same page at the same gzip
  // level in the same run.
  row(`${clickLabels['page-inside']}: throughput against nginx at the same gzip level, 64 visitors`, '≥ 0.6 × nginx', (e) => {
    const c = click(e, 'page-inside', 64);
    const n = nginxAt(e, 64);
    if (!c || !n) return { value: 'not measured' };
    return { value: rate(c.per_second), limit: `nginx ${rate(n.per_second)}`, ratio: c.per_second / n.per_second, atLeast: 0.6 };
  });
  row(`${clickLabels['page-inside']}: p99 against nginx's p99, 64 visitors`, '≤ 2 × nginx p99', (e) => {
    const c = click(e, 'page-inside', 64);
    const n = nginxAt(e, 64);
    if (!c || !n) return { value: 'not measured' };
    return { value: ms(c.p99_ms), limit: `nginx p99 ${ms(n.p99_ms)}`, ratio: c.p99_ms / n.p99_ms, atMost: 2 };
  });
  row('Title pages without a session (random ids, no cookie): throughput, 16 visitors', '≥ 2,000/s embedded', (e, engine) => {
    const c = click(e, 'title-page', 16);
    if (!c) return { value: 'not measured' };
    const cell = { value: `${rate(c.per_second)}, p99 ${ms(c.p99_ms)}${c.failures ? `, ${c.failures} failed` : ''}` };
    return engine === 'embedded' ? { ...cell, limit: 'target 2,000/s', ratio: c.per_second / 2000, atLeast: 1 } : cell;
  });
  row('Suggestions while typing: median, 1 visitor / answers a second, 16 visitors', '≤ 3 ms / ≥ 2,000/s', (e) => {
    const one = click(e, 'suggest', 1);
    const many = click(e, 'suggest', 16);
    if (!one || !many) return { value: 'not measured' };
    const ratio = Math.max(one.median_ms / 3, 2000 / many.per_second);
    return { value: `${ms(one.median_ms)} / ${rate(many.per_second)}`, limit: 'target 3 ms / 2,000/s', ratio, atMost: 1 };
  });
  // Sessions of earlier plans may time out during the crawl: fewer is fine.
  row('Crawler: 10,000 title addresses without cookies, live sessions before → after', 'none added', (e) => {
    const c = e.crawl;
    if (!c) return { value: 'not measured' };
    return { value: `${c.before} → ${c.after} (${c.pages} pages, ${c.failures} failed)`, ratio: c.after <= c.before ? 1 : 0, atLeast: 1 };
  });
  const newVisitorTargets = { embedded: 400, server: 250 };
  row(`${clickLabels.open}: new visitors a second, 16 visitors`, '≥ 400/s embedded, ≥ 250/s server', (e, engine) => {
    const c = click(e, 'open', 16);
    const want = newVisitorTargets[engine];
    if (!c || !want) return { value: 'not measured' };
    return { value: rate(c.per_second), limit: `target ${want}/s`, ratio: c.per_second / want, atLeast: 1 };
  });
  for (const [kind, term] of [['search-common', results.terms.common], ['search-all', results.terms.all]]) {
    row(`${clickLabels[kind]}: first page, median, 1 visitor`, '≤ 2 × database + 5 ms', (e) => {
      const c = click(e, kind, 1);
      const d = database(e, term);
      if (!c || !d) return { value: 'not measured' };
      const allowed = 2 * d.first20_ms + 5;
      return {
        value: ms(c.median_ms),
        limit: `data layer ${ms(d.first20_ms)} (isql-fb ${ms(d.isql_first20_ms)})`,
        ratio: c.median_ms / d.first20_ms,
        atMost: allowed / d.first20_ms,
      };
    });
  }
  row(`${clickLabels['search-varied']}: first page, median / p99, 1 visitor`, '≤ 5 ms / ≤ 25 ms', (e) => {
    const c = click(e, 'search-varied', 1);
    if (!c) return { value: 'not measured' };
    return { value: `${ms(c.median_ms)} / ${ms(c.p99_ms)}`, limit: 'target 5 ms / 25 ms',
      ratio: Math.max(c.median_ms / 5, c.p99_ms / 25), atMost: 1 };
  });
  row(`${clickLabels['search-varied']}: searches a second against page moves a second, 64 visitors`, '≥ 0.5 × page forward', (e) => {
    const c = click(e, 'search-varied', 64);
    const p = click(e, 'page-forward', 64);
    if (!c || !p) return { value: 'not measured' };
    return { value: rate(c.per_second), limit: `page forward ${rate(p.per_second)}`, ratio: c.per_second / p.per_second, atLeast: 0.5 };
  });
  row(`${clickLabels['search-varied']}: p99 against a page move's that reads rows, 64 visitors`, '≤ 2 × page forward p99', (e) => {
    const c = click(e, 'search-varied', 64);
    const p = click(e, 'page-forward', 64);
    if (!c || !p) return { value: 'not measured' };
    return { value: ms(c.p99_ms), limit: `page forward p99 ${ms(p.p99_ms)}`, ratio: c.p99_ms / p.p99_ms, atMost: 2 };
  });
  row(`${clickLabels.end}: median, 1 visitor`, '≤ 1.5 × data layer', (e) => {
    const d = database(e, results.terms.all);
    if (!e.endMs || !d) return { value: 'not measured' };
    return { value: ms(e.endMs), limit: `data layer ${ms(d.all_ms)} (isql-fb ${ms(d.isql_all_ms)})`, ratio: e.endMs / d.all_ms, atMost: 1.5 };
  });
  row('Memory the all-titles list holds in a session after the end move', '≤ 40 MB', (e) => {
    const d = database(e, results.terms.all);
    if (e.listKb === undefined) return { value: 'not measured' };
    return {
      value: mb(e.listKb),
      limit: `target 40 MB (data layer: ${mb(d ? d.packed_kb : 0)} packed rows)`,
      ratio: e.listKb / (40 * 1024),
      atMost: 1,
    };
  });
  row('Memory an idle session costs (between 1 and the most sessions)', '≤ 3 MB', (e) => {
    const s = e.sessions;
    if (!s || s.steps.length < 2) return { value: 'not measured' };
    const first = s.steps[0];
    const last = s.steps.at(-1);
    const perSession = (last.rss_kb - first.rss_kb) / Math.max(1, last.sessions - first.sessions);
    return { value: mb(perSession), limit: 'target 3 MB', ratio: perSession / (3 * 1024), atMost: 1 };
  });
  row('Sessions open at once that answer again', 'all of 1,000', (e) => {
    const check = e.sessions?.check;
    if (!check) return { value: 'not measured' };
    const want = results.sessionCounts.at(-1);
    return {
      value: `${check.working} of ${want}${check.failed_opens ? ` (${check.failed_opens} opens failed)` : ''}`,
      ratio: check.working / want,
      atLeast: 1,
    };
  });

  section('Server memory (resident)');
  row(`With ${results.sessionCounts.join(' / ')} idle sessions`, '', (e) => {
    const s = e.sessions;
    if (!s) return { value: 'not measured' };
    const text = s.steps.map((step) => mb(step.rss_kb).replace(' MB', '')).join(' / ');
    const firebird = s.firebirdKb ? `; the Firebird server grew by ${mb(s.firebirdKb)}` : '';
    return { value: `${text} MB (before any: ${mb(s.steps[0]?.baseline_kb ?? 0)})${firebird}` };
  });

  row('The first pass over all titles (warm-up of the end move)', '', (e) => {
    if (e.warmUpListKb === undefined) return { value: 'not measured' };
    return { value: `+${mb(e.warmUpListKb)}: the list and the database's page cache` };
  });

  section('Clicks: median / p99, clicks per second');
  const kinds = Object.keys(clickLabels);
  for (const kind of kinds) {
    for (const visitors of results.visitorLevels) {
      if (!engines.some((engine) => click(results.engines[engine], kind, visitors))) continue;
      row(`${clickLabels[kind]}, ${visitors} visitor${visitors > 1 ? 's' : ''}`, '', (e) => {
        const c = click(e, kind, visitors);
        if (!c) return { value: e.unavailable?.includes(kind) ? 'not on the page yet' : 'not measured' };
        const cell = { value: clickText(c) };
        if (kind === 'page-inside' || kind === 'page-size') {
          const n = nginxAt(e, visitors);
          if (n) Object.assign(cell, { limit: `nginx ${rate(n.per_second)}`, ratio: c.per_second / n.per_second });
        } else if (kind.startsWith('search-')) {
          const d = database(e, results.terms[kind.slice(7)]);
          if (d) Object.assign(cell, { limit: `first 20 rows ${ms(d.first20_ms)}`, ratio: c.median_ms / d.first20_ms });
        } else if (kind === 'end') {
          const d = database(e, results.terms.all);
          if (d) Object.assign(cell, { limit: `all rows ${ms(d.all_ms)}`, ratio: c.median_ms / d.all_ms });
        }
        return cell;
      });
    }
  }

  section('Limits of this machine');
  for (const visitors of results.visitorLevels) {
    row(`nginx, static copy of the catalogue page (gzip 3), ${visitors} visitor${visitors > 1 ? 's' : ''}`, '', (e) => {
      const n = nginxAt(e, visitors);
      return { value: n ? clickText(n) : 'not measured' };
    });
  }
  for (const term of Object.values(results.terms)) {
    row(`Database, search '${term}': first 20 rows / all rows, data layer`, '', (e) => {
      const d = database(e, term);
      return d ? { value: `${ms(d.first20_ms)} / ${ms(d.all_ms)} (${d.rows} rows, ${mb(d.packed_kb)} packed)` } : { value: 'not measured' };
    });
    row(`Database, search '${term}': first 20 rows / all rows, isql-fb`, '', (e) => {
      const d = database(e, term);
      return d ? { value: `${ms(d.isql_first20_ms)} / ${ms(d.isql_all_ms)} (start ${ms(d.isql_start_ms)} not counted)` } : { value: 'not measured' };
    });
  }
  return rows;
}

export function markdownTable(results) {
  const engines = Object.keys(results.engines);
  const names = { embedded: 'Embedded engine', server: 'Firebird server on localhost' };
  const header = ['Figure'];
  for (const engine of engines) header.push(names[engine] ?? engine, 'Limit', 'Ratio');
  header.push('Target');
  const lines = [`| ${header.join(' | ')} |`, `|${header.map(() => '---').join('|')}|`];
  const escape = (text) => String(text ?? '').replaceAll('|', '\\|');
  for (const row of buildRows(results)) {
    if (row.section) {
      lines.push(`| **${row.section}** |${' |'.repeat(header.length - 1)}`);
      continue;
    }
    const cells = [escape(row.figure)];
    for (const engine of engines) {
      const cell = row.cells[engine];
      cells.push(escape(cell?.value), escape(cell?.limit), escape(ratioCell(cell)));
    }
    cells.push(escape(row.target));
    lines.push(`| ${cells.join(' | ')} |`);
  }
  return lines.join('\n');
}

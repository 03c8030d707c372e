// The C++ programs that measure: catalogue_load (visitors over HTTP) and
// result_list_bench (the database's own time). Both print JSON lines.
import path from 'node:path';
import { runProgram } from './processes.mjs';

function jsonLines(text) {
  return text.split('\n').filter((line) => line.startsWith('{')).map((line) => JSON.parse(line));
}

export function loadClient(build) {
  const program = path.join(build, 'bin', 'catalogue_load');
  const run = async (mode, options) => {
    const args = [mode];
    for (const [key, value] of Object.entries(options)) args.push(`--${key}`, String(value));
    return jsonLines(await runProgram(program, args));
  };
  return {
    clicks: (port, plans, visitors, seconds, extra = {}) =>
      run('clicks', { port, plans: plans.join(','), visitors: visitors.join(','), seconds, ...extra }),
    staticPage: (port, pagePath, visitors, seconds) =>
      run('static', { port, path: pagePath, visitors: visitors.join(','), seconds }),
    sessions: (port, serverPid, counts, search) =>
      run('sessions', { port, 'server-pid': serverPid, counts: counts.join(','), ...(search ? { search } : {}) }),
    listMemory: (port, serverPid, rounds) =>
      run('list-memory', { port, 'server-pid': serverPid, rounds }),
    snapshot: (port, out) => run('snapshot', { port, out }),
  };
}

// result_list_bench on a catalogue file (embedded) or a file on the
// Firebird server on localhost.
export async function databaseFigures(build, file, { host, terms, runs }) {
  const args = [file, '--json', '--runs', String(runs)];
  if (host) args.push('--host', host);
  for (const term of terms) args.push('--term', term);
  return jsonLines(await runProgram(path.join(build, 'bin', 'result_list_bench'), args));
}

// Child processes of a benchmark run: every one is ended when the run ends,
// however it ends; free loopback ports; reading a process's memory.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const children = new Set();

// Starts a program; its output is collected for error messages.
export function startProcess(file, args, { env = {}, cwd, uid, gid } = {}) {
  const child = spawn(file, args, {
    cwd,
    uid,
    gid,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  let output = '';
  const collect = (chunk) => {
    output += chunk.toString();
    if (output.length > 64 * 1024) output = output.slice(-32 * 1024);
  };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  children.add(child);
  child.once('exit', () => children.delete(child));
  child.output = () => output;
  return child;
}

// Ends a child with SIGTERM, then SIGKILL after graceMs.
export async function stopProcess(child, graceMs = 10000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = once(child, 'exit');
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}

export function killAllChildren() {
  for (const child of children) child.kill('SIGKILL');
}

process.on('exit', killAllChildren);

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Resident memory of a process in kB; 0 when it has ended.
export function residentKilobytes(pid) {
  try {
    const match = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// Runs a program to its end; resolves with its standard output, rejects
// with its error output when it fails.
export async function runProgram(file, args, { env = {}, timeoutMs = 600000 } = {}) {
  const child = startProcess(file, args, { env });
  let stdout = '';
  child.stdout.on('data', (chunk) => { stdout += chunk.toString(); });
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  // 'close' comes after the last output, 'exit' may come before it.
  const [code, signal] = await once(child, 'close');
  clearTimeout(timer);
  if (code !== 0) {
    throw new Error(`${file} ${args.join(' ')} ended with ${code ?? signal}:\n${child.output().slice(-4000)}`);
  }
  return stdout;
}

// A Firebird server of the run's own on localhost: the installed server
// program with a root folder of its own (configuration, a copy of the
// installed security database that holds the web account, a lock folder)
// on a free port, running as the user firebird. Whoever stops or restarts
// the machine's Firebird server meanwhile cannot disturb the run, and the
// run's thousand attachments do not burden that server.
//
//   const firebird = await startFirebirdInstance();
//   ... host name `localhost/${firebird.port}`
//   await firebird.stop();
import { execFileSync } from 'node:child_process';
import { appendFile, chmod, copyFile, mkdir, mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { freePort, startProcess, stopProcess } from './processes.mjs';

const installed = '/usr/lib/x86_64-linux-gnu/firebird/3.0';
const installedConfig = '/etc/firebird/3.0';
const installedSecurity = '/var/lib/firebird/3.0/system/security3.fdb';

function listening(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port }, () => {
      socket.destroy();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

export async function startFirebirdInstance() {
  const root = await mkdtemp(path.join(tmpdir(), 'tamrix-bench-firebird-'));
  await chmod(root, 0o755);
  for (const name of ['plugins', 'lib', 'UDF', 'firebird.msg']) {
    await symlink(path.join(installed, name), path.join(root, name));
  }
  // The character sets must be real files in the root, not a link.
  await mkdir(path.join(root, 'intl'));
  for (const name of ['libfbintl.so', 'fbintl.conf']) {
    await copyFile(path.join(installed, 'intl', name), path.join(root, 'intl', name));
  }
  await mkdir(path.join(root, 'lock'));
  await mkdir(path.join(root, 'tmp'));
  const security = path.join(root, 'security3.fdb');
  await copyFile(installedSecurity, security);
  await copyFile(path.join(installedConfig, 'plugins.conf'), path.join(root, 'plugins.conf'));
  await copyFile(path.join(installedConfig, 'firebird.conf'), path.join(root, 'firebird.conf'));
  const port = await freePort();
  await appendFile(path.join(root, 'firebird.conf'),
    `\nRemoteServicePort = ${port}\nRemoteBindAddress = localhost\nSecurityDatabase = ${security}\n`);
  await writeFile(path.join(root, 'databases.conf'),
    `security.db = ${security}\n{\n\tRemoteAccess = false\n}\n`);
  execFileSync('chown', ['-R', 'firebird:firebird', root]);

  const uid = Number(execFileSync('id', ['-u', 'firebird']).toString());
  const gid = Number(execFileSync('id', ['-g', 'firebird']).toString());
  const child = startProcess('/usr/sbin/firebird', [], {
    cwd: root,
    uid,
    gid,
    env: { FIREBIRD: root, FIREBIRD_LOCK: path.join(root, 'lock'), FIREBIRD_TMP: path.join(root, 'tmp') },
  });
  const deadline = Date.now() + 10000;
  while (!(await listening(port))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      await stopProcess(child);
      await rm(root, { recursive: true, force: true });
      throw new Error(`the Firebird server did not listen on port ${port}:\n${child.output()}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return {
    port,
    pid: child.pid,
    async stop() {
      await stopProcess(child);
      await rm(root, { recursive: true, force: true });
    },
  };
}

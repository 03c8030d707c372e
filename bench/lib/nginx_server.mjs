// nginx on loopback with a configuration of its own, serving one static
// page with the compression our server uses (gzip at zlib level 3, web/http/gzip.h,
// for bodies of 512 bytes and more), kept-alive connections and no access
// log.
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { freePort, startProcess, stopProcess } from './processes.mjs';

export const staticPagePath = '/catalogue.html';

function config({ dir, port }) {
  const temp = (name) => `${name}_temp_path ${path.join(dir, 'temp', name)};`;
  return `worker_processes auto;
daemon off;
pid ${path.join(dir, 'nginx.pid')};
error_log ${path.join(dir, 'error.log')} warn;
events { worker_connections 4096; }
http {
  access_log off;
  ${temp('client_body')}
  ${temp('proxy')}
  ${temp('fastcgi')}
  ${temp('uwsgi')}
  ${temp('scgi')}
  sendfile on;
  tcp_nodelay on;
  keepalive_timeout 15s;
  keepalive_requests 1000000;
  gzip on;
  gzip_comp_level 3;
  gzip_min_length 512;
  gzip_vary on;
  types { text/html html; }
  default_type text/html;
  server {
    listen 127.0.0.1:${port};
    root ${path.join(dir, 'www')};
    add_header Cache-Control no-store;
  }
}
`;
}

function answers(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port }, () => {
      socket.end(`GET ${staticPagePath} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
    });
    let answer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('end', () => resolve(answer.startsWith('HTTP/1.1 200')));
    socket.on('error', () => resolve(false));
  });
}

// Starts nginx serving html as /catalogue.html.
export async function startNginx(html) {
  const dir = await mkdtemp(path.join(tmpdir(), 'tamrix-bench-nginx-'));
  // The workers run as an unprivileged user: the page must be readable.
  await chmod(dir, 0o755);
  await mkdir(path.join(dir, 'www'), { mode: 0o755 });
  await mkdir(path.join(dir, 'temp'));
  await writeFile(path.join(dir, 'www', staticPagePath.slice(1)), html, { mode: 0o644 });
  const port = await freePort();
  const configFile = path.join(dir, 'nginx.conf');
  await writeFile(configFile, config({ dir, port }));
  const child = startProcess('nginx', ['-p', dir, '-e', path.join(dir, 'error.log'), '-c', configFile]);
  const deadline = Date.now() + 10000;
  while (!(await answers(port))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      await stopProcess(child);
      throw new Error(`nginx did not serve the page:\n${child.output()}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return {
    port,
    async stop() {
      // SIGTERM ends nginx at once; its workers follow.
      await stopProcess(child);
      await rm(dir, { recursive: true, force: true });
    },
  };
}

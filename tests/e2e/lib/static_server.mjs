// A throwaway HTTP server on 127.0.0.1 for script-level tests: serves the harness pages and the client
// script file exactly as written by the program (GBK bytes, labelled as such).
import { createServer } from 'node:http';
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';

// routes: { '/url/path': { file, type } }; every other GET is looked up in rootDir.
export async function startStaticServer(rootDir, routes = {}) {
  const server = createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    let entry = routes[urlPath];
    if (!entry) {
      const file = path.join(rootDir, path.normalize(urlPath).replace(/^([/\\])+/, ''));
      if (file.startsWith(rootDir) && existsSync(file) && urlPath !== '/') {
        entry = { file, type: file.endsWith('.html') ? 'text/html; charset=utf-8' : 'application/octet-stream' };
      }
    }
    if (!entry || request.method !== 'GET') {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': entry.type, 'Cache-Control': 'no-store' });
    response.end(readFileSync(entry.file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(resolve);
    }),
  };
}

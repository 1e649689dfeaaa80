// Keeps the app's own files on the phone, so that it opens without the network and a repeated visit
// loads nothing but data. The build writes a digest of those files into VERSION; a new digest makes the
// browser install this worker again, which fetches the new files and drops the old ones. Requests to
// the server's routes are never answered from here.
const VERSION = '__SHELL_VERSION__';
const CACHE = `orvanta-m-${VERSION}`;
const SHELL = ['./', 'index.html', 'app.css', 'app.js', 'api.js', 'controls.js', 'days.js', 'dom.js', 'outbox.js', 'rules.js',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const SHELL_URLS = new Set(SHELL.map((file) => new URL(file, self.registration.scope).href));
const INDEX = new URL('index.html', self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(SHELL.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('orvanta-m-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (!SHELL_URLS.has(url.href)) return;
  const key = url.href === new URL('./', self.registration.scope).href ? INDEX : url.href;
  event.respondWith((async () => {
    const cached = await caches.match(key, { cacheName: CACHE });
    return cached || fetch(request);
  })());
});

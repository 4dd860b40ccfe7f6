// The game's offline copy: every file of this build in a cache named after the build, filled
// when the service worker installs (the page has already put the large files it fetched), and
// the caches of older builds dropped once this one takes over. Requests for the game's files
// are answered from the copy; anything else goes to the network.
const BUILD = '@SITEWORK_BUILD@';
const CACHE = 'sitework-' + BUILD;
const FILES = [@SITEWORK_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      if (!(await cache.match(file))) await cache.add(file);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('sitework-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length)
                                                      : null;
  if (name === null) return;
  // The page itself, however it is asked for (with the query of a test, or as the folder).
  if (request.mode === 'navigate' || name === '') name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(request);
  })());
});

// Plays the browser build in headless Chromium as a phone player would, at 844x390 with touch:
//
// - the first visit loads (one bar for the wasm and the data), measures every control a finger
//   can reach on the menus against a thumb (44 CSS px) and the text against 12 CSS px, and
//   leaves an offline copy behind;
// - on a progress with the excavator's levels open, its two-load dig level is played to its
//   end by its solution, and its picture taken once both loads are in the truck;
// - offline, a reload plays forklift level 1 to its end by touch and the level's own solution,
//   and a second reload finds level 2 open; the frame interval is measured at a pixel ratio of 3;
// - a hidden page stops the game and its sound, and coming back pauses the level; held upright,
//   the page covers the game, which starts behind the cover;
// - storage full: the game says that progress could not be saved, and saves once there is room;
// - storage blocked: the game says once that progress will not be kept;
// - a second tab says that the game is open in another tab and saves nothing;
// - a desktop browser is not taken for a phone.
//
// Screenshots and the measurements go to the output folder.
//
//   node play.mjs SERVED_DIR OUT_DIR
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile, writeFile, mkdir, stat, readdir } from 'node:fs/promises';
import path from 'node:path';

const [webDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!webDir || !outDir) {
  console.error('usage: node play.mjs SERVED_DIR OUT_DIR');
  process.exit(2);
}
const chromiumPath = process.env.SITEWORK_CHROMIUM || '/usr/bin/chromium';
// Generous for a slow CI machine with software WebGL; a real break fails long before.
const LONG = 300_000;
// A phone held sideways, in CSS pixels.
const PHONE = { width: 844, height: 390 };
const THUMB = 44;
const SMALLEST_TEXT = 12;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static server for the served folder, on the loopback interface only, that sends the
// precompressed copy of a file where the browser takes it, as the README tells a server to.
function serve(dir) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(name === '/' ? '/index.html' : name));
    if (req.method !== 'GET' || !file.startsWith(dir + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    const accepts = String(req.headers['accept-encoding'] || '');
    const headers = {
      'content-type': types[path.extname(file)] || 'application/octet-stream',
      'cache-control': 'no-store', vary: 'accept-encoding',
    };
    for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (!accepts.includes(encoding)) continue;
      try {
        const body = await readFile(file + ext);
        res.writeHead(200, { ...headers, 'content-encoding': encoding }).end(body);
        return;
      } catch {}
    }
    // Read before any header goes out: a file that is not there (a browser's favicon.ico) is
    // a 404, not a second set of headers.
    let body;
    try {
      body = await readFile(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, headers).end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Every served file: as it is, and its brotli and gzip copies.
async function downloadSizes(dir) {
  const sizes = {};
  const total = { raw: 0, gzip: 0, brotli: 0 };
  for (const name of (await readdir(dir)).filter((n) => !/\.(br|gz)$/.test(n)).sort()) {
    const s = { raw: (await stat(path.join(dir, name))).size,
                gzip: (await stat(path.join(dir, name + '.gz'))).size,
                brotli: (await stat(path.join(dir, name + '.br'))).size };
    sizes[name] = s;
    for (const k of Object.keys(total)) total[k] += s[k];
  }
  const allowed = ['index.html', 'sitework.js', 'sitework.wasm', 'sitework.data',
                   'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'sw.js'];
  const extra = Object.keys(sizes).filter((n) => !allowed.includes(n));
  if (extra.length) throw new Error(`the served folder holds more than the game: ${extra}`);
  sizes.total = total;
  return sizes;
}

const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('sitework_state', 'string')));

async function waitFor(page, what, test, timeout = LONG) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (last.autoplay.startsWith('failed')) throw new Error(`autoplay ${last.autoplay}`);
    if (await test(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

// The centre of a shown UI object in CSS pixels, or null.
async function centreOf(page, name) {
  return page.evaluate((n) => {
    const r = Module.ccall('sitework_ui_rect', 'string', ['string'], [n]);
    if (!r) return null;
    const [x, y, w, h] = r.split(' ').map(Number);
    const c = Module.canvas;
    const box = c.getBoundingClientRect();
    return { x: box.left + (x + w / 2) * box.width / c.width,
             y: box.top + (y + h / 2) * box.height / c.height };
  }, name);
}

// A finger down on the object, held a moment as a person would, and lifted.
async function tap(page, touch, name) {
  await waitFor(page, 'the advert to close', (s) => !s.advert);
  const p = await waitForShown(page, name);
  const point = { x: Math.round(p.x), y: Math.round(p.y), id: 1, radiusX: 4, radiusY: 4 };
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(120);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(250);
}

async function waitForShown(page, name, timeout = LONG) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const p = await centreOf(page, name);
    if (p) return p;
    await page.waitForTimeout(100);
  }
  throw new Error(`'${name}' never showed; state ${JSON.stringify(await state(page))}`);
}

// Every control a finger can reach now, measured in CSS pixels from the game's own layout:
// each at least a thumb in both directions, no two where one thumb would press both, and no
// text of the last picture under the smallest size a phone's player reads.
async function checkThumbSized(page, screen, sizes) {
  const m = await page.evaluate(() => {
    const j = JSON.parse(Module.ccall('sitework_ui_controls', 'string'));
    j.ratio = Module.canvas.width / Module.canvas.getBoundingClientRect().width;
    const b = document.getElementById('fullscreen');
    if (b.offsetParent) {
      const r = b.getBoundingClientRect();
      j.page = { name: 'full-screen button', x: r.left, y: r.top, w: r.width, h: r.height };
    }
    return j;
  });
  const css = m.controls.map((c) => ({ name: c.name, x: c.x / m.ratio, y: c.y / m.ratio,
                                        w: c.w / m.ratio, h: c.h / m.ratio }));
  // The page's own button is measured with the game's.
  if (m.page) css.push(m.page);
  if (!css.length) throw new Error(`${screen}: no controls found`);
  const small = css.filter((c) => c.w < THUMB - 0.01 || c.h < THUMB - 0.01);
  if (small.length)
    throw new Error(`${screen}: controls under ${THUMB} CSS px: ${JSON.stringify(small)}`);
  for (let i = 0; i < css.length; i++)
    for (let k = i + 1; k < css.length; k++) {
      const a = css[i], b = css[k];
      const overlap = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 0.5 &&
                      Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 0.5;
      if (overlap) throw new Error(`${screen}: ${a.name} and ${b.name} overlap`);
    }
  const text = m.smallest_text / m.ratio;
  if (m.smallest_text && text < SMALLEST_TEXT - 0.01)
    throw new Error(`${screen}: text of ${text.toFixed(1)} CSS px`);
  sizes[screen] = {
    controls: css.length,
    smallest_control_css_px: Math.min(...css.map((c) => Math.min(c.w, c.h))),
    smallest_text_css_px: m.smallest_text ? text : null,
  };
  return css;
}

// Frame times over `ms`: the game's own time per frame, and the browser's frame interval.
async function measure(page, scene, ms) {
  await page.evaluate(() => Module.ccall('sitework_reset_frame_stats', null));
  const intervals = await page.evaluate((duration) => new Promise((resolve) => {
    const times = [];
    const end = performance.now() + duration;
    const step = (t) => {
      times.push(t);
      if (t < end) requestAnimationFrame(step);
      else resolve(times.slice(1).map((v, i) => v - times[i]));
    };
    requestAnimationFrame(step);
  }), ms);
  const s = await state(page);
  intervals.sort((a, b) => a - b);
  const mean = intervals.reduce((a, b) => a + b, 0) / Math.max(1, intervals.length);
  return {
    scene,
    canvas: await page.evaluate(() => `${Module.canvas.width}x${Module.canvas.height}`),
    view_scale: s.view_scale,
    game_ms: s.frame_ms[scene] || null,
    browser_frame_ms: { frames: intervals.length, mean, median: intervals[intervals.length >> 1],
                        p95: intervals[Math.floor(intervals.length * 0.95)] },
  };
}

async function startGame(page, url, { menu = true } = {}) {
  await page.goto(url);
  await page.locator('#play').waitFor({ state: 'visible', timeout: LONG });
  // A touch where there is a touch screen, else a click.
  if (await page.evaluate(() => navigator.maxTouchPoints > 0)) await page.tap('#play');
  else
    await page.click('#play');
  if (menu) await waitFor(page, 'the main menu', (s) => s.scene === 'mainmenu');
}

// The text of a shown UI object, else ''.
const textOf = (page, name) =>
  page.evaluate((n) => Module.ccall('sitework_ui_text', 'string', ['string'], [n]), name);
const notice = (page) => textOf(page, 'SaveNoticeText');

async function waitForNotice(page, text) {
  const end = Date.now() + 15_000;
  while (Date.now() < end) {
    if ((await notice(page)) === text) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`no notice "${text}"; it says "${await notice(page)}"`);
}

async function phone(browser, errors, options = {}) {
  const context = await browser.newContext({
    viewport: PHONE, deviceScaleFactor: 3, isMobile: true, hasTouch: true, ...options,
  });
  const page = await context.newPage();
  watch(page, errors);
  return { context, page, touch: await context.newCDPSession(page) };
}

function watch(page, errors, { allow = [] } = {}) {
  page.on('console', (m) => {
    if (m.type() === 'error' && !allow.some((a) => m.text().includes(a))) errors.push(m.text());
    if (process.env.SITEWORK_WEB_VERBOSE) console.log(`page: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(String(e)));
}

async function main() {
  await mkdir(outDir, { recursive: true });
  const server = await serve(webDir);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const base = `${origin}/index.html`;
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // WebGL 2 on the CPU: no GPU on a CI machine.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
  const errors = [];
  const results = { sizes: await downloadSizes(webDir), thumb: {} };
  const shot = (page, name) => page.screenshot({ path: path.join(outDir, `${name}.png`) });
  try {
    // --- The first visit: loading, the menus measured, the offline copy left behind ---------
    const { context, page, touch } = await phone(browser, errors);
    const progress = [];
    page.on('console', (m) => {
      if (m.text().startsWith('sitework-progress ')) progress.push(m.text());
    });
    await page.addInitScript(() => {
      // One bar for both files: what it says while the files come.
      document.addEventListener('DOMContentLoaded', () => {
        const s = document.getElementById('status');
        const say = () => {
          if (/MB/.test(s.textContent)) console.log('sitework-progress ' + s.textContent);
        };
        say();
        new MutationObserver(say).observe(s, { subtree: true, childList: true, characterData: true });
      });
    });
    await startGame(page, base);
    if (!progress.some((p) => /Loading [\d.]+ of [\d.]+ MB/.test(p)))
      throw new Error(`no size on the loading bar: ${progress.slice(0, 3)}`);
    results.loading = progress[progress.length - 1];
    results.audio = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext
      ? Module.SDL2.audioContext.state : 'none');
    if (results.audio !== 'running') throw new Error(`audio after the tap: ${results.audio}`);
    // A pixel ratio of 3 draws at 2.
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    if (canvas[0] !== PHONE.width * 2 || canvas[1] !== PHONE.height * 2)
      throw new Error(`the canvas is ${canvas.join('x')} at a pixel ratio of 3`);
    if (!(await state(page)).mobile) throw new Error('a touch screen is not taken for a phone');
    if (!(await page.locator('#fullscreen').isVisible())) throw new Error('no full-screen button');
    await checkThumbSized(page, 'main menu', results.thumb);
    await shot(page, 'menu');
    await tap(page, touch, 'Settings');
    await checkThumbSized(page, 'settings', results.thumb);
    await tap(page, touch, 'MoreOptions');
    await waitForShown(page, 'SwitchHands');
    if (await centreOf(page, 'Bindforward')) throw new Error('the key list shows on a phone');
    await checkThumbSized(page, 'controls and camera', results.thumb);
    await shot(page, 'controls');
    await tap(page, touch, 'OptionsBack');
    await tap(page, touch, 'SettingsBack');
    await tap(page, touch, 'Play');
    await checkThumbSized(page, 'modes', results.thumb);
    await shot(page, 'modes');
    await tap(page, touch, 'Forklift');
    await waitForShown(page, 'LockF1');
    await checkThumbSized(page, 'forklift levels', results.thumb);
    await tap(page, touch, 'LevelF0');
    await waitFor(page, 'the garage', (s) => s.scene === 'GarageForklift');
    await checkThumbSized(page, 'garage', results.thumb);
    await shot(page, 'garage');
    // The offline copy is made while the player is busy.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      if (keys.length !== 1) return false;
      return (await (await caches.open(keys[0])).keys()).length >= 8;
    }, null, { timeout: LONG });

    // --- Offline: a reload plays and wins the level, and keeps what it won -----------------
    await context.setOffline(true);
    await startGame(page, `${base}?autoplay=forklift_level0`);
    await tap(page, touch, 'Play');
    await tap(page, touch, 'Forklift');
    await waitForShown(page, 'LockF1');
    await tap(page, touch, 'LevelF0');
    await waitFor(page, 'the garage', (s) => s.scene === 'GarageForklift');
    await tap(page, touch, 'Select');
    await waitFor(page, 'the level', (s) => s.scene === 'gameplayForklift');
    await waitFor(page, 'the solution to start', (s) => s.autoplay === 'playing');
    // The level opens with an advert; measure the level itself, being played.
    await waitFor(page, 'the advert to close', (s) => !s.advert);
    await waitForShown(page, 'pausebtn');
    await checkThumbSized(page, 'level', results.thumb);
    await shot(page, 'level');
    // A few seconds for the 3D view's scale to settle to the frame time, then the figure.
    await page.waitForTimeout(4000);
    results.level_ratio_3 = await measure(page, 'gameplayForklift', 3000);
    await waitForShown(page, 'completepanel');
    await shot(page, 'complete');
    await checkThumbSized(page, 'level complete', results.thumb);
    await waitFor(page, 'the solution to finish', (s) => s.autoplay === 'done');
    // Leave only once IndexedDB has the progress.
    await page.waitForFunction(() => Module.siteworkSaves > 0 && Module.siteworkSettled(),
                               null, { timeout: LONG });
    // A won level asks the browser to keep the progress through storage pressure.
    await page.waitForFunction(() => 'siteworkPersisted' in Module, null, { timeout: 10_000 });

    // A later visit, still offline: no autoplay, the progress read back from IndexedDB.
    await startGame(page, base);
    await tap(page, touch, 'Play');
    await tap(page, touch, 'Forklift');
    await waitForShown(page, 'LevelF1');
    if (await centreOf(page, 'LockF1')) throw new Error('level 2 is still locked after a reload');
    if (!(await centreOf(page, 'LockF2'))) throw new Error('level 3 opened without being won');
    await shot(page, 'menu-after-reload');
    await tap(page, touch, 'LevelF1');
    await waitFor(page, 'the garage for level 2', (s) => s.scene === 'GarageForklift');
    await tap(page, touch, 'Select');
    await waitFor(page, 'level 2', (s) => s.scene === 'gameplayForklift');
    await tap(page, touch, 'instructionok');
    await waitForShown(page, 'pausebtn');

    // Hidden, the game stands still and is silent; back, the level is paused.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible',
                                                          configurable: true });
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const audioState = () => page.evaluate(() => Module.SDL2.audioContext.state);
    await setHidden(true);
    await page.waitForTimeout(300);
    const hiddenAt = (await state(page)).frames;
    await page.waitForTimeout(1000);
    if ((await state(page)).frames !== hiddenAt) throw new Error('the game runs while hidden');
    if ((await audioState()) !== 'suspended') throw new Error('the sound plays on while hidden');
    await setHidden(false);
    await waitForShown(page, 'pausepanel', 10_000);
    if ((await audioState()) !== 'running') throw new Error('no sound after coming back');
    await shot(page, 'paused-on-return');
    await tap(page, touch, 'resume');
    await waitForShown(page, 'pausebtn');

    // Held upright, the cover asks to turn the phone, and the game stands still behind it.
    await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
    if (!(await page.locator('#turn').isVisible())) throw new Error('no hint to turn the phone');
    await page.waitForTimeout(300);
    const uprightAt = (await state(page)).frames;
    await page.waitForTimeout(1000);
    if ((await state(page)).frames !== uprightAt) throw new Error('the game runs behind the cover');
    await page.setViewportSize(PHONE);
    if (await page.locator('#turn').isVisible()) throw new Error('the turn hint stays in landscape');
    await waitForShown(page, 'pausepanel', 10_000);
    await context.close();

    // --- Storage full: the notice, and the save once there is room -------------------------
    const full = await phone(browser, errors, { deviceScaleFactor: 2 });
    await startGame(full.page, base);
    await full.page.waitForFunction(() => Module.siteworkSettled(), null, { timeout: LONG });
    const cdp = full.touch;
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    await tap(full.page, full.touch, 'Settings');
    await tap(full.page, full.touch, 'MoreOptions');
    await tap(full.page, full.touch, 'SizeLarge');
    await full.page.waitForFunction(() => Module.siteworkHostCopy() === 1, null, { timeout: 30_000 });
    await waitForNotice(full.page, 'Progress could not be saved');
    await shot(full.page, 'notice-storage-full');
    const savesWhenFull = await full.page.evaluate(() => Module.siteworkSaves);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    // The retries wait 1, 2, 4 ... s: the next one finds the room.
    await full.page.waitForFunction((n) => Module.siteworkSaves > n && Module.siteworkSettled(),
                                    savesWhenFull, { timeout: 60_000 });
    await full.page.waitForTimeout(300);
    if (await notice(full.page)) throw new Error('the notice stays after a save worked');
    await startGame(full.page, base);
    await tap(full.page, full.touch, 'Settings');
    await tap(full.page, full.touch, 'MoreOptions');
    await waitForShown(full.page, 'SizeValue');
    // The save made once there was room landed.
    if ((await textOf(full.page, 'SizeValue')) !== 'Large')
      throw new Error('the control size chosen while storage was full is lost');
    await tap(full.page, full.touch, 'OptionsBack');
    await tap(full.page, full.touch, 'SettingsBack');

    // The frame interval at a pixel ratio of 2, in the level.
    await tap(full.page, full.touch, 'Play');
    await tap(full.page, full.touch, 'Forklift');
    await tap(full.page, full.touch, 'LevelF0');
    await waitFor(full.page, 'the garage', (s) => s.scene === 'GarageForklift');
    await tap(full.page, full.touch, 'Select');
    await waitFor(full.page, 'the level', (s) => s.scene === 'gameplayForklift');
    await waitFor(full.page, 'the advert to close', (s) => !s.advert);
    await tap(full.page, full.touch, 'instructionok');
    await full.page.waitForTimeout(4000);
    results.level_ratio_2 = await measure(full.page, 'gameplayForklift', 3000);

    // --- A second tab: it says so and never saves ------------------------------------------
    const second = await full.context.newPage();
    watch(second, errors);
    const secondTouch = await full.context.newCDPSession(second);
    await startGame(second, base);
    if ((await second.evaluate(() => Module.siteworkHostCopy())) !== 3)
      throw new Error('the second tab does not know that the game is open in another');
    await waitForNotice(second, 'The game is open in another tab: progress here is not saved');
    await shot(second, 'notice-second-tab');
    await tap(second, secondTouch, 'Settings');
    await tap(second, secondTouch, 'MoreOptions');
    await tap(second, secondTouch, 'SizeSmall');
    await second.waitForTimeout(1500);
    if ((await second.evaluate(() => Module.siteworkSaves)) !== 0)
      throw new Error('the second tab saved');
    await full.context.close();

    // --- Storage blocked: said once; upright, "Tap to start" starts behind the cover -------
    const blocked = await phone(browser, errors, {
      deviceScaleFactor: 2, viewport: { width: PHONE.height, height: PHONE.width },
    });
    await blocked.page.addInitScript(() => {
      IDBFactory.prototype.open = function () {
        throw new DOMException('The user denied permission to access the database.',
                               'SecurityError');
      };
    });
    await startGame(blocked.page, base, { menu: false });
    if (!(await blocked.page.locator('#turn').isVisible()))
      throw new Error('upright, the game starts without the cover');
    await blocked.page.waitForTimeout(1000);
    if ((await state(blocked.page)).scene === 'mainmenu')
      throw new Error('the game went on behind the cover');
    await blocked.page.setViewportSize(PHONE);
    await waitFor(blocked.page, 'the main menu', (s) => s.scene === 'mainmenu');
    await waitForNotice(blocked.page, 'Progress will not be kept in this browser');
    if ((await blocked.page.evaluate(() => Module.siteworkHostCopy())) !== 2)
      throw new Error('blocked storage is not known as such');
    await shot(blocked.page, 'notice-storage-blocked');
    await blocked.context.close();

    // --- A dig level: the excavator's two loads, on a progress that has the mode open -------
    // The page is given a saved progress of a player who has opened the excavator's levels, as
    // the game itself would have written it; the game's own unlocking is not touched.
    // It is written while the page waits for its first tap, before the game has started.
    const dig = await phone(browser, errors);
    await dig.page.goto(base);
    await dig.page.locator('#play').waitFor({ state: 'visible', timeout: LONG });
    await dig.page.evaluate(async (values) => {
      const text = JSON.stringify({ version: 1, values }, null, 2) + '\n';
      const db = await new Promise((ok, fail) => {
        const req = indexedDB.open('/prefs', 21);
        req.onupgradeneeded = () => {
          const store = req.result.createObjectStore('FILE_DATA');
          store.createIndex('timestamp', 'timestamp', { unique: false });
        };
        req.onsuccess = () => ok(req.result);
        req.onerror = () => fail(req.error);
      });
      await new Promise((ok, fail) => {
        const tx = db.transaction(['FILE_DATA'], 'readwrite');
        tx.objectStore('FILE_DATA').put(
          { timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(text) },
          '/prefs/prefs.json');
        tx.oncomplete = ok;
        tx.onerror = () => fail(tx.error);
      });
      db.close();
    }, { loadermode: { int: 1 }, excvatormode: { int: 1 }, lock1E: { int: 1 },
         lock2E: { int: 1 }, coins: { int: 0 } });
    await startGame(dig.page, `${base}?autoplay=excavator_level2`);
    await tap(dig.page, dig.touch, 'Play');
    await tap(dig.page, dig.touch, 'Excavator');
    await waitForShown(dig.page, 'LevelE2');
    await tap(dig.page, dig.touch, 'LevelE2');
    await waitFor(dig.page, 'the garage', (s) => s.scene === 'GarageExcvator');
    await tap(dig.page, dig.touch, 'Select');
    await waitFor(dig.page, 'the dig level', (s) => s.scene === 'gameplayExcvator');
    await waitFor(dig.page, 'the dig to start', (s) => s.autoplay === 'playing');
    // The tool buttons go while each load is dumped: after the second goes, the last picture
    // before the level's reward covers the view shows both loads dug and poured (a hollow in
    // the pile, a heap in the truck's bed).
    const hidden = async (name) => {
      while (await centreOf(dig.page, name)) await dig.page.waitForTimeout(100);
    };
    for (let load = 0; load < 2; load++) {
      await waitForShown(dig.page, 'ExcavatorButtons');
      await hidden('ExcavatorButtons');
    }
    // A picture counts only if the reward was still not up once it was taken.
    let last = null;
    for (;;) {
      const picture = await dig.page.screenshot();
      if (await centreOf(dig.page, 'CongratsPanel')) break;
      last = picture;
      await dig.page.waitForTimeout(250);
    }
    if (!last) throw new Error('the reward came before the second load was poured');
    await writeFile(path.join(outDir, 'dig-excavator-level2.png'), last);
    await shot(dig.page, 'dig-excavator-level2-won');
    await waitFor(dig.page, 'the dig to finish', (s) => s.autoplay === 'done');
    await dig.context.close();

    // With a mouse and no touch screen the game is not taken for a phone.
    const desktop = await browser.newContext({ viewport: { width: 960, height: 540 } });
    const desk = await desktop.newPage();
    desk.on('pageerror', (e) => errors.push(String(e)));
    await startGame(desk, base);
    if ((await state(desk)).mobile) throw new Error('a desktop browser is taken for a phone');
  } finally {
    await browser.close();
    server.close();
  }
  results.console_errors = errors;
  await writeFile(path.join(outDir, 'results.json'), JSON.stringify(results, null, 2));
  console.log(JSON.stringify(results, null, 2));
  if (errors.length) throw new Error(`the page logged errors:\n${errors.join('\n')}`);
  const fps = (r) => `${r.browser_frame_ms.median.toFixed(1)} ms (canvas ${r.canvas}, 3D at ` +
                     `${Math.round(r.view_scale * 100)}%)`;
  console.log(`web test: download ${(results.sizes.total.brotli / 1e6).toFixed(2)} MB with ` +
              `brotli; level frame interval, median: ${fps(results.level_ratio_3)} at a pixel ` +
              `ratio of 3, ${fps(results.level_ratio_2)} at 2`);
  console.log('web test: level won by touch offline, progress kept, notices shown');
}

main().catch((e) => {
  console.error(`web test: FAILED: ${e.message}`);
  process.exit(1);
});

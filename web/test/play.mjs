// Plays the browser build in headless Chromium at a phone's size with touch: reach the main
// menu, enter forklift level 1 by tapping, let the level's own solution play it to the
// level-complete panel, reload the page and find level 2 open. Leaves screenshots and the
// measurements in the output folder.
//
//   node play.mjs WEB_BUILD_DIR OUT_DIR
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile, writeFile, mkdir, stat } from 'node:fs/promises';
import { gzipSync, brotliCompressSync } from 'node:zlib';
import path from 'node:path';

const [webDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!webDir || !outDir) {
  console.error('usage: node play.mjs WEB_BUILD_DIR OUT_DIR');
  process.exit(2);
}
const chromiumPath = process.env.SITEWORK_CHROMIUM || '/usr/bin/chromium';
// Generous for a slow CI machine with software WebGL; a real break fails long before.
const LONG = 300_000;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// A static server for the build folder, on the loopback interface only.
function serve(dir) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(name === '/' ? '/index.html' : name));
    if (req.method !== 'GET' || !file.startsWith(dir + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'content-type': types[path.extname(file)] || 'application/octet-stream',
        'cache-control': 'no-store',
      }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function downloadSizes(dir) {
  const sizes = {};
  for (const name of ['sitework.wasm', 'sitework.data', 'sitework.js', 'index.html']) {
    const body = await readFile(path.join(dir, name));
    sizes[name] = { raw: body.length, gzip: gzipSync(body, { level: 9 }).length,
                    brotli: brotliCompressSync(body).length };
  }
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
    game_ms: s.frame_ms[scene] || null,
    browser_frame_ms: { frames: intervals.length, mean, median: intervals[intervals.length >> 1],
                        p95: intervals[Math.floor(intervals.length * 0.95)] },
  };
}

async function startGame(page, url) {
  await page.goto(url);
  await page.locator('#play').waitFor({ state: 'visible', timeout: LONG });
  // A touch where there is a touch screen, else a click.
  if (await page.evaluate(() => navigator.maxTouchPoints > 0)) await page.tap('#play');
  else
    await page.click('#play');
  await waitFor(page, 'the main menu', (s) => s.scene === 'mainmenu');
}

async function main() {
  await mkdir(outDir, { recursive: true });
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // WebGL 2 on the CPU: no GPU on a CI machine.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
  const errors = [];
  const results = { sizes: await downloadSizes(webDir) };
  try {
    // A phone held sideways.
    const context = await browser.newContext({
      viewport: { width: 740, height: 360 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
      if (process.env.SITEWORK_WEB_VERBOSE) console.log(`page: ${m.text()}`);
    });
    page.on('pageerror', (e) => errors.push(String(e)));
    const touch = await context.newCDPSession(page);

    await startGame(page, `${base}?autoplay=forklift_level0`);
    // Sound starts with the tap: SDL's browser audio has its context, and it plays.
    results.audio = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext
      ? Module.SDL2.audioContext.state : 'none');
    if (results.audio !== 'running') throw new Error(`audio after the tap: ${results.audio}`);
    if (!(await page.evaluate(() => Module.canvas.width > 740)))
      throw new Error('the canvas does not use the device pixel ratio');
    // On a touch screen the game shows its on-screen driving controls.
    if (!(await state(page)).mobile) throw new Error('a touch screen is not taken for a phone');
    // A new player: the second level is still locked.
    await tap(page, touch, 'Play');
    await tap(page, touch, 'Forklift');
    await waitForShown(page, 'LockF1');
    await page.screenshot({ path: path.join(outDir, 'menu.png') });
    results.menu = await measure(page, 'mainmenu', 3000);

    await tap(page, touch, 'LevelF0');
    await waitFor(page, 'the garage', (s) => s.scene === 'GarageForklift');
    await tap(page, touch, 'Select');
    await waitFor(page, 'the level', (s) => s.scene === 'gameplayForklift');
    await waitFor(page, 'the solution to start', (s) => s.autoplay === 'playing');
    // The level opens with an advert; measure the level itself, being played.
    await waitFor(page, 'the advert to close', (s) => !s.advert);
    await page.screenshot({ path: path.join(outDir, 'level.png') });
    results.level = await measure(page, 'gameplayForklift', 3000);
    await waitForShown(page, 'completepanel');
    await page.screenshot({ path: path.join(outDir, 'complete.png') });
    await waitFor(page, 'the solution to finish', (s) => s.autoplay === 'done');
    // Leave only once IndexedDB has the progress.
    await page.waitForFunction(() => Module.siteworkSaves > 0 && Module.siteworkSettled(),
                               null, { timeout: LONG });

    // A later visit: no autoplay, the progress read back from IndexedDB.
    await startGame(page, base);
    await tap(page, touch, 'Play');
    await tap(page, touch, 'Forklift');
    await waitForShown(page, 'LevelF1');
    if (await centreOf(page, 'LockF1')) throw new Error('level 2 is still locked after a reload');
    if (!(await centreOf(page, 'LockF2'))) throw new Error('level 3 opened without being won');
    await page.screenshot({ path: path.join(outDir, 'menu-after-reload.png') });
    await tap(page, touch, 'LevelF1');
    await waitFor(page, 'the garage for level 2', (s) => s.scene === 'GarageForklift');

    // Held upright, the page asks for the phone to be turned.
    await page.setViewportSize({ width: 360, height: 740 });
    if (!(await page.locator('#turn').isVisible())) throw new Error('no hint to turn the phone');
    await page.setViewportSize({ width: 740, height: 360 });
    if (await page.locator('#turn').isVisible()) throw new Error('the turn hint stays in landscape');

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
  console.log('web test: level won by touch, progress kept over a reload');
}

main().catch((e) => {
  console.error(`web test: FAILED: ${e.message}`);
  process.exit(1);
});

// What the page's tests and figures share: a static server of the installed
// page on 127.0.0.1, Debian's chromium driven by playwright-core, and a page
// whose console errors and failed requests are kept.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../..');
// The folder `cmake --install build-web --prefix build-web/site` made.
export const site = process.env.KIEMURA_SITE || path.join(repo, 'build-web/site');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
};

export function serve(root = site) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    const target = url.pathname.endsWith('/') ? path.join(file, 'index.html') : file;
    requests.push(url.pathname);
    fs.readFile(target, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(target)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, requests, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

export async function launch() {
  // No connections of chromium's own: the page's requests are the only ones.
  const args = ['--disable-gpu', '--mute-audio', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic'];
  // Chromium's sandbox cannot start as root; an ordinary user keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

// The server and the browser of a test file: started before its tests,
// closed after them.
export function serveAndLaunch() {
  const shared = {};
  before(async () => {
    shared.server = await serve();
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

// A page that keeps what went wrong: console errors, page errors, failed
// or refused requests.
export async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`request ${r.status()}: ${r.url()}`); });
  await page.goto(url);
  await waitForGame(page);
  return { page, problems };
}

export async function waitForGame(page) {
  await page.waitForFunction(() => window.kiemura && window.kiemura.running() && performance.getEntriesByName('kiemura-first-frame').length > 0);
}

// The canvas at 1 x as RGB bytes.
export async function canvasRgb(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < pixels.length; i += 4) s += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    return btoa(s);
  });
  return Buffer.from(data, 'base64');
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ------------------------------------------------------------ the native game

import { execFileSync } from 'node:child_process';
import os from 'node:os';
import zlib from 'node:zlib';

export const nativeGame = process.env.KIEMURA_NATIVE || path.join(repo, 'build/kiemurakilpa');
export const haveNativeGame = fs.existsSync(nativeGame);

// An 8-bit indexed PNG (the game's shots) as RGB bytes.
export function pngRgb(file) {
  const png = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, palette = null;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 3) throw new Error('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = data;
    else if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(width * height);
  const stride = width + 1;
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * stride];
    for (let x = 0; x < width; ++x) {
      const v = raw[y * stride + 1 + x];
      const left = x > 0 ? rows[y * width + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? rows[(y - 1) * width + x - 1] : 0;
      let p = 0;
      if (filter === 1) p = left;
      else if (filter === 2) p = up;
      else if (filter === 3) p = (left + up) >> 1;
      else if (filter === 4) {
        const e = left + up - upLeft, a = Math.abs(e - left), b = Math.abs(e - up), c = Math.abs(e - upLeft);
        p = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      rows[y * width + x] = (v + p) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return { width, height, rgb, palette };
}

// The screen the native game shows at `time` of a replay: the replay is
// played headless with one shot added at that time.
export function nativeScreenAt(replay, time) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiemura-web-'));
  try {
    const lines = replay.toString('latin1').split('\n');
    const events = lines.findIndex((l) => l.startsWith('file ') || l === 'end');
    let clock = 0;
    for (const l of lines.slice(0, events)) if (l.startsWith('wait ')) clock += Number(l.slice(5));
    if (time <= clock) throw new Error(`the replay goes to ${clock} ms, past ${time}`);
    lines.splice(events, 0, `wait ${time - clock}`, 'shot native.png');
    fs.writeFileSync(path.join(dir, 'replay.txt'), Buffer.from(lines.join('\n'), 'latin1'));
    try {
      execFileSync(nativeGame, ['--headless', '--replay', 'replay.txt'], { cwd: dir, stdio: 'pipe' });
    } catch (e) {
      if (e.status !== 3) throw e;  // 3: the replay has ended
    }
    return pngRgb(path.join(dir, 'native.png'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The running game's replay as it stands, and its clock, taken together
// while the game waits.
export async function replayNow(page) {
  const { bytes, clock } = await page.evaluate(() => {
    const names = kiemura.replays();
    return { bytes: kiemura.replayBytes(names[names.length - 1]), clock: kiemura.clock() };
  });
  return { replay: Buffer.from(bytes), clock };
}

// Keys pressed on the canvas, one at a time.
export async function press(page, ...keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await sleep(30);
  }
}

// Headless chromium keeps every page focused; the page is told otherwise.
export async function setFocus(page, focused) {
  await page.evaluate((focused) => {
    Object.defineProperty(document, 'hasFocus', { value: () => focused, configurable: true });
    window.dispatchEvent(new Event(focused ? 'focus' : 'blur'));
  }, focused);
}

// Lines joined with CR LF, each ended: the game's text files.
export const crlf = (...lines) => lines.map((l) => l + '\r\n').join('');

// setup.cfg: game mode, speed, level set and growth, the rest as the defaults.
export function setupCfg(gameMode, speed, levelSet, growth = 20) {
  return crlf(String(gameMode), String(growth), String(speed),
    '15', '15', '40', '5', '20', '25', '63', '0', '63', '0', '63', '0', '63', '0', '0',
    '4', '6', '8', '5', '\x86', '\x84', 'd', 'g', 'r', 'f', 'q', 'a', 'k', '\x94', 'o', 'l', 'u', 'j',
    String(levelSet));
}

// pisteet.dat: ten names and scores, then the byte sum of those lines.
export function highScoreFile(entries) {
  const body = crlf(...entries.flatMap(([name, score]) => [name, String(score)]));
  const sum = Array.from(Buffer.from(body, 'latin1')).reduce((a, b) => a + b, 0);
  return body + String(sum);
}

// A level file: every cell a wall of colour 100 but the given empty ones,
// then the three worms' starts.
export function levelFile(emptyCells, starts) {
  const empty = new Set(emptyCells.map(([c, r, z]) => `${c},${r},${z}`));
  let text = '', run = 0;
  const endRun = () => {
    if (run > 0) text += (run > 1 ? 300 + run : 0) + '\r\n';
    run = 0;
  };
  for (let z = 0; z < 5; ++z)
    for (let r = 1; r <= 16; ++r)
      for (let c = 1; c <= 69; ++c) {
        if (empty.has(`${c},${r},${z}`)) { ++run; continue; }
        endRun();
        text += '100\r\n';
      }
  endRun();
  for (const s of starts) text += s.map((v) => v + '\r\n').join('');
  return text;
}

export const bytesOf = (latin1) => Array.from(Buffer.from(latin1, 'latin1'));

// Side-view pixel in the middle of cell (c, r) of layer z.
export const cellX = (c, r) => 10 * c - 6 * r + 98;
export const cellY = (r, z) => 110 * z + 6 * r + 8;

// Waits until the game sleeps until a key.
export async function untilWaitingForKey(page) {
  await page.waitForFunction(() => kiemura.waitingForKey(), null, { timeout: 20000 });
}

// Keys for a menu, then a wait until the game has taken them and waits for
// the next: a key pressing on before the menu is drawn would be taken by it
// all the same, but a fixed pause would fail on a loaded machine.
export async function answer(page, ...keys) {
  await press(page, ...keys);
  await untilWaitingForKey(page);
}

// A ring of empty cells in layer 0, everything else wall: the food can only
// come onto the ring, which the worm goes round once, steered at each corner,
// so it eats on its way. At the end of the lap it runs into the wall.
const ring = [];
for (let c = 10; c <= 20; ++c) ring.push([c, 8, 0], [c, 12, 0]);
for (let r = 9; r <= 11; ++r) ring.push([10, r, 0], [20, r, 0]);
export const RingLevel = levelFile(ring, [[10, 8, 0, 1, 0], [5, 2, 4, 1, 0], [5, 4, 4, 1, 0]]);
// The score's eight digits in the status bar.
export const ScoreBox = { x: 100, y: 572, width: 64, height: 10 };

export async function region(page, { x, y, width, height }) {
  return page.evaluate(([x, y, w, h]) => Array.from(document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data), [x, y, width, height]);
}


// One lap of the ring: at each corner the worm's key for the new direction
// (down, left, up) once its head is there. Back at the start it goes
// straight on into the wall.
export async function steerRoundTheRing(page, worm) {
  for (const [c, r, key] of [[20, 8, '5'], [20, 12, '4'], [10, 12, '8']]) {
    await page.waitForFunction(([x, y, w]) => {
      const d = document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data;
      return d[0] === w[0] && d[1] === w[1] && d[2] === w[2];
    }, [cellX(c, r), cellY(r, 0), worm], { polling: 'raf', timeout: 15000 });
    await page.keyboard.press(key);
  }
}

// A file dropped on the page as a browser drops one.
export async function dropFile(page, name, bytes) {
  await page.evaluate(([name, bytes]) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(bytes)], name));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [name, Array.from(bytes)]);
}

// Files put into the page's storage by a visit of their own, which then goes
// without writing its settings, as if they had been there all along.
export async function putGameFiles(context, url, files) {
  const { page } = await openPage(context, url);
  const stored = await page.evaluate(() => kiemura.stored());
  await page.evaluate((files) => {
    kiemura.detach();
    for (const [name, bytes] of files) kiemura.putGameFile(name, bytes);
  }, Object.entries(files).map(([name, text]) => [name, bytesOf(text)]));
  await page.waitForFunction((n) => kiemura.stored() > n, stored);
  await page.close();
}

// Text typed as a Finnish keyboard types it: each character a key of its own.
export async function typeText(page, text) {
  for (const key of text) {
    await page.evaluate((key) => {
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      canvas.dispatchEvent(new KeyboardEvent('keyup', { key, bubbles: true }));
    }, key);
    await sleep(40);
  }
}

// The intro cut short and waited out: the main menu waits for a key.
export async function toMainMenu(page) {
  await page.focus('#screen');
  await press(page, 'Space');
  await sleep(6300);
  await untilWaitingForKey(page);
}

export const latin1 = (bytes) => (bytes ? Buffer.from(bytes).toString('latin1') : null);

// The canvas as a picture in $KIEMURA_SHOTS, when set: for looking at a run.
export async function shot(page, name) {
  if (process.env.KIEMURA_SHOTS) await page.locator('#screen').screenshot({ path: path.join(process.env.KIEMURA_SHOTS, name + '.png') });
}

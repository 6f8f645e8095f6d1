// The game played in the page: the intro to the main menu, a one-player
// game steered and eating, and every picture the same as the native game's
// at the same game time, through the replay the page recorded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  serve, launch, openPage, canvasRgb, sleep, press, replayNow, nativeScreenAt, haveNativeGame,
  setupCfg, levelFile, bytesOf,
} from './harness.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Side-view pixel in the middle of cell (c, r) of layer z.
const cellX = (c, r) => 10 * c - 6 * r + 98;
const cellY = (r, z) => 110 * z + 6 * r + 8;

// Waits until the game's clock has stood still for a while: it waits for a key.
async function untilWaitingForKey(page) {
  let last = -1, since = Date.now();
  for (;;) {
    const now = await page.evaluate(() => kiemura.clock());
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since > 700) return;
    await sleep(50);
  }
}

// The canvas must equal the native game's screen at the same game time;
// the native screen is returned.
async function expectSameAsNative(page, what) {
  const { replay, clock } = await replayNow(page);
  const canvas = await canvasRgb(page);
  const native = nativeScreenAt(replay, clock + 1);
  let differing = 0;
  for (let i = 0; i < canvas.length; i += 3)
    if (canvas[i] !== native.rgb[i] || canvas[i + 1] !== native.rgb[i + 1] || canvas[i + 2] !== native.rgb[i + 2]) ++differing;
  assert.equal(differing, 0, `${what}: pixels that differ from the native screen at ${clock + 1} ms`);
  return native;
}

// A ring of empty cells in layer 0, everything else wall: the food can only
// come onto the ring, which the worm goes round once, steered at each corner,
// so it eats on its way. At the end of the lap it runs into the wall.
const ring = [];
for (let c = 10; c <= 20; ++c) ring.push([c, 8, 0], [c, 12, 0]);
for (let r = 9; r <= 11; ++r) ring.push([10, r, 0], [20, r, 0]);
const RingLevel = levelFile(ring, [[10, 8, 0, 1, 0], [5, 2, 4, 1, 0], [5, 4, 4, 1, 0]]);
// The score's eight digits in the status bar.
const ScoreBox = { x: 100, y: 572, width: 64, height: 10 };

async function region(page, { x, y, width, height }) {
  return page.evaluate(([x, y, w, h]) => Array.from(document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data), [x, y, width, height]);
}

test('intro to the main menu, then a game steered round and eating, drawn as the native game draws it', { timeout: 90000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to compare with' }, async (t) => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const first = await openPage(context, server.url);
  const stored = await first.page.evaluate(() => kiemura.stored());
  await first.page.evaluate(([setup, level]) => {
    kiemura.detach();
    kiemura.putGameFile('setup.cfg', setup);
    kiemura.putGameFile('taso1o.dat', level);
  }, [bytesOf(setupCfg(1, 20, 6).replace(/^20\r\n/m, '2\r\n')), bytesOf(RingLevel)]);
  await first.page.waitForFunction((n) => kiemura.stored() > n, stored);
  await first.page.close();

  const { page, problems } = await openPage(context, server.url);
  await page.focus('#screen');
  await press(page, 'Space');  // cuts the intro short; its last picture is held
  await sleep(6500);
  await untilWaitingForKey(page);
  const menu = await expectSameAsNative(page, 'the main menu');
  const worm = Array.from(menu.palette.subarray(3, 6));  // palette index 1

  await press(page, 'Enter');  // ALOITA PELI: one player on the own levels
  await page.waitForFunction(() => kiemura.clock() > 0);
  await sleep(100);
  const scoreAtStart = await region(page, ScoreBox);
  // At each corner the worm's key for the new direction: down, left, up.
  for (const [c, r, key] of [[20, 8, '5'], [20, 12, '4'], [10, 12, '8']]) {
    await page.waitForFunction(([x, y, w]) => {
      const d = document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data;
      return d[0] === w[0] && d[1] === w[1] && d[2] === w[2];
    }, [cellX(c, r), cellY(r, 0), worm], { polling: 'raf', timeout: 15000 });
    await page.keyboard.press(key);
  }
  // Back at the start it goes straight on into the wall: the attempt's box
  // waits for a key.
  await untilWaitingForKey(page);
  if (process.env.KIEMURA_SHOTS) await page.locator('#screen').screenshot({ path: process.env.KIEMURA_SHOTS + '/attempt-end.png' });
  const replay = (await replayNow(page)).replay.toString('latin1');
  assert.match(replay, /^key 5\n(.*\n)*key 4\n(.*\n)*key 8$/m, 'the steering keys are in the replay');
  assert.notDeepEqual(await region(page, ScoreBox), scoreAtStart, 'the score has grown');
  await expectSameAsNative(page, 'the end of the attempt');
  assert.deepEqual(problems, []);
});

// The game played in the page: the intro to the main menu, a one-player
// game steered and eating, and every picture the same as the native game's
// at the same game time, through the replay the page recorded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  serve, launch, openPage, canvasRgb, sleep, press, replayNow, nativeScreenAt, haveNativeGame,
  setupCfg, untilWaitingForKey, RingLevel, ScoreBox, steerRoundTheRing, region, putGameFiles, toMainMenu,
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

test('intro to the main menu, then a game steered round and eating, drawn as the native game draws it', { timeout: 90000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to compare with' }, async (t) => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  // Growth 2: the worm stays short on its lap.
  await putGameFiles(context, server.url, { 'setup.cfg': setupCfg(1, 20, 6, 2), 'taso1o.dat': RingLevel });

  const { page, problems } = await openPage(context, server.url);
  await toMainMenu(page);
  const menu = await expectSameAsNative(page, 'the main menu');
  const worm = Array.from(menu.palette.subarray(3, 6));  // palette index 1

  await press(page, 'Enter');  // ALOITA PELI: one player on the own levels
  await page.waitForFunction(() => kiemura.clock() > 0);
  await sleep(100);
  const scoreAtStart = await region(page, ScoreBox);
  await steerRoundTheRing(page, worm);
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

// The game played in the page: the intro to the main menu, a one-player
// game steered and eating, and every picture the same as the native game's
// at the same game time, through the replay the page recorded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  serveAndLaunch, openPage, canvasRgb, sleep, press, replayNow, nativeScreenAt, haveNativeGame, nativeGame,
  setupCfg, untilWaitingForKey, RingLevel, ScoreBox, steerRoundTheRing, region, putGameFiles, toMainMenu,
  dropFile, pngRgb,
} from './harness.mjs';

const shared = serveAndLaunch();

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
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  // Growth 2: the worm stays short on its lap.
  await putGameFiles(context, shared.server.url, { 'setup.cfg': setupCfg(1, 20, 6, 2), 'taso1o.dat': RingLevel });

  const { page, problems } = await openPage(context, shared.server.url);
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

test('a replay recorded by the native game, dropped on the page, plays to the same last picture', { timeout: 90000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to record with' }, async (t) => {
  // A headless game on the ring, recorded: the worm goes straight on into
  // the wall, and the attempt's box waits for a key when the script ends.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiemura-native-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.mkdirSync(path.join(dir, 'game'));
  fs.writeFileSync(path.join(dir, 'game/setup.cfg'), Buffer.from(setupCfg(1, 20, 6, 2), 'latin1'));
  fs.writeFileSync(path.join(dir, 'game/taso1o.dat'), RingLevel);
  fs.writeFileSync(path.join(dir, 'keys.txt'), 'wait 100\nkey Space\nwait 7000\nkey Enter\nwait 6000\nshot last.png\n');
  try {
    execFileSync(nativeGame, ['--dir', 'game', '--script', 'keys.txt', '--record', 'native.txt'], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    if (e.status !== 3) throw e;  // 3: the script has ended
  }
  const last = pngRgb(path.join(dir, 'last.png'));

  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  // Dropped during the intro of the page's own run, which the replay
  // replaces: that run must not go on to draw its main menu over the replay.
  await dropFile(page, 'native.txt', fs.readFileSync(path.join(dir, 'native.txt')));
  const dropped = Date.now();
  await page.waitForFunction(() => document.title.startsWith('Kiemurakilpa: uusinta'));
  await page.focus('#screen');
  await press(page, '+', '+', '+');  // eight times as fast
  await page.waitForFunction(() => kiemura.waitingForKey(), null, { timeout: 30000 });
  await sleep(Math.max(0, 8000 - (Date.now() - dropped)));  // past the end of the replaced intro
  assert.ok((await canvasRgb(page)).equals(last.rgb), 'the picture the native game ended on');
  assert.deepEqual(problems, []);
});

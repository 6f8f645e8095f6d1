// The page around the game: losing the focus pauses play with the window's
// pause box; the game's keys never reach the browser's own shortcuts; the
// screen downloads as the game's PNG; a dropped replay is watched; and the
// page asks for nothing but its own files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  serveAndLaunch, openPage, sleep, press, setFocus, toMainMenu, untilWaitingForKey, canvasRgb, pngRgb, dropFile,
} from './harness.mjs';

const shared = serveAndLaunch();

async function newPage(t) {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 }, acceptDownloads: true });
  t.after(() => context.close());
  const opened = await openPage(context, shared.server.url);
  const foreign = [];
  opened.page.on('request', (r) => { if (!r.url().startsWith(shared.server.url) && !r.url().startsWith('data:') && !r.url().startsWith('blob:')) foreign.push(r.url()); });
  return { ...opened, foreign };
}

async function startPlay(page) {
  await toMainMenu(page);
  await press(page, 'Enter');  // a game on the bundled levels
  await page.waitForFunction(() => kiemura.clock() > 0 && !kiemura.waitingForKey());
  await sleep(300);
}

test('losing the focus pauses play under the pause box; a key once it is back goes on', { timeout: 60000 }, async (t) => {
  const { page, problems, foreign } = await newPage(t);
  await startPlay(page);
  await setFocus(page, false);
  await page.waitForFunction(() => kiemura.paused());
  const clock = await page.evaluate(() => kiemura.clock());
  await sleep(600);
  assert.equal(await page.evaluate(() => kiemura.clock()), clock, 'the game stands still');
  // The box's paper inside its bevel, in the middle of the screen between
  // its lines of keys: the bevel's fill, palette entry 26 of the game's colours.
  const paper = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(333, 281, 1, 1).data.slice(0, 3)));
  assert.deepEqual(paper, [202, 210, 210]);
  await setFocus(page, true);
  await sleep(300);
  assert.ok(await page.evaluate(() => kiemura.paused()), 'still paused until a key');
  await press(page, 'Shift');
  await page.waitForFunction(() => !kiemura.paused());
  await page.waitForFunction((c) => kiemura.clock() > c, clock);
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
});

test('F5, the arrows, Space, Backspace and Tab are the game\'s; F12 is left to the browser', { timeout: 60000 }, async (t) => {
  const { page, problems, foreign } = await newPage(t);
  await page.evaluate(() => {
    window.seen = {};
    window.reloadMarker = true;
    window.addEventListener('keydown', (e) => { window.seen[e.key] = e.defaultPrevented; });
  });
  await page.focus('#screen');
  for (const key of ['F5', 'ArrowDown', 'ArrowUp', 'PageDown', 'Space', 'Backspace', 'Tab', 'F1', 'F12']) {
    await page.keyboard.press(key);
    await sleep(50);
  }
  const seen = await page.evaluate(() => window.seen);
  for (const key of ['F5', 'ArrowDown', 'ArrowUp', 'PageDown', ' ', 'Backspace', 'Tab', 'F1'])
    assert.equal(seen[key], true, `${key} is kept from the browser`);
  assert.equal(seen.F12, false);
  assert.equal(await page.evaluate(() => window.reloadMarker), true, 'not reloaded');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the focus stays on the game');
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
});

test('the screen downloads as a PNG of the game\'s picture; a dropped replay is watched, Esc ends it', { timeout: 90000 }, async (t) => {
  const { page, problems, foreign } = await newPage(t);
  await page.focus('#screen');
  await press(page, 'Space');
  await sleep(1000);
  const held = await canvasRgb(page);  // the intro's last picture, held
  await sleep(5500);
  await untilWaitingForKey(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shot')]);
  assert.match(download.suggestedFilename(), /^kiemurakilpa-0001\.png$/);
  const png = pngRgb(await download.path());
  assert.ok(png.rgb.equals(await canvasRgb(page)), 'the PNG is the canvas');

  // The replay of this visit so far, offered under the screen: the download
  // is the recording as it stands. Dropped on the page, it plays the intro
  // again, to the end of its hold, where the replay's time ends and its last
  // picture stays until Esc.
  await page.waitForSelector('#replays a.replay');
  const [offered] = await Promise.all([page.waitForEvent('download'), page.click('#replays a.replay')]);
  assert.match(offered.suggestedFilename(), /^kiemurakilpa-\d{8}-\d{6}\.txt$/);
  const replay = fs.readFileSync(await offered.path());
  assert.match(replay.toString('latin1'), /^# Kiemurakilpa replay/);
  assert.match(replay.toString('latin1'), /^key Space$/m, 'the key that cut the intro short');
  await dropFile(page, 'katso.txt', replay);
  await page.waitForFunction(() => document.title.startsWith('Kiemurakilpa: uusinta'));
  await press(page, '+', '+', '+', '+');  // sixteen times as fast
  await page.waitForFunction(() => kiemura.waitingForKey(), null, { timeout: 30000 });
  assert.ok((await canvasRgb(page)).equals(held), 'the replay ends on the picture it ended on');
  await press(page, 'Escape');
  await page.waitForFunction(() => document.title === 'Kiemurakilpa' && kiemura.running());
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
});

test('the canvas scales by the largest whole multiple that fits, centred; quitting shows the exit screen and the game starts again', { timeout: 60000 }, async (t) => {
  const { page, problems, foreign } = await newPage(t);
  const box = () => page.locator('#screen').boundingBox();
  // The stage is the window less the panel of keys and messages beside it.
  const side = (await page.locator('#side').boundingBox()).width;
  for (const [width, height, multiple] of [[1000, 720, 1], [1800, 1300, 2], [1795, 1300, 1], [2600, 1900, 3], [640, 480, 1]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w, 800 * multiple);
    const b = await box();
    assert.equal(b.height, 600 * multiple, `${width} x ${height}`);
    if (width - side >= 800 * multiple) assert.ok(Math.abs(b.x + b.width / 2 - (width - side) / 2) <= 1, `centred in ${width}`);
    if (height >= 600 * multiple) assert.ok(Math.abs(b.y + b.height / 2 - height / 2) <= 1, `centred in ${height}`);
  }
  await page.setViewportSize({ width: 1000, height: 720 });

  await toMainMenu(page);
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');  // POISTU
  await page.waitForFunction(() => !document.getElementById('again').hidden);
  assert.equal(await page.evaluate(() => kiemura.running()), false);
  // The text screen's 80 x 25 cells, centred: its first row is on the canvas
  // at y = 100, and something is written on it.
  const exit = await canvasRgb(page);
  const colours = new Set();
  for (let i = 0; i < exit.length; i += 3) colours.add(exit.readUIntBE(i, 3));
  assert.ok(colours.size >= 2, 'the exit screen has text');
  assert.ok(await page.evaluate(() => kiemura.gameFile('setup.cfg') !== null), 'the settings were written on quitting');
  await page.click('#again');
  await page.waitForFunction(() => kiemura.running() && document.getElementById('again').hidden);
  await toMainMenu(page);
  assert.notDeepEqual(await canvasRgb(page), exit);
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
});

test('a replay over 64 MiB is refused unread, as the desktop game refuses one, and the game goes on', { timeout: 60000 }, async (t) => {
  const { page, problems } = await newPage(t);
  // The page's own replay, whole, followed by blank lines past the limit.
  await page.evaluate(() => {
    const names = kiemura.replays();
    const replay = Uint8Array.from(kiemura.replayBytes(names[names.length - 1]));
    const data = new DataTransfer();
    data.items.add(new File([replay, new Uint8Array((64 << 20) + 1 - replay.length).fill(10)], 'iso.txt'));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('message').classList.contains('refused'));
  assert.equal(await page.locator('#message').textContent(), 'iso.txt: uusinta on yli 64 MiB, eikä sitä katsota.');
  await sleep(1000);
  assert.equal(await page.evaluate(() => document.title), 'Kiemurakilpa', 'not watched');
  await page.focus('#screen');
  const clock = await page.evaluate(() => kiemura.clock());
  await page.waitForFunction((c) => kiemura.running() && kiemura.clock() > c, clock);

  // A damaged replay is refused by the game, which says why on the page.
  await page.evaluate(() => document.getElementById('message').classList.remove('refused'));
  await dropFile(page, 'rikki.txt', Buffer.from('# Kiemurakilpa replay\nbogus\n'));
  await page.waitForFunction(() => document.getElementById('message').classList.contains('refused'));
  assert.equal(await page.locator('#message').textContent(), 'rikki.txt: the replay watch.txt is damaged: script line 2: unknown command "bogus"');
  await page.waitForFunction(() => kiemura.running() && document.title === 'Kiemurakilpa');
  assert.deepEqual(problems, []);
});

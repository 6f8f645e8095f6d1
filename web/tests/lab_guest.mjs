// The page as a guest in a lab's net game (tests/net/lab_games.sh, the page
// cases): run inside a namespace host, it serves the built page on that
// host's loopback, opens it in chromium joining HOST:PORT, steers with the
// page's own player-1 keys (8 6 5 4 in turn, one every EVERY ms, for PLAY
// ms from the game's start), waits for the game to end and writes the
// recording the page kept to OUT. What the game says (its figures too)
// goes to standard error.
//   node lab_guest.mjs HOST:PORT PLAY EVERY OUT [PAUSES]
// PAUSES, a comma-separated list of key@MS and focus@MS, pauses the game
// that many ms into the steering, by the Pause key or by the page losing
// its focus, for Hold ms: the page must show the pause box and who paused,
// its clock must stand still, and the page's own key (Pause again, or any
// key once the focus is back) must end it. Each pause is said on standard
// error as "page: pause by key: ..." and shot as pause-key.png (or
// pause-focus.png) beside OUT.
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, sleep, setFocus } from './harness.mjs';

const [where, play, every, out, pausesGiven = ''] = process.argv.slice(2);
if (!out) {
  console.error('usage: node lab_guest.mjs HOST:PORT PLAY EVERY OUT [key@MS,focus@MS...]');
  process.exit(2);
}
const pauses = pausesGiven.split(',').filter((p) => p).map((p) => {
  const [how, at] = p.split('@');
  if (!['key', 'focus'].includes(how) || !(Number(at) >= 0)) {
    console.error('lab_guest: not a pause: ' + p);
    process.exit(2);
  }
  return { how, at: Number(at) };
});
const Hold = 3000;

// One pause from the page, held and ended by the page; throws when the page
// does not hold or does not go on.
async function pauseFromPage(page, how) {
  if (how === 'key') await page.keyboard.press('Pause');
  else await setFocus(page, false);
  await page.waitForFunction(() => kiemura.paused() && /paused by guest \d/.test(document.title), null, { timeout: 10000, polling: 50 });
  const title = await page.evaluate(() => document.title);
  const clock = await page.evaluate(() => kiemura.clock());
  // The box's paper inside its bevel, as the window's pause box.
  const paper = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(333, 281, 1, 1).data.slice(0, 3)).join(','));
  await page.screenshot({ path: path.join(path.dirname(out), `pause-${how}.png`) });
  await sleep(Hold);
  if (how === 'focus') {
    await setFocus(page, true);
    await sleep(300);
    if (!(await page.evaluate(() => kiemura.paused()))) throw new Error('the focus back ended the pause without a key');
  }
  const held = await page.evaluate(() => kiemura.clock());
  if (held !== clock) throw new Error(`the clock moved in the pause, from ${clock} to ${held} ms`);
  if (paper !== '202,210,210') throw new Error('no pause box over the picture: ' + paper);
  // Pause again; after a lost focus any key, here one that types nothing.
  await page.keyboard.press(how === 'key' ? 'Pause' : 'Shift');
  await page.waitForFunction((c) => !kiemura.paused() && kiemura.clock() > c, clock, { timeout: 10000, polling: 50 });
  process.stderr.write(`page: pause by ${how}: "${title}", the clock held at ${clock} ms for ${Hold} ms\n`);
}
const server = await serve();
const browser = await launch();
let status = 1;
try {
  const page = await (await browser.newContext({ viewport: { width: 1000, height: 720 } })).newPage();
  page.on('console', (m) => { if (m.type() !== 'log') process.stderr.write(m.text() + '\n'); });
  page.on('pageerror', (e) => process.stderr.write('page error: ' + e.message + '\n'));
  await page.goto(server.url + '?join=' + encodeURIComponent(where));
  await page.waitForFunction(() => /input delay \d+ ms/.test(document.title), null, { timeout: 60000 });
  await page.focus('#screen');
  // As the desktop guests' scripts: the intro and the host's menu first.
  await sleep(7000);
  const keys = ['8', '6', '5', '4'];
  for (let t = 0, k = 0; t < Number(play) && (await page.evaluate(() => kiemura.running())); t += Number(every), ++k) {
    if (pauses.length && t >= pauses[0].at) await pauseFromPage(page, pauses.shift().how);
    await page.keyboard.press(keys[k % keys.length]);
    await sleep(Number(every));
  }
  if (pauses.length) throw new Error('the game ended before the pauses: ' + pauses.map((p) => p.how).join(', '));
  await page.waitForFunction(() => !kiemura.running(), null, { timeout: 120000, polling: 200 });
  const names = await page.evaluate(() => kiemura.replays());
  const bytes = await page.evaluate((name) => kiemura.replayBytes(name), names[names.length - 1]);
  fs.writeFileSync(out, Buffer.from(bytes));
  process.stderr.write('page: ' + (await page.textContent('#message')) + '\n');
  status = 0;
} catch (e) {
  process.stderr.write('page: ' + (e.stack || e) + '\n');
} finally {
  await browser.close();
  await server.close();
}
process.exit(status);

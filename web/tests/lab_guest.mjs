// The page as a guest in a lab's net game (tests/net/lab_games.sh, the page
// cases): run inside a namespace host, it serves the built page on that
// host's loopback, opens it in chromium joining HOST:PORT, steers with the
// page's own player-1 keys (8 6 5 4 in turn, one every EVERY ms, for PLAY
// ms from the game's start), waits for the game to end and writes the
// recording the page kept to OUT. What the game says (its figures too)
// goes to standard error.
//   node lab_guest.mjs HOST:PORT PLAY EVERY OUT
import fs from 'node:fs';
import { serve, launch, sleep } from './harness.mjs';

const [where, play, every, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node lab_guest.mjs HOST:PORT PLAY EVERY OUT');
  process.exit(2);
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
    await page.keyboard.press(keys[k % keys.length]);
    await sleep(Number(every));
  }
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

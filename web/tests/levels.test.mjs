// Own levels dropped on the page: a map built and checked by the level
// tool's own code becomes the next own level and plays; a map that fails is
// refused with the tool's own words, and nothing is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  serveAndLaunch, openPage, sleep, press, toMainMenu, untilWaitingForKey, replayNow, nativeScreenAt, canvasRgb,
  haveNativeGame, repo, dropFile,
} from './harness.mjs';

const shared = serveAndLaunch();

const message = (page) => page.locator('#message').textContent();

// The level tool of the native build, for its own words on a broken map.
const nativeTool = path.join(repo, 'build/kiemurakilpa-levels');

test('a dropped map becomes the next own level, and plays', { timeout: 90000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  const map = fs.readFileSync(path.join(repo, 'levels/maps/taso3b.map'));
  await dropFile(page, 'oma kenttä.map', map);
  await page.waitForFunction(() => document.getElementById('message').textContent.includes('taso1o.dat'));
  assert.match(await message(page), /taso1o\.dat/);
  assert.ok((await page.evaluate(() => kiemura.gameFiles())).includes('taso1o.dat'));
  // A level file comes after it, as it is: the one just made, dropped again.
  const level = await page.evaluate(() => kiemura.gameFile('taso1o.dat'));
  await dropFile(page, 'toinen.dat', level);
  await page.waitForFunction(() => kiemura.gameFiles().includes('taso2o.dat'));
  assert.deepEqual(await page.evaluate(() => kiemura.gameFile('taso2o.dat')), level);

  // TASOT to OMAT TASOT (five steps from A), then ALOITA PELI.
  await toMainMenu(page);
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight');
  await press(page, 'ArrowUp', 'ArrowUp', 'Enter');
  await page.waitForFunction(() => kiemura.clock() > 0 && !kiemura.waitingForKey());
  await press(page, 'Escape');  // the game ends at once: its field stays under the box
  await sleep(300);
  await untilWaitingForKey(page);
  const { replay, clock } = await replayNow(page);
  assert.match(replay.toString('latin1'), /^file game \d+ [0-9a-f]+ taso1o\.dat$/m, 'the own level was played');
  if (haveNativeGame) {
    const canvas = await canvasRgb(page);
    const native = nativeScreenAt(replay, clock + 1);
    assert.ok(canvas.equals(native.rgb), 'the field as the native game draws it');
  }
  assert.deepEqual(problems, []);
});

// Row 3 of layer 0 one cell short; a level file that is not one.
function brokenMap() {
  const good = fs.readFileSync(path.join(repo, 'levels/maps/taso1a.map'), 'utf8').split('\n');
  const firstRow = good.findIndex((l) => /^layer 0$/.test(l)) + 3;
  good[firstRow] = good[firstRow].slice(1);
  return Buffer.from(good.join('\n'));
}
const broken = [
  { name: 'rikki.map', bytes: brokenMap },
  { name: 'rikki.dat', bytes: () => Buffer.from('garbage\r\n') },
];

test('a broken map or level file is refused with the level tool\'s messages, and nothing is written', { timeout: 60000 }, async (t) => {
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  const files = await page.evaluate(() => kiemura.gameFiles());
  for (const { name, bytes } of broken) {
    await page.evaluate(() => document.getElementById('message').classList.remove('refused'));
    await dropFile(page, name, bytes());
    await page.waitForFunction(() => document.getElementById('message').classList.contains('refused'));
    const shown = await message(page);
    assert.match(shown, new RegExp('^' + name.replace('.', '\\.') + ': line \\d+'));
    if (fs.existsSync(nativeTool)) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiemura-map-'));
      t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
      fs.writeFileSync(path.join(dir, name), bytes());
      let said = '';
      try {
        execFileSync(nativeTool, ['build', name, '-o', '.'], { cwd: dir, stdio: 'pipe' });
      } catch (e) {
        said = e.stderr.toString();
      }
      assert.equal(shown, said.trimEnd(), `${name}: the words of the level tool`);
    }
  }
  assert.deepEqual(await page.evaluate(() => kiemura.gameFiles()), files, 'nothing written');
  assert.deepEqual(problems, []);
});

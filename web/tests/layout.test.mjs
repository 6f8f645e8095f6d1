// Beside the canvas: each playing player's steering keys as they are bound
// now, and the other keys; messages, however long, never move the canvas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { serveAndLaunch, openPage, press, toMainMenu, untilWaitingForKey, dropFile, sleep, repo } from './harness.mjs';

const shared = serveAndLaunch();

// The steering table as rows of text: the header, then a row per key.
const steeringRows = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#steering tr'), (tr) => Array.from(tr.children, (c) => c.textContent)));

test('the panel shows the playing players\' keys, and follows the player count and the key editor', { timeout: 90000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  await page.waitForFunction(() => document.querySelectorAll('#steering tr').length === 8);
  assert.deepEqual(await steeringRows(page), [
    ['', 'PLAYER'], ['', '1'], ['YLÖS', '8'], ['ALAS', '5'], ['VAS', '4'], ['OIK', '6'], ['T.YLÖS', 'å'], ['T.ALAS', 'ä'],
  ]);
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#other-keys dt'), (d) => d.textContent)),
    ['Pause', 'F3', 'F11', 'PrintScreen', 's', 'Esc']);

  // PELAAJIA : 3, then a game: F2 opens the key editor, where player 1
  // takes the arrows and w, s.
  await toMainMenu(page);
  await press(page, 'ArrowDown', 'ArrowRight', 'ArrowRight');
  await page.waitForFunction(() => document.querySelectorAll('#steering thead tr:last-child th').length === 4);
  assert.deepEqual(await steeringRows(page), [
    ['', 'PLAYER'], ['', '1', '2', '3'], ['YLÖS', '8', 'r', 'o'], ['ALAS', '5', 'f', 'l'], ['VAS', '4', 'd', 'k'],
    ['OIK', '6', 'g', 'ö'], ['T.YLÖS', 'å', 'q', 'u'], ['T.ALAS', 'ä', 'a', 'j'],
  ]);
  const panel = await page.locator('#side').boundingBox(), table = await page.locator('#steering').boundingBox();
  assert.ok(table.x >= panel.x && table.x + table.width <= panel.x + panel.width, 'three players fit the panel');
  await press(page, 'ArrowUp', 'Enter');
  await page.waitForFunction(() => kiemura.clock() > 0 && !kiemura.waitingForKey());
  await press(page, 'F2');
  await untilWaitingForKey(page);
  await press(page, 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'w', 's');
  await page.waitForFunction(() => document.querySelector('#steering tbody tr:last-child td').textContent === 's');
  assert.deepEqual((await steeringRows(page)).map((row) => row[1]), ['PLAYER', '1', '↑', '↓', '←', '→', 'w', 's']);
  await press(page, 'Escape');
  assert.deepEqual(problems, []);
});

const apart = (a, b) => a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;

// Beside the canvas in a wide window, under it in a narrow one.
const windows = [{ width: 1000, height: 720 }, { width: 820, height: 780 }];

test('a refused map\'s long message stays in the panel and the canvas does not move', { timeout: 60000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: windows[0] });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  // A long name, so that the level tool's refusal runs over many lines.
  const good = fs.readFileSync(path.join(repo, 'levels/maps/taso1a.map'), 'utf8').split('\n');
  const row = good.findIndex((l) => /^layer 0$/.test(l)) + 3;
  good[row] = good[row].slice(1);
  for (const viewport of windows) {
    await page.setViewportSize(viewport);
    await sleep(200);
    const where = () => page.locator('#screen').boundingBox();
    const before = await where();
    await page.evaluate(() => document.getElementById('message').classList.remove('refused'));
    await dropFile(page, 'k'.repeat(150) + '.map', Buffer.from(good.join('\n')));
    await page.waitForFunction(() => document.getElementById('message').classList.contains('refused'));
    await sleep(200);
    const lines = await page.evaluate(() => {
      const m = document.getElementById('message');
      return m.scrollHeight / parseFloat(getComputedStyle(m).lineHeight);
    });
    const size = `${viewport.width} x ${viewport.height}`;
    assert.ok(Math.round(lines) >= 2, `${size}: the message runs over several lines (${lines})`);
    assert.deepEqual(await where(), before, `${size}: the canvas stays where it was`);
    const side = await page.locator('#side').boundingBox();
    const message = await page.locator('#message').boundingBox();
    assert.ok(apart(side, before), `${size}: the panel is beside the canvas, not over it`);
    assert.ok(message.x >= side.x && message.x + message.width <= side.x + side.width &&
              message.y >= side.y && message.y + message.height <= side.y + side.height + 1, `${size}: the message is in the panel`);
  }
  assert.deepEqual(problems, []);
});

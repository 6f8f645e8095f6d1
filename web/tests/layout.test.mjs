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
  await page.waitForFunction(() => document.querySelectorAll('#steering tr').length === 7);
  assert.deepEqual(await steeringRows(page), [
    ['', 'PLAYER1'], ['YLÖS', '8'], ['ALAS', '5'], ['VAS', '4'], ['OIK', '6'], ['T.YLÖS', 'å'], ['T.ALAS', 'ä'],
  ]);
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#other-keys dt'), (d) => d.textContent)),
    ['Pause', 'F3', 'F11', 'PrintScreen', 's', 'Esc']);

  // PELAAJIA : 3, then a game: F2 opens the key editor, where player 1
  // takes the arrows and w, s.
  await toMainMenu(page);
  await press(page, 'ArrowDown', 'ArrowRight', 'ArrowRight');
  await page.waitForFunction(() => document.querySelectorAll('#steering thead th').length === 4);
  assert.deepEqual(await steeringRows(page), [
    ['', 'PLAYER1', 'PLAYER2', 'PLAYER3'], ['YLÖS', '8', 'r', 'o'], ['ALAS', '5', 'f', 'l'], ['VAS', '4', 'd', 'k'],
    ['OIK', '6', 'g', 'ö'], ['T.YLÖS', 'å', 'q', 'u'], ['T.ALAS', 'ä', 'a', 'j'],
  ]);
  await press(page, 'ArrowUp', 'Enter');
  await page.waitForFunction(() => kiemura.clock() > 0 && !kiemura.waitingForKey());
  await press(page, 'F2');
  await untilWaitingForKey(page);
  await press(page, 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'w', 's');
  await page.waitForFunction(() => document.querySelector('#steering tbody tr:last-child td').textContent === 's');
  assert.deepEqual((await steeringRows(page)).map((row) => row[1]), ['PLAYER1', '↑', '↓', '←', '→', 'w', 's']);
  await press(page, 'Escape');
  assert.deepEqual(problems, []);
});

test('a refused map\'s long message stays in the panel and the canvas does not move', { timeout: 60000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url);
  const where = () => page.locator('#screen').boundingBox();
  const before = await where();
  // A long name, so that the level tool's refusal runs over many lines.
  const good = fs.readFileSync(path.join(repo, 'levels/maps/taso1a.map'), 'utf8').split('\n');
  const row = good.findIndex((l) => /^layer 0$/.test(l)) + 3;
  good[row] = good[row].slice(1);
  await dropFile(page, 'k'.repeat(150) + '.map', Buffer.from(good.join('\n')));
  await page.waitForFunction(() => document.getElementById('message').classList.contains('refused'));
  await sleep(200);
  const message = await page.locator('#message').boundingBox();
  assert.ok(message.height > 30, `the message runs over several lines (${message.height} px)`);
  assert.deepEqual(await where(), before, 'the canvas stays where it was');
  const side = await page.locator('#side').boundingBox();
  assert.ok(side.x >= before.x + before.width, 'the panel is beside the canvas, not over it');
  assert.ok(message.x >= side.x && message.x + message.width <= side.x + side.width, 'the message is in the panel');
  assert.deepEqual(problems, []);
});

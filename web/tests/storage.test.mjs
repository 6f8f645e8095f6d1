// What the page keeps in the browser's storage: settings changed through the
// menus, a saved game and a high-score name with "ä" are there, byte for
// byte, after the page is closed and opened again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  serveAndLaunch, openPage, press, answer, setupCfg, RingLevel, putGameFiles, toMainMenu, untilWaitingForKey,
  steerRoundTheRing, typeText, latin1, shot, highScoreFile, dropFile, repo,
} from './harness.mjs';

const shared = serveAndLaunch();

const Worm1 = [255, 0, 255];  // the default colour of worm 1

test('settings, a saved game and a high-score entry with ä survive a reload', { timeout: 150000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  // Five layers, speed 20, growth 20, and a table of small scores: one food
  // eaten on the lap is worth 1000, less a point a step, and enters it.
  const table = Array.from({ length: 10 }, (_, i) => [i % 2 ? 'Kiemura-Kaisa' : 'Mato-Matti', 10 - i]);
  await putGameFiles(context, shared.server.url, {
    'setup.cfg': setupCfg(1, 20, 6), 'taso1o.dat': RingLevel, 'pisteet.dat': highScoreFile(table),
  });

  const { page, problems } = await openPage(context, shared.server.url);
  await toMainMenu(page);
  // ASETUKSET, NOPEUS three steps up: 23.
  await answer(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await answer(page, 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Escape');
  await press(page, 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter');  // ALOITA PELI

  // The first attempt eats on its lap; after it the game is saved as "Pää".
  await steerRoundTheRing(page, Worm1);
  await untilWaitingForKey(page);
  await shot(page, 's1-attempt');
  await answer(page, 's');
  await shot(page, 's2-save');
  await answer(page, 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter');  // from POISTU to the first slot
  await shot(page, 's3-slot');
  await typeText(page, 'Pää');
  await shot(page, 's4-name');
  // Four more attempts run straight into the wall; the last life gone, the
  // score goes into the table under "Käärme".
  await answer(page, 'Enter');
  for (let attempt = 2; attempt <= 5; ++attempt) {
    await shot(page, 's5-attempt' + attempt);
    await answer(page, 'Enter');
  }
  await shot(page, 's6-table');
  for (let i = 0; i < 7; ++i) await press(page, 'Backspace');  // the name offered, Player1
  await typeText(page, 'Käärme');
  await answer(page, 'Enter');
  await answer(page, 'Space');  // the table closes: the main menu

  const before = await page.evaluate(() => ({ save: kiemura.gameFile('save.cfg'), scores: kiemura.gameFile('pisteet.dat') }));
  assert.match(latin1(before.save), /P\x84\x84/, 'the slot name in code page 437');
  assert.match(latin1(before.scores), /^K\x84\x84rme\r\n\d+\r\nMato-Matti\r\n10\r\n/,
    `the name at the top of the table: ${JSON.stringify(latin1(before.scores))}`);
  assert.deepEqual(problems, []);
  // Leaving the page writes the settings, as closing the window does.
  const stored = await page.evaluate(() => kiemura.stored());
  await page.goto('about:blank');
  await page.close();

  const again = await openPage(context, shared.server.url);
  const after = await again.page.evaluate(() => ({
    setup: kiemura.gameFile('setup.cfg'), save: kiemura.gameFile('save.cfg'),
    slot: kiemura.gameFile('save.001'), scores: kiemura.gameFile('pisteet.dat'),
  }));
  assert.equal(latin1(after.setup).split('\r\n')[2], '23', 'the speed set in the menu');
  assert.equal(latin1(after.save), latin1(before.save));
  assert.ok(after.slot && after.slot.length > 0, 'the saved game');
  assert.equal(latin1(after.scores), latin1(before.scores));
  assert.deepEqual(again.problems, []);
});

test('a second tab takes over the game; the first one stores nothing over what the second wrote', { timeout: 60000 }, async (t) => {
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  const first = await openPage(context, shared.server.url);
  const second = await openPage(context, shared.server.url);
  await first.page.waitForFunction(() => !document.getElementById('again').hidden && !kiemura.running());
  assert.ok(await second.page.evaluate(() => kiemura.running()));
  // The second tab adds a level; the first one is then hidden, which would
  // store its own copy of the files, the level missing.
  const stored = await second.page.evaluate(() => kiemura.stored());
  await dropFile(second.page, 'oma.map', fs.readFileSync(path.join(repo, 'levels/maps/taso3b.map')));
  await second.page.waitForFunction((n) => kiemura.gameFiles().includes('taso1o.dat') && kiemura.stored() > n, stored);
  await first.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await first.page.close();
  await second.page.close();
  const third = await openPage(context, shared.server.url);
  assert.ok((await third.page.evaluate(() => kiemura.gameFiles())).includes('taso1o.dat'), 'the level the second tab added');
  for (const { problems } of [first, second, third]) assert.deepEqual(problems, []);
});

// The browser's storage for the page's origin held to a quota of one byte,
// so that every store is refused with a QuotaExceededError, until `room()`.
// The quota holds only when set before the origin's storage is first used.
async function fullStorage(context, url) {
  const blank = await context.newPage();
  const cdp = await context.newCDPSession(blank);
  const origin = new URL(url).origin;
  await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
  return { room: () => cdp.send('Storage.overrideQuotaForOrigin', { origin }) };
}

const message = (page) => page.locator('#message').textContent();
const map = () => fs.readFileSync(path.join(repo, 'levels/maps/taso3b.map'));

test('on a full storage a dropped level is said not to be kept, and a dropped replay and "Pelaa uudelleen" still start', { timeout: 90000 }, async (t) => {
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  const storage = await fullStorage(context, shared.server.url);
  const { page, problems } = await openPage(context, shared.server.url);
  // The settings written at the first start are not stored, and the page says so.
  await page.waitForFunction(() => /QuotaExceededError/.test(document.getElementById('message').textContent));
  await dropFile(page, 'oma.map', map());
  await page.waitForFunction(() => /katoaa/.test(document.getElementById('message').textContent), null, { timeout: 30000 });
  assert.match(await message(page), /^oma\.map → taso1o\.dat: .*vain tässä pelissä/);
  assert.ok(await page.evaluate(() => document.getElementById('message').classList.contains('refused')));
  assert.ok((await page.evaluate(() => kiemura.gameFiles())).includes('taso1o.dat'), 'playable in this visit');

  // A replay dropped now is watched, and its end starts the game again;
  // nothing waits for a store that cannot be made.
  const replay = await page.evaluate(() => { const names = kiemura.replays(); return kiemura.replayBytes(names[names.length - 1]); });
  await dropFile(page, 'katso.txt', replay);
  await page.waitForFunction(() => document.title.startsWith('Kiemurakilpa: uusinta'), null, { timeout: 20000 });
  await page.focus('#screen');
  await press(page, 'Escape');
  await page.waitForFunction(() => document.title === 'Kiemurakilpa' && kiemura.running(), null, { timeout: 20000 });
  // Quitting, and "Pelaa uudelleen": the game starts again all the same.
  await toMainMenu(page);
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');  // POISTU
  await page.waitForFunction(() => !document.getElementById('again').hidden);
  await page.click('#again');
  await page.waitForFunction(() => kiemura.running() && document.getElementById('again').hidden, null, { timeout: 20000 });

  // Room again: the game that started after the replay read the stored
  // files, the first level not among them; the next level is stored.
  await storage.room();
  await dropFile(page, 'toinen.map', map());
  await page.waitForFunction(() => /^toinen\.map → taso1o\.dat: oma taso 1 \(TASOT: OMAT TASOT\)$/.test(document.getElementById('message').textContent), null, { timeout: 30000 });
  await page.close();
  const again = await openPage(context, shared.server.url);
  assert.deepEqual((await again.page.evaluate(() => kiemura.gameFiles())).filter((n) => n.endsWith('o.dat')), ['taso1o.dat']);
  assert.deepEqual(problems, []);
  assert.deepEqual(again.problems, []);
});

// Entries of the stored game directory as a damaged profile or another
// program may leave them, beside the good files.
const damaged = [
  ['/kiemura/puuttuu/taso9o.dat', { timestamp: 'now', mode: 0o100644, contents: 'bytes' }],
  ['/kiemura/tyhja.dat', { timestamp: 'now', mode: 0o100644, contents: null }],
  ['/kiemura/tyyppi.dat', { timestamp: 'now', contents: 'bytes' }],
  ['/kiemura/linkki', { timestamp: 'now', mode: 0o120777 }],
  ['/kiemura/aika.dat', { timestamp: 'eilen', mode: 0o100644, contents: 'bytes' }],
  ['/kiemura/../kiemura/ohi.dat', { timestamp: 'now', mode: 0o100644, contents: 'bytes' }],
  ['/kiemura/<b>roskaa</b>', 'roskaa'],
];

test('malformed stored entries are skipped, removed and said once; the rest is read and stored as ever', { timeout: 90000 }, async (t) => {
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  await putGameFiles(context, shared.server.url, { 'setup.cfg': setupCfg(1, 20, 6), 'taso1o.dat': RingLevel });
  const { page } = await openPage(context, shared.server.url);
  await page.evaluate(() => kiemura.detach());
  await page.evaluate((damaged) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/kiemura');
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      for (const [key, value] of damaged) {
        if (value && typeof value === 'object') {
          if (value.timestamp === 'now') value.timestamp = new Date();
          if (value.contents === 'bytes') value.contents = new Uint8Array([49, 13, 10]);
        }
        tx.objectStore('FILE_DATA').put(value, key);
      }
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onabort = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  }), damaged);
  await page.close();

  const storedKeys = (page) => page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/kiemura');
    open.onsuccess = () => {
      const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => { open.result.close(); resolve(keys.result); };
    };
  }));
  const second = await openPage(context, shared.server.url);
  const said = await message(second.page);
  assert.match(said, /^Selaimen tallennuksesta poistettiin 7 viallista merkintää: /);
  assert.ok(await second.page.evaluate(() => document.getElementById('message').classList.contains('refused')));
  assert.equal(latin1(await second.page.evaluate(() => kiemura.gameFile('taso1o.dat'))), RingLevel);
  assert.equal(latin1(await second.page.evaluate(() => kiemura.gameFile('setup.cfg'))), setupCfg(1, 20, 6));
  assert.deepEqual(await second.page.evaluate(() => kiemura.gameFiles()), ['setup.cfg', 'taso1o.dat']);
  assert.deepEqual((await storedKeys(second.page)).sort(), ['/kiemura/setup.cfg', '/kiemura/taso1o.dat']);
  // Storing goes on: a level dropped now is kept, and the next visit says nothing.
  await dropFile(second.page, 'oma.map', map());
  await second.page.waitForFunction(() => /^oma\.map → taso2o\.dat: oma taso 2 \(TASOT: OMAT TASOT\)$/.test(document.getElementById('message').textContent), null, { timeout: 30000 });
  await second.page.close();
  const third = await openPage(context, shared.server.url);
  assert.ok((await third.page.evaluate(() => kiemura.gameFiles())).includes('taso2o.dat'));
  assert.equal(await message(third.page), '');
  for (const { problems } of [second, third]) assert.deepEqual(problems, []);
});

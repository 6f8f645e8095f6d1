// The page as a guest of a net game: a headless native host on the loopback
// with a script as its keyboard, the page joining it over WebSocket,
// steering the last player and pausing both; the recording the page offers
// shows, watched by the native game, the same pictures as the host's own
// recording.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { spawn, execFileSync } from 'node:child_process';
import { serveAndLaunch, openPage, sleep, press, canvasRgb, haveNativeGame, nativeGame } from './harness.mjs';

const shared = serveAndLaunch();

// A port nothing on the loopback uses now.
function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// The canvas's colour at a point, as "r,g,b".
async function pixel(page, x, y) {
  const rgb = await canvasRgb(page);
  const at = (y * 800 + x) * 3;
  return `${rgb[at]},${rgb[at + 1]},${rgb[at + 2]}`;
}
// The fill of the menus' bevelled panels and boxes, where the lobby and the
// net game's boxes have no text.
const PanelFill = '202,210,210';

// A recording watched by the native game: its screen every 500 ms, by name.
function screens(dir, recording) {
  const shots = path.join(dir, 'screens-' + path.basename(recording));
  try {
    execFileSync(nativeGame, ['--headless', '--replay', recording, '--shots-every', '500', shots], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    if (e.status !== 3) throw e;  // 3: the replay has ended
  }
  const found = new Map();
  for (const name of fs.readdirSync(shots).sort()) found.set(name, fs.readFileSync(path.join(shots, name)));
  return found;
}

// A headless native host of a two-player game in a directory of its own,
// its keyboard the script; gone when the test ends.
async function startHost(t, script, more = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiemura-net-web-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.mkdirSync(path.join(dir, 'game'));
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const port = await freePort();
  const host = spawn(nativeGame, ['--dir', 'game', '--headless', '--script', 'script.txt', ...more,
    '--host', String(port), '--players', '2'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  host.stderr.on('data', (d) => { err += d; });
  const hostEnded = new Promise((resolve) => host.on('exit', (code) => resolve(code)));
  t.after(() => host.kill('SIGKILL'));
  await sleep(300);
  return { dir, port, hostEnded, hostErr: () => err };
}

// The host starts a three-player game when the page is in, lets it run, and
// quits from the main menu.
const HostScript =
  'key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n' +
  'wait 6000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n';

test('the page joins a native host, plays, and its recording shows the host\'s pictures', { timeout: 120000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to host' }, async (t) => {
  const { dir, port, hostEnded, hostErr } = await startHost(t, HostScript, ['--record', 'host.rec']);

  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url + '?join=127.0.0.1:' + port);
  // The input delay stands in the title, as the window's title shows it.
  await page.waitForFunction(() => /input delay \d+ ms/.test(document.title));
  // The page steers its worm (the game's last player) with its own player-1 keys.
  await page.focus('#screen');
  await sleep(8500);
  await press(page, '8');
  await sleep(1000);
  await press(page, '4');
  if (process.env.KIEMURA_SHOTS) await page.screenshot({ path: process.env.KIEMURA_SHOTS + '/net-guest.png' });
  // The page's Pause holds the host too, the page saying who paused; Pause
  // again goes on, on both.
  await press(page, 'Pause');
  await page.waitForFunction(() => kiemura.paused() && /paused by guest 1/.test(document.title));
  await sleep(1500);
  assert.match(hostErr, /paused by guest 1 at \d+ ms/);
  await press(page, 'Pause');
  await page.waitForFunction(() => !kiemura.paused());

  assert.equal(await hostEnded, 0, hostErr());
  await page.waitForFunction(() => !kiemura.running(), null, { timeout: 30000 });
  const [offered] = await Promise.all([page.waitForEvent('download'), page.click('#replays a.replay >> nth=-1')]);
  fs.copyFileSync(await offered.path(), path.join(dir, 'page.rec'));

  const hostScreens = screens(dir, 'host.rec');
  assert.ok(hostScreens.size >= 25, `the host's recording shows ${hostScreens.size} screens`);
  const pageScreens = screens(dir, 'page.rec');
  assert.deepEqual([...pageScreens.keys()], [...hostScreens.keys()]);
  for (const [name, png] of hostScreens) assert.ok(png.equals(pageScreens.get(name)), `${name} is the host's`);
  // The page's keys reached the host as player 3's.
  const replay = fs.readFileSync(path.join(dir, 'host.rec'), 'latin1');
  assert.match(replay, /^key o$/m, 'player 3\'s up');
  assert.deepEqual(problems, []);
});

// A host the page cannot use: one that is not a plain name or address with a
// port is refused before anything is sent, and the page plays its own game;
// one where no game listens is said so on the page, which offers to play.
test('the page refuses a host that is not one and says when no host answers', { timeout: 60000 }, async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page } = await openPage(context, shared.server.url + '?join=' + encodeURIComponent('127.0.0.1/../x:1'));
  assert.match(await page.textContent('#message'), /^Verkkopelin isäntä ei kelpaa: 127\.0\.0\.1\/\.\.\/x:1$/);
  assert.ok(await page.evaluate(() => kiemura.running()), 'the page\'s own game runs');
  for (const bad of ['[::1', '[::1]x', '[::1]:', '[::g]:1', '[1.2.3.4]:1', '127.0.0.1:0', '127.0.0.1:65536']) {
    await page.fill('#join-host', bad);
    await page.click('#join button');
    await page.waitForFunction((m) => document.getElementById('message').textContent.endsWith(m), bad);
  }

  const port = await freePort();
  const sockets = [];
  page.on('websocket', (ws) => sockets.push(ws.url()));
  await page.fill('#join-host', '127.0.0.1:' + port);
  await page.click('#join button');
  await page.waitForFunction(() => /^no answer from 127\.0\.0\.1:\d+$/.test(document.getElementById('message').textContent), null, { timeout: 20000 });
  await page.waitForSelector('#again:not([hidden])');
  assert.deepEqual(sockets, [`ws://127.0.0.1:${port}/`]);
  // Said on the canvas too, in the lobby's panel, never a black screen.
  assert.equal(await pixel(page, 150, 400), PanelFill);
});

// A host that takes the connection and never answers it: the page shows
// that it is connecting, in the lobby's panel, for the five seconds it
// waits; Esc leaves at once; a wait that runs out is said on the panel.
test('while the page connects it says so, Esc leaves, and a host that never answers is said on the canvas', { timeout: 60000 }, async (t) => {
  const held = [];
  const silent = net.createServer((socket) => held.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const { port } = silent.address();
  t.after(() => {
    for (const s of held) s.destroy();
    silent.close();
  });
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const { page, problems } = await openPage(context, shared.server.url + '?join=127.0.0.1:' + port);
  await sleep(1000);
  assert.equal(await page.textContent('#message'), `joining 127.0.0.1:${port}`);
  assert.equal(await pixel(page, 150, 400), PanelFill, 'the lobby\'s panel while it connects');
  const connecting = await canvasRgb(page);
  if (process.env.KIEMURA_SHOTS) await page.screenshot({ path: process.env.KIEMURA_SHOTS + '/net-connecting.png' });
  assert.ok(await page.evaluate(() => kiemura.running()));
  await page.focus('#screen');
  const escAt = Date.now();
  await press(page, 'Escape');
  await page.waitForSelector('#again:not([hidden])', { timeout: 2000 });
  assert.ok(Date.now() - escAt < 2000, 'Esc left the lobby at once');
  assert.equal(await page.textContent('#message'), 'the lobby was left');

  await page.fill('#join-host', '127.0.0.1:' + port);
  const joinedAt = Date.now();
  await page.click('#join button');
  await page.waitForFunction(() => /^no answer from /.test(document.getElementById('message').textContent), null, { timeout: 15000 });
  const waited = Date.now() - joinedAt;
  assert.ok(waited >= 4500 && waited < 9000, `the page waited ${waited} ms for the host`);
  assert.equal(await page.textContent('#message'), `no answer from 127.0.0.1:${port}`);
  await page.waitForSelector('#again:not([hidden])');
  assert.equal(await pixel(page, 150, 400), PanelFill, 'the panel says why');
  if (process.env.KIEMURA_SHOTS) await page.screenshot({ path: process.env.KIEMURA_SHOTS + '/net-no-answer.png' });
  assert.ok(!(await canvasRgb(page)).equals(connecting), 'the panel no longer says it is connecting');
  assert.equal(held.length, 2, 'both joins reached the host');
  assert.deepEqual(problems.filter((p) => !p.includes('WebSocket')), []);
});

// The host on the IPv6 loopback, [::1]: the page joins it there, and when
// the host leaves, the page says so in a box over its last picture.
test('the page joins a host at [::1] and says over its picture that the host left', { timeout: 60000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to host' }, async (t) => {
  const { port, hostEnded, hostErr } = await startHost(t, 'wait 4000\n');

  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 720 } });
  t.after(() => context.close());
  const sockets = [];
  context.on('page', (p) => p.on('websocket', (ws) => sockets.push(ws.url())));
  const { page, problems } = await openPage(context, shared.server.url + '?join=' + encodeURIComponent(`[::1]:${port}`));
  await page.waitForFunction(() => /net game as guest 1, input delay \d+ ms/.test(document.title));
  assert.equal(await hostEnded, 3, hostErr());  // its script ran out
  await page.waitForFunction(() => /^the host left/.test(document.getElementById('message').textContent), null, { timeout: 20000 });
  await page.waitForSelector('#again:not([hidden])');
  assert.equal(await pixel(page, 150, 300), PanelFill, 'the box over the last picture');
  if (process.env.KIEMURA_SHOTS) await page.screenshot({ path: process.env.KIEMURA_SHOTS + '/net-host-left.png' });
  assert.deepEqual(sockets, [`ws://[::1]:${port}/`]);
  assert.deepEqual(problems, []);
});

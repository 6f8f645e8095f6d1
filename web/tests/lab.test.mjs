// The page as a guest across delayed, lossy links: tests/net/lab_games.sh
// makes three namespace hosts (about 80 ms round trips with jitter, 2 % loss
// each way), a native host and guest in two of them and headless chromium
// with the page in the third (lab_guest.mjs). A 60 s three-player game at
// Speed 5 ends with every recording showing the host's pictures; in a short
// one the page pauses everyone twice, by its Pause key and by losing its
// focus, and its own key goes on, every recording still the one game.
// Skipped where namespaces cannot be made (not root, vde2 or nftables
// missing).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { repo, haveNativeGame, nativeGame } from './harness.mjs';

const cases = [
  {
    name: 'a page guest in a namespace host plays a desktop host\'s game across the lab to the same pictures',
    mode: 'page5',
    said: ['guest 2\'s recording shows the host\'s pictures'],
  },
  {
    name: 'a page guest\'s Pause and lost focus hold every machine across the lab, and its key goes on',
    mode: 'pagepause',
    said: [
      'guest 2\'s recording shows the host\'s pictures',
      'the page paused by its key and by its focus (2 of 2)',
      'guest 1 and the page held at the host\'s times',
    ],
  },
];

for (const { name, mode, said } of cases) {
  test(name, { timeout: 300000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to host' }, (t) => {
    const lab = spawnSync('sh', [path.join(repo, 'tests/net/lab_games.sh'), nativeGame, mode], { encoding: 'utf8', timeout: 280000 });
    if (lab.status === 77) {
      t.skip(lab.stdout.trim());
      return;
    }
    assert.equal(lab.status, 0, lab.stdout + lab.stderr);
    for (const line of said) assert.ok(lab.stdout.split('\n').includes(`lab: ${mode}: ${line}`), `"${line}" in\n${lab.stdout}`);
    const page = new RegExp(`^figures: ${mode} machine 3: (.*)$`, 'm').exec(lab.stdout);
    if (page) t.diagnostic('the page: ' + page[1]);
  });
}

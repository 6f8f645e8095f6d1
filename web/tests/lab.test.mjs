// The page as a guest across delayed, lossy links: tests/net/lab_games.sh
// makes three namespace hosts (about 80 ms round trips with jitter, 2 % loss
// each way), a native host and guest in two of them and headless chromium
// with the page in the third (lab_guest.mjs); a 60 s three-player game at
// Speed 5 ends with every recording showing the host's pictures. Skipped
// where namespaces cannot be made (not root, vde2 or nftables missing).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { repo, haveNativeGame, nativeGame } from './harness.mjs';

test('a page guest in a namespace host plays a desktop host\'s game across the lab to the same pictures', { timeout: 300000, skip: !haveNativeGame && 'no native build (build/kiemurakilpa) to host' }, (t) => {
  const lab = spawnSync('sh', [path.join(repo, 'tests/net/lab_games.sh'), nativeGame, 'page5'], { encoding: 'utf8', timeout: 280000 });
  if (lab.status === 77) {
    t.skip(lab.stdout.trim());
    return;
  }
  assert.equal(lab.status, 0, lab.stdout + lab.stderr);
  assert.match(lab.stdout, /^lab: page5: guest 2's recording shows the host's pictures$/m);
  const page = /^figures: page5 machine 3: (.*)$/m.exec(lab.stdout);
  if (page) t.diagnostic('the page: ' + page[1]);
});

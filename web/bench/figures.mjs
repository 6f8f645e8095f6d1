// The page's figures, measured in Debian's chromium headless on this
// machine: what the page loads (and gzipped), the time from navigation to
// the first drawn frame, the CPU of all of chromium's processes (the
// renderer, the GPU process, the browser itself) at the idle main menu and
// in play, and the step period in play. They are written into the README's
// table of these figures.
//   npm run bench     (after ./tools/dev.sh web or the web build)
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  site, serve, launch, openPage, sleep, press, toMainMenu, putGameFiles, setupCfg, levelFile,
} from '../tests/harness.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const tools = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools');

// The sizes, by the same rule the documents' check uses.
const pageSizes = () => execFileSync('python3', [path.join(tools, 'page_sizes.py'), site], { encoding: 'utf8' })
  .trim().split('\n').map((line) => line.split('\t'));

// The CPU seconds so far of every process of the browser, as chromium tells them.
async function browserCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}
// Three measurements of so many seconds each, as "least–most % of a core".
async function cpuShares(cdp, seconds) {
  const shares = [];
  for (let i = 0; i < 3; ++i) {
    const before = await browserCpu(cdp);
    await sleep(seconds * 1000);
    shares.push((await browserCpu(cdp) - before) / seconds * 100);
  }
  return `${Math.min(...shares).toFixed(2)}–${Math.max(...shares).toFixed(2)} % of a core`;
}

const server = await serve();
const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const figures = [];
const version = browser.version();
try {
  figures.push(...pageSizes());

  // First frame: a fresh context each time, so nothing is cached or stored.
  const firsts = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.newContext();
    const { page: p } = await openPage(context, server.url);
    firsts.push(await p.evaluate(() => performance.getEntriesByName('kiemura-first-frame')[0].startTime));
    await context.close();
  }
  figures.push(['navigation to the first drawn frame (7 loads)', `median ${median(firsts).toFixed(0)} ms (${Math.min(...firsts).toFixed(0)}–${Math.max(...firsts).toFixed(0)} ms)`]);

  // The idle main menu, then play on an empty level of one's own, where the
  // worm runs on round the field: at Speed 1 (a step every 15 ms) and at the
  // speed a new player starts with, 20 (every 300 ms).
  const empty = [];
  for (let z = 0; z < 5; ++z) for (let r = 1; r <= 16; ++r) for (let c = 1; c <= 69; ++c) empty.push([c, r, z]);
  const level = levelFile(empty, [[10, 8, 0, 1, 0], [5, 2, 4, 1, 0], [5, 4, 4, 1, 0]]);
  for (const speed of [1, 20]) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 720 } });
    await putGameFiles(context, server.url, { 'setup.cfg': setupCfg(1, speed, 6, 1), 'taso1o.dat': level });
    const { page: game } = await openPage(context, server.url);
    await toMainMenu(game);
    if (speed === 1) {
      await sleep(1000);
      figures.push(['chromium\'s CPU, idle main menu (3 × 10 s)', await cpuShares(cdp, 10)]);
    }
    await press(game, 'Enter');
    await sleep(2000);
    const delay = speed * 15;
    figures.push([`chromium's CPU, play at Speed ${speed} (a step every ${delay} ms; 3 × 10 s)`, await cpuShares(cdp, 10)]);
    // A picture a step (and now and then one more between, when the game
    // yields): the median time between them is the step period.
    const times = await game.evaluate(() => kiemura.presentTimes());
    const periods = times.slice(1).map((t, i) => t - times[i]);
    figures.push([`step period at Speed ${speed} (${delay} ms), over ${periods.length} pictures`,
      `median ${median(periods).toFixed(2)} ms`]);
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
const day = new Date().toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
const load = os.loadavg()[0].toFixed(2);
const table = [`Measured on ${day} by \`cd web && npm run bench\` in headless chromium ${version} without a GPU, the canvas at 1 ×, the load average ${load} at the end.`,
  '', '| figure | value |', '|---|---|', ...figures.map(([what, value]) => `| ${what} | ${value} |`)].join('\n');
console.log(table);
execFileSync('python3', [path.join(tools, 'readme_figures.py'), 'page'], { input: table + '\n', stdio: ['pipe', 'inherit', 'inherit'] });

// The page's figures, measured in Debian's chromium headless on this
// machine: what the page loads (and gzipped), the time from navigation to
// the first drawn frame, the CPU of the page's renderer process at the idle
// main menu and in play, and the step period in play.
//   npm run bench     (after ./tools/dev.sh web or the web build)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  site, serve, launch, openPage, sleep, press, toMainMenu, putGameFiles, setupCfg, levelFile,
} from '../tests/harness.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kB = (n) => (n / 1000).toFixed(1) + ' kB';

// What a visit loads before the first frame: the page, the game's script,
// module and packed levels. The level tool loads only for a dropped map.
const loaded = ['index.html', 'style.css', 'page.js', 'kiemurakilpa.js', 'kiemurakilpa.wasm', 'kiemurakilpa.data'];
const onDemand = ['kiemurakilpa-levels.js', 'kiemurakilpa-levels.wasm'];
function sizes(files) {
  let raw = 0, gz = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(site, f));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gz };
}

// The renderer's CPU seconds so far, as chromium tells them.
async function rendererCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}
async function cpuShare(cdp, seconds) {
  const before = await rendererCpu(cdp);
  await sleep(seconds * 1000);
  return (await rendererCpu(cdp) - before) / seconds;
}

const server = await serve();
const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const figures = [];
try {
  const page = sizes(loaded), tool = sizes(onDemand);
  figures.push(['what the page loads (page, script, module, levels)', `${kB(page.raw)}, gzip ${kB(page.gz)}`]);
  figures.push(['the level tool, loaded for a dropped map', `${kB(tool.raw)}, gzip ${kB(tool.gz)}`]);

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
      const idle = await cpuShare(cdp, 10);
      figures.push(['renderer CPU, idle main menu (10 s)', `${(idle * 100).toFixed(2)} % of a core`]);
    }
    await press(game, 'Enter');
    await sleep(2000);
    const play = await cpuShare(cdp, 10);
    const delay = speed * 15;
    figures.push([`renderer CPU, play at Speed ${speed} (a step every ${delay} ms; 10 s)`, `${(play * 100).toFixed(2)} % of a core`]);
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
console.log('| figure | value |\n|---|---|');
for (const [what, value] of figures) console.log(`| ${what} | ${value} |`);

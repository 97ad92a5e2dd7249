// The page's figures, measured in headless chromium (and firefox and WebKit) on this machine:
//   node tests/web/measure.mjs [NATIVE_BENCH]   (tests/web/measure.sh builds what it needs)
// - what the first page loads and everything in the site, gzip-compressed; kovir.html on disk
//   and gzip-compressed;
// - navigation start to the title page drawn (the median and the slowest of 7 cold loads), for
//   the served page and for kovir.html opened from disk;
// - chromium's processor time over 20 s: a waiting page (the help menu), a blinking prompt (the
//   first reply), the ring animation of the optimum layout screen (held to the program's own
//   work: chromium alone costs more for any canvas changed 60 times a second); besides,
//   chromium with a blank page and with bare canvases, for comparison;
// - the ring animation against a bare canvas changed as often, in chromium, firefox and WebKit;
// - layout_largest in WebAssembly (node, built as the page is) against the native benchmark.
// Prints one line a figure with its limit; exits 1 when a figure is over its limit.
// KOVIR_MEASURE_ONLY=REGEX measures only the processor figures whose names match;
// KOVIR_MEASURE_PART=LIST only some parts of the figures (below).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  oneFile, openPage, press, serveSite, site, sleep, startChromium, startFirefox, startWebKit,
  typeSmallProblemToAnimation,
  waitForText, screens,
} from './support.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const nativeBench = process.argv[2] || path.join(root, 'build/bench/kovir-bench');
const wasmBench = path.join(root, 'build-web/bench/kovir-bench-wasm.js');
const kMeasureSeconds = Number(process.env.KOVIR_MEASURE_SECONDS || 20);
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
let failed = false;
// The ring animation's own work: drawing the rings, scaling what changed, handing it to the
// canvas, 60 times a second.
const kRingsOwnLimit = 3.5;

function figure(name, value, unit, limit, print = console.log) {
  const within = value <= limit + 1e-9;
  if (!within) failed = true;
  print(`${name}: ${value.toFixed(unit === '%' ? 3 : 1)} ${unit}` +
              ` (at most ${limit} ${unit}${within ? '' : ': OVER'})`);
}

// The processor time (user and system, seconds) of chromium's processes: the browser's and
// every process below it.
function chromiumSeconds(rootPid, kinds = null) {
  const parents = new Map();
  const times = new Map();
  const kindOf = (pid) => {
    const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const type = /--type=([a-z-]+)/.exec(line);
    return type ? type[1] : 'browser';
  };
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / clockTicks);
    } catch {
      // a process that ended meanwhile
    }
  }
  let seconds = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p) || 0) {
      if (p === rootPid) {
        seconds += time;
        if (kinds) {
          try {
            const kind = kindOf(pid);
            kinds[kind] = (kinds[kind] || 0) + time;
          } catch {
            // ended meanwhile
          }
        }
        break;
      }
    }
  }
  return seconds;
}

// Chromium's share of a core over the measuring time, all its processes together, and the
// renderer's, which runs the page.
async function cpuShare(chromium) {
  const pid = chromium.browser.process().pid;
  const kindsBefore = {};
  const before = chromiumSeconds(pid, kindsBefore);
  await sleep(kMeasureSeconds * 1000);
  const kindsAfter = {};
  const total = ((chromiumSeconds(pid, kindsAfter) - before) / kMeasureSeconds) * 100;
  const shares = Object.keys(kindsAfter).map((kind) => `${kind} ${(((kindsAfter[kind] -
    (kindsBefore[kind] || 0)) / kMeasureSeconds) * 100).toFixed(2)} %`);
  return { total, renderer: (((kindsAfter.renderer || 0) - (kindsBefore.renderer || 0)) /
                             kMeasureSeconds) * 100, shares: shares.join(', ') };
}

// The page settles before it is measured: the audio device rests after its last tone (two
// seconds), and what chromium does once a page has come (compiling its WebAssembly again,
// optimised, which takes longer on a busy processor) ends: two seconds in a row, up to thirty,
// in which its renderers work less than a twentieth of a processor.
async function settle(chromium) {
  await sleep(2000);
  const pid = chromium.browser.process().pid;
  for (let quiet = 0, tries = 0; quiet < 2 && tries < 30; ++tries) {
    const before = {};
    chromiumSeconds(pid, before);
    await sleep(1000);
    const after = {};
    chromiumSeconds(pid, after);
    quiet = (after.renderer || 0) - (before.renderer || 0) <= 0.05 ? quiet + 1 : 0;
  }
}

// A canvas of the page's size and kind (unless told another size) with nothing but a 20 x 20
// square drawn again every `ms` milliseconds: what chromium itself costs for showing a change
// that often.
const bareCanvas = (ms, width = 1020, height = 765) => `<!DOCTYPE html><body style="margin:0;background:#000">
<canvas id="c" width="${width}" height="${height}"></canvas><script>
const context = document.getElementById('c').getContext('2d', { alpha: false, desynchronized: true });
const image = context.createImageData(${width}, ${height});
let n = 0;
setInterval(() => {
  image.data[(++n * 4) % image.data.length] = n & 255;
  context.putImageData(image, 0, 0, (n * 20) % (${width} - 20), 10, 20, 20);
}, ${ms});
</script>`;

// One chromium a measurement, so that nothing of another page is counted. Its lines are kept
// and come back with its share ({ share, lines }), to be printed in order when measurements
// run side by side.
async function measureCpu(server, name, limit, reach, html = null) {
  if (process.env.KOVIR_MEASURE_ONLY && !new RegExp(process.env.KOVIR_MEASURE_ONLY).test(name)) {
    return undefined;
  }
  const lines = [];
  const print = (line) => lines.push(line);
  const chromium = await startChromium();
  const page = await openPage(chromium);
  if (reach) {
    await page.goto(server.url);
    await reach(page);
  } else if (html) {
    await page.setContent(html);
  } else {
    await page.goto('about:blank');
  }
  await settle(chromium);
  const workedBefore = reach ? await page.evaluate(() => KovirPage.programWorkMs()) : 0;
  const share = await cpuShare(chromium);
  const worked = reach ? await page.evaluate(() => KovirPage.programWorkMs()) - workedBefore : 0;
  if (limit === null) {
    print(`${name}: ${share.renderer.toFixed(3)} % of a core (for comparison)`);
  } else if (typeof limit === 'number') {
    figure(name, share.renderer, '%', limit, print);
  } else {
    print(`${name}: ${share.renderer.toFixed(3)} % of a core (${limit.why})`);
  }
  print(`  chromium's processes: ${share.shares}; all ${share.total.toFixed(3)} %`);
  if (reach) {
    const own = (worked / (kMeasureSeconds * 1000)) * 100;
    if (limit !== null && typeof limit === 'object') {
      figure(`${name.replace(/,.*/, '')}, the program's own work (its time between sleeps)`, own,
             '%', limit.own, print);
    } else {
      print(`  the program's own work (its time between sleeps): ${own.toFixed(3)} %`);
    }
  }
  await chromium.close();
  return { share, lines };
}

async function measureStart(server) {
  const chromium = await startChromium();
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('kovir-first-page').length > 0);
    times.push(await page.evaluate(() => performance.getEntriesByName('kovir-first-page')[0].startTime));
    await context.close();
  }
  await chromium.close();
  times.sort((a, b) => a - b);
  figure('navigation start to the title page drawn, median of 7', times[3], 'ms', 300);
  figure('navigation start to the title page drawn, slowest of 7', times[6], 'ms', 300);
}

const gzipBytes = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
function measureSize() {
  // What the first page needs; the rest (the manifest, the icons, the service worker, which
  // fetches the site again for its copy) comes after it.
  const first = ['index.html', 'kovir.js', 'kovir.wasm'];
  const firstBytes = first.reduce((sum, file) => sum + gzipBytes(path.join(site, file)), 0);
  // 352 KiB and 358 KiB when these limits were set: a little room for what comes, and under the
  // 373 KiB that the page loaded before the study of a problem and the run book came to it.
  figure(`what the first page loads (${first.join(', ')}), gzip`, firstBytes / 1024, 'KiB', 365);
  const all = fs.readdirSync(site);
  const bytes = all.reduce((sum, file) => sum + gzipBytes(path.join(site, file)), 0);
  figure(`everything in the site (${all.join(', ')}), gzip`, bytes / 1024, 'KiB', 372);
  figure('kovir.html on disk', fs.statSync(oneFile).size / 1e6, 'MB', 2.5);
  figure('kovir.html, gzip', gzipBytes(oneFile) / 1000, 'kB', 700);
}

// Navigation start to the title page drawn, for kovir.html opened from disk in a fresh page.
async function measureOneFileStart() {
  const chromium = await startChromium();
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`file://${oneFile}`);
    await page.waitForFunction(() => performance.getEntriesByName('kovir-first-page').length > 0);
    times.push(await page.evaluate(() => performance.getEntriesByName('kovir-first-page')[0].startTime));
    await context.close();
  }
  await chromium.close();
  times.sort((a, b) => a - b);
  figure('kovir.html from disk: navigation start to the title page drawn, median of 7', times[3], 'ms', 400);
  figure('kovir.html from disk: navigation start to the title page drawn, slowest of 7', times[6], 'ms', 400);
}

// Firefox and WebKit: the ring animation against a bare canvas changed 60 times a second in the
// same browser, every process of the browser counted (WebKit's with the X server it draws on).
const kRingsOverBareLimit = 1.5;
async function measureOtherEngine(server, engine) {
  if (process.env.KOVIR_MEASURE_ONLY && !new RegExp(process.env.KOVIR_MEASURE_ONLY).test(engine)) {
    return;
  }
  const shares = {};
  for (const what of ['bare', 'rings']) {
    const browser = engine === 'firefox' ? await startFirefox() : await startWebKit();
    const page = engine === 'firefox' ? await openPage(browser) : browser.page;
    const rootPid = engine === 'firefox' ? browser.browser.process().pid : browser.driverPid;
    if (what === 'bare') {
      await page.goto(`${server.url}bare-canvas.html`);
    } else {
      await page.goto(server.url);
      await typeSmallProblemToAnimation(page);
    }
    await sleep(2000);
    const before = chromiumSeconds(rootPid);
    await sleep(kMeasureSeconds * 1000);
    shares[what] = ((chromiumSeconds(rootPid) - before) / kMeasureSeconds) * 100;
    await browser.close();
  }
  console.log(`${engine}: a bare canvas changed every 1/60 s, all its processes: ` +
              `${shares.bare.toFixed(2)} %; the ring animation: ${shares.rings.toFixed(2)} %`);
  figure(`${engine}: the ring animation / a bare canvas changed as often`, shares.rings / shares.bare,
         'times', kRingsOverBareLimit);
}

function measureEngine() {
  const wasm = Number(/layout_largest (\d+) ns/.exec(execFileSync('node', [wasmBench],
                                                                  { encoding: 'utf8' }))[1]);
  const json = JSON.parse(execFileSync(nativeBench, [
    '--benchmark_filter=^layout_largest$', '--benchmark_repetitions=9', '--benchmark_min_time=0.2',
    '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
  ], { encoding: 'utf8' }));
  const native = json.benchmarks.find((b) => b.name === 'layout_largest_median').real_time;
  console.log(`layout_largest: WebAssembly ${wasm} ns, native ${native.toFixed(0)} ns`);
  figure('layout_largest in WebAssembly / native', wasm / native, 'times', 3);
}

const bareCanvasFile = path.join(os.tmpdir(), `kovir-bare-canvas-${process.pid}.html`);
fs.writeFileSync(bareCanvasFile, bareCanvas(1000 / 60));
const server = await serveSite({ extra: { '/bare-canvas.html': bareCanvasFile } });
// KOVIR_MEASURE_PART=LIST (of size, starts, waiting, engine; all of them unless told) measures
// only those parts: the sizes; the starts (cold loads); the processor figures of waiting and
// animated pages, which count only their own processes' time and may run beside other work on
// other processors; the engine in WebAssembly against the native one.
const parts = new Set((process.env.KOVIR_MEASURE_PART || 'size,starts,waiting,engine').split(','));
try {
  if (parts.has('size')) measureSize();
  if (parts.has('starts')) {
    await measureStart(server);
    await measureOneFileStart();
  }
  // The processor figures side by side, each in a chromium of its own that counts only its own
  // processes: together they keep a small part of one core busy (the ring animation most, about
  // 5 %), so their windows overlap rather than follow one another.
  const measured = !parts.has('waiting') ? [] : await Promise.all([
    measureCpu(server, 'chromium with a blank page, its renderer', null, null),
    measureCpu(server, 'a bare canvas changed every 267 ms (the blink), its renderer', null, null,
               bareCanvas(267)),
    measureCpu(server, 'a bare canvas changed every 1/60 s (an animation), its renderer', null,
               null, bareCanvas(1000 / 60)),
    measureCpu(server, 'a bare canvas of 40 x 30 pixels changed every 1/60 s, its renderer', null,
               null, bareCanvas(1000 / 60, 40, 30)),
    measureCpu(server, 'a waiting page (the help menu), its renderer process\'s processor time', 0.1,
               (page) => waitForText(page, ...screens.title)),
    measureCpu(server, 'a blinking prompt (the first reply), its renderer process\'s processor time', 1,
               async (page) => {
                 await waitForText(page, ...screens.title);
                 await press(page, '{Space}{Space}{Space}{Space}');
               }),
    // A canvas changed 60 times a second costs chromium itself more than the animation's 5 %
    // (see the bare canvases above): what the page is held to is its own work beside that.
    measureCpu(server, 'the ring animation, its renderer process\'s processor time',
               { own: kRingsOwnLimit, why: 'a bare canvas changed as often is the floor' },
               typeSmallProblemToAnimation),
  ]);
  for (const one of measured) {
    if (one) for (const line of one.lines) console.log(line);
  }
  const bare = measured[2]?.share;
  const rings = measured[6]?.share;
  if (bare !== undefined && rings !== undefined) {
    console.log(`chromium: the ring animation / a bare canvas changed as often, renderers: ` +
                `${(rings.renderer / bare.renderer).toFixed(2)} times`);
    figure('chromium: the ring animation / a bare canvas changed as often, all its processes',
           rings.total / bare.total, 'times', kRingsOverBareLimit);
  }
  if (parts.has('waiting')) {
    await measureOtherEngine(server, 'firefox');
    await measureOtherEngine(server, 'webkit');
  }
  if (parts.has('engine')) measureEngine();
} finally {
  server.close();
  fs.rmSync(bareCanvasFile, { force: true });
}
process.exit(failed ? 1 : 0);

// The page's test hook types a key script on virtual time, as kovir-replay does: at every key
// wait the page is kovir-replay's page for the keys up to there, pixel for pixel; the printouts
// are the file printer's text; the Web Audio calls are the replay's tones; the canvas shows the
// page with the window's sharp scaling. The small problem's pages and the canvas are held so in
// chromium and in firefox.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  firstDifference, imageHash, nativeBuild, openPage, replay, replayPage, scriptPrefix,
  scriptSteps, serveSite, startChromium, startFirefox,
} from './support.mjs';

const enters = (n) => '{Enter}'.repeat(n);
// A small problem from the title to its end: the help pages, the entry screens, a shown layout
// printed from its screen, the rest of the layouts, the animation, the optimum layout printed.
export const smallRun =
  '{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}' +
  '{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}' +
  `{Backspace}{Space}{Enter}${enters(20)}{Space}{Backspace}{Space}{Enter}`;
const largestRun = execFileSync('bash', [
  path.join(path.dirname(new URL(import.meta.url).pathname), '../../bench/largest_problem_keys.sh'),
], { encoding: 'utf8' });
const kClock = 36000;

let server;
const browsers = {};
before(async () => {
  server = await serveSite();
  browsers.chromium = await startChromium();
  browsers.firefox = await startFirefox();
});
after(async () => {
  for (const browser of Object.values(browsers)) await browser.close();
  server.close();
});

// Runs `keys` through the page's test hook; returns every key wait (its keys before, kind and
// page hash), the printouts and the tones that reached Web Audio.
async function hookRun(keys, viewport = { width: 1024, height: 800 }, engine = 'chromium') {
  const page = await openPage(browsers[engine], viewport);
  await page.evaluateOnNewDocument((script, clock) => {
    const hash = (rgba) => {
      let h = 0x811c9dc5;
      for (let i = 0; i < rgba.length; ++i) {
        if (i % 4 === 3) continue;
        h ^= rgba[i];
        h = Math.imul(h, 0x01000193) >>> 0;
      }
      return h.toString(16);
    };
    const tones = [];
    const start = OscillatorNode.prototype.start;
    const stop = OscillatorNode.prototype.stop;
    OscillatorNode.prototype.start = function (when) {
      this.kovirStart = when;
      return start.apply(this, arguments);
    };
    OscillatorNode.prototype.stop = function (when) {
      tones.push({ frequency: this.frequency.value, seconds: when - this.kovirStart,
                   type: this.type });
      return stop.apply(this, arguments);
    };
    window.KOVIR_TEST = {
      keys: script,
      clock,
      printouts: [],
      waits: [],
      tones,
      onKeyWait(w) {
        this.waits.push({ keysBefore: w.keysBefore, kind: w.kind,
                          hash: `${w.width}x${w.height}:${hash(w.rgba)}` });
        if (w.kind === 'end') this.ended = true;
      },
    };
  }, keys, kClock);
  await page.goto(server.url);
  await page.waitForFunction(() => window.KOVIR_TEST.ended, { timeout: 120000, polling: 200 });
  const result = await page.evaluate(() => ({
    waits: window.KOVIR_TEST.waits,
    printouts: window.KOVIR_TEST.printouts,
    tones: window.KOVIR_TEST.tones,
  }));
  result.page = page;
  assert.deepEqual(page.errors, []);
  return result;
}

// Each key wait's page against kovir-replay's page for the script up to there.
function checkEveryWait(keys, waits, { printer }) {
  const steps = scriptSteps(keys);
  const compared = waits.filter((w) => w.kind !== 'end');
  assert.ok(compared.length > 10, `only ${compared.length} key waits`);
  for (const wait of waits) {
    const prefix = wait.kind === 'end' ? keys : scriptPrefix(steps, wait.keysBefore);
    const expected = replayPage(prefix, { clock: kClock, printer });
    assert.equal(wait.hash, imageHash(expected.width, expected.height, expected.rgba),
                 `the page at the ${wait.kind} after ${wait.keysBefore} keys is not kovir-replay's`);
  }
  return waits.length;
}

function replayOutputs(keys) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-replay-'));
  fs.writeFileSync(path.join(dir, 'keys'), keys);
  replay(['--keys-file', path.join(dir, 'keys'), '--clock', String(kClock), '--printer',
          `file:${path.join(dir, 'printout.txt')}`, '--tones', path.join(dir, 'tones'),
          '--screenshot', path.join(dir, 'page.png')]);
  const read = (name) => (fs.existsSync(path.join(dir, name))
    ? fs.readFileSync(path.join(dir, name), 'utf8') : '');
  const outputs = { printout: read('printout.txt'), tones: read('tones'), dir };
  return outputs;
}

function checkTones(tones, replayTones) {
  const expected = replayTones.trim().split('\n').filter(Boolean).map((line) => {
    const [frequency, ticks] = line.split(' ').map(Number);
    return { frequency, ticks };
  });
  assert.equal(tones.length, expected.length, 'not as many Web Audio tones as the replay\'s');
  tones.forEach((t, i) => {
    assert.equal(t.type, 'square');
    assert.equal(t.frequency, expected[i].frequency, `tone ${i + 1}'s frequency`);
    assert.ok(Math.abs(t.seconds * 18.2 - expected[i].ticks) < 1e-6, `tone ${i + 1}'s length`);
  });
}

// The canvas as the browser shows it, held against the replay's page by the window's own check of
// sharp pixels.
async function checkCanvas(page, pagePng) {
  const box = await page.evaluate(() => {
    // What the page shows over the canvas (a headless firefox never has the focus).
    document.getElementById('ended').hidden = true;
    document.getElementById('focus').hidden = true;
    const r = document.getElementById('page').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const screen = path.join(path.dirname(pagePng), 'screen.png');
  await page.screenshot({ path: screen });
  const sharpCheck = [path.join(nativeBuild, 'tests/sharp_check'), path.join(nativeBuild, 'sharp_check')]
    .find((p) => fs.existsSync(p));
  assert.ok(sharpCheck, 'the native build has no sharp_check');
  const told = execFileSync(sharpCheck, [screen, String(box.x), String(box.y), String(box.width),
                                         String(box.height), pagePng], { encoding: 'utf8' });
  assert.match(told, /columns: shares of the screen/, told);
}

for (const engine of ['chromium', 'firefox']) {
  test(`a small problem in ${engine}: every key wait, the printouts and the tones`, async (t) => {
    const run = await hookRun(smallRun, undefined, engine);
    t.diagnostic(`${checkEveryWait(smallRun, run.waits, { printer: 'file' })} pages compared`);
    const outputs = replayOutputs(smallRun);
    assert.equal(run.printouts.length, 2);
    assert.equal(run.printouts.join(''), outputs.printout);
    checkTones(run.tones, outputs.tones);
    fs.rmSync(outputs.dir, { recursive: true, force: true });
    await run.page.close();
  });
}

test('the canvas shows the page with sharp pixels, at two sizes of the window, in chromium and firefox', async () => {
  // Up to the first shown layout (colours, lines and text), and up to the rings, drawn over the
  // last layout's page: only what changed is scaled again.
  const toRings = smallRun.slice(0, smallRun.indexOf(enters(20)) + enters(20).length);
  for (const keys of [smallRun.slice(0, smallRun.indexOf('{Backspace}')), toRings]) {
    const outputs = replayOutputs(keys);
    for (const engine of ['chromium', 'firefox']) {
      for (const [width, height] of [[1024, 800], [777, 611]]) {
        const run = await hookRun(keys, { width, height }, engine);
        await checkCanvas(run.page, path.join(outputs.dir, 'page.png'));
        await run.page.close();
      }
    }
    fs.rmSync(outputs.dir, { recursive: true, force: true });
  }
});

test('the largest problem (118 x 100, 15 departments): every key wait and the tones', async (t) => {
  const run = await hookRun(largestRun);
  t.diagnostic(`${checkEveryWait(largestRun, run.waits, { printer: 'none' })} pages compared`);
  const outputs = replayOutputs(largestRun);
  checkTones(run.tones, outputs.tones);
  fs.rmSync(outputs.dir, { recursive: true, force: true });
  await run.page.close();
});

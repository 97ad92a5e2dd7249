// Real key presses from chromium's input, in real time, through a whole run as a user makes it,
// and the keys that a user presses by mistake.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  downloadsTo, evaluateQuietly, openPage, pageRows, press, replay, serveSite, sleep, startChromium,
  waitForFile, waitForText,
} from './support.mjs';

let server;
let chromium;
before(async () => {
  server = await serveSite();
  chromium = await startChromium();
});
after(async () => {
  await chromium.close();
  server.close();
});

const kTitle = [9, 22, ' PLANT  LAY-OUT  GENERATING  SOFTWARE '];
const kParametersDone = [22, 57, '    <Esc = Quit>    '];
const kAreasDone = [23, 3, '<MODIFY = BckSpc>   <Continue = Spc>'];
const kChartDone = [22, 21, '< MODIFY = BckSpc >   < Continue = Spc >'];
const kLayoutShown = [21, 2, '<BackSpc>'];
const kPrintoutStrip = [23, 25, ' Press SpaceBar to Continue '];
const kPrintoutEnd = [23, 25, ' Press  Enter  to  Continue '];
const kAnimation = [14, 29, 'Press SpaceBar to View'];
const kOptimum = [2, 28, 'CLOSENESS  RATING ='];
const kNotReady = [20, 23, '║  The Printer is Not Ready !  ║'];

// Web Audio's square waves as the page starts and stops them.
async function recordTones(page) {
  await page.evaluateOnNewDocument(() => {
    window.kovirTones = [];
    const start = OscillatorNode.prototype.start;
    const stop = OscillatorNode.prototype.stop;
    OscillatorNode.prototype.start = function (when) {
      this.kovirStart = when;
      return start.apply(this, arguments);
    };
    OscillatorNode.prototype.stop = function (when) {
      window.kovirTones.push([this.frequency.value, (when - this.kovirStart) * 18.2]);
      return stop.apply(this, arguments);
    };
  });
}

const at = (page, [row, column, text]) => waitForText(page, row, column, text);

test('a whole run typed on the keyboard: its printout and tones are the replay\'s of its keys', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-downloads-'));
  const page = await openPage(chromium);
  await recordTones(page);
  await downloadsTo(page, folder);
  await page.goto(server.url);
  await at(page, kTitle);
  // The three help pages and the menu: each Space shows another page.
  const seen = [];
  for (let i = 0; i < 4; ++i) {
    seen.push((await pageRows(page)).join('\n'));
    await press(page, '{Space}');
    await sleep(150);
  }
  assert.equal(new Set(seen).size, 4, 'the help pages did not turn');
  await press(page, '100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}');
  await at(page, kParametersDone);
  await press(page, '{Enter}500{Enter}100{Enter}200{Enter}');
  await at(page, kAreasDone);
  await press(page, '{Space}a{Enter}E{Enter}u{Enter}');
  await at(page, kChartDone);
  await press(page, '{Space}');
  await at(page, kLayoutShown);
  // The layout shown is printed from its screen, and downloaded.
  await press(page, '{Backspace}');
  await at(page, kPrintoutStrip);
  await press(page, '{Space}');
  await at(page, kPrintoutEnd);
  await press(page, '{Enter}');
  const printout = await waitForFile(path.join(folder, 'kovir-printout-1.txt'));
  // Its print view, in the page: the same text, ready for the browser's print dialog.
  await page.click('#printouts button');
  assert.equal(await page.$eval('#print-view pre', (e) => e.textContent), printout);
  await press(page, '{Esc}');
  assert.equal(await page.$eval('#print-view', (e) => e.hidden), true);
  await sleep(300);
  await press(page, '{Enter}');
  // Every further layout goes on with Enter, until the animation asks for Space.
  for (let i = 0; ; ++i) {
    assert.ok(i < 100, 'the optimum layout screen never came');
    const rows = await pageRows(page);
    if ((rows[kAnimation[0] - 1] || '').includes(kAnimation[2])) break;
    if ((rows[20] || '').includes('<Enter>')) await press(page, '{Enter}');
    await sleep(200);
  }
  await press(page, '{Space}');
  await at(page, kOptimum);
  await press(page, '{Esc}');
  await page.waitForSelector('#ended:not([hidden])');
  // The run's keys, downloaded, play back to the same printout and the same tones.
  await page.click('#save-keys');
  const keys = await waitForFile(path.join(folder, 'kovir-keys.txt'));
  fs.writeFileSync(path.join(folder, 'run.keys'), keys);
  replay(['--keys-file', path.join(folder, 'run.keys'), '--printer',
          `file:${path.join(folder, 'replayed.txt')}`, '--tones', path.join(folder, 'tones')]);
  assert.equal(printout, fs.readFileSync(path.join(folder, 'replayed.txt'), 'utf8'));
  assert.match(printout, /TOTAL {2}CLOSENESS {2}RATING = /);
  const tones = await page.evaluate(() => window.kovirTones);
  const expected = fs.readFileSync(path.join(folder, 'tones'), 'utf8').trim().split('\n')
    .map((line) => line.split(' ').map(Number));
  assert.equal(tones.length, expected.length);
  tones.forEach(([frequency, ticks], i) => {
    assert.equal(frequency, expected[i][0]);
    assert.ok(Math.abs(ticks - expected[i][1]) < 1e-6);
  });
  // The run report is there too, ending with the best layout.
  await page.click('#save-report');
  const report = await waitForFile(path.join(folder, 'kovir-report.jsonl'));
  assert.match(report.trim().split('\n').pop(), /"type":"end"/);
  assert.deepEqual(page.errors, []);
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

test('Backspace at every screen never leaves the page', async () => {
  const page = await openPage(chromium);
  await page.goto('about:blank');
  await page.goto(server.url);
  let navigations = 0;
  page.on('framenavigated', () => ++navigations);
  const backspace = async () => {
    await press(page, '{Backspace}');
    await sleep(100);
    assert.equal(navigations, 0, 'Backspace left the page');
    assert.equal(page.url(), server.url);
  };
  await at(page, kTitle);
  await backspace();  // the title with its help
  for (let i = 0; i < 3; ++i) {
    await press(page, '{Space}');
    await backspace();  // each help page, then the menu (where it shows the help again)
  }
  await press(page, '{Space}{Space}{Space}{Space}');
  await backspace();  // the first field of the parameters
  await press(page, '100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}');
  await at(page, kParametersDone);
  await press(page, '{Enter}5');
  await backspace();  // an area's reply
  await press(page, '500{Enter}100{Enter}200{Enter}');
  await at(page, kAreasDone);
  await press(page, '{Space}x');
  await backspace();  // a chart code's reply
  await press(page, 'a{Enter}E{Enter}u{Enter}');
  await at(page, kChartDone);
  await press(page, '{Space}');
  await at(page, kLayoutShown);
  await backspace();  // a shown layout: printed
  await at(page, kPrintoutStrip);
  await backspace();  // the printout's own prompts
  await press(page, '{Space}');
  await at(page, kPrintoutEnd);
  await press(page, '{Enter}');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a page reloaded in the middle of a run starts afresh', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await at(page, kTitle);
  await press(page, '{Space}{Space}{Space}{Space}1234');
  for (let i = 0; !(await pageRows(page)).join('\n').includes('1234'); ++i) {
    assert.ok(i < 100, 'the reply was not typed');
    await sleep(50);
  }
  await page.reload();
  await at(page, kTitle);
  assert.ok(!(await pageRows(page)).join('\n').includes('1234'), 'the reply outlived the reload');
  await press(page, '{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}');
  await at(page, kParametersDone);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a printout that the browser would not let the page download is "not ready"', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await at(page, kTitle);
  // Keys that the page's script makes up carry no user activation: no download may start.
  const dispatch = (script) => evaluateQuietly(page, `for (const key of ${JSON.stringify(
    script.match(/\{[A-Za-z]+\}|./g).map((t) => (t === '{Space}' ? ' '
      : t.startsWith('{') ? t.slice(1, -1) : t)))}) {
    window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  }`);
  await dispatch('{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}');
  await at(page, kParametersDone);
  await dispatch('{Enter}500{Enter}100{Enter}200{Enter}');
  await at(page, kAreasDone);
  await dispatch('{Space}a{Enter}E{Enter}u{Enter}');
  await at(page, kChartDone);
  await dispatch('{Space}');
  await at(page, kLayoutShown);
  assert.equal(await evaluateQuietly(page, 'navigator.userActivation.hasBeenActive'), false);
  await dispatch('{Backspace}');
  await at(page, kNotReady);
  assert.match(await evaluateQuietly(page, "document.getElementById('told').textContent"),
               /download/);
  assert.equal(await evaluateQuietly(page, "document.querySelectorAll('#printouts a').length"), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

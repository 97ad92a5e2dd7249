// The page in WebKit, Safari's engine (Debian's WebKitGTK WebDriver and its MiniBrowser, under
// Xvfb): kovir.html from disk at kovir-replay's first page, the browser's keys kept for the
// program, a problem by Open problem and by a shared link typed in up to the replay's page, the
// canvas's sharp pixels, a printout offered with the file printer's text, the served site offline
// once visited.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  imageHash, linkFragment, nativeBuild, oneFile, pageHash, replayPage, replayProblemHash,
  screens, serveSite, sleep, startWebKit, typedToChartPrompt, waitForText, writePng,
} from './support.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const example = (name) => path.join(root, 'examples', name);
const kPrintoutStrip = [23, 25, ' Press SpaceBar to Continue '];
const kPrintoutEnd = [23, 25, ' Press  Enter  to  Continue '];

let server;
let webkit;
let page;
before(async () => {
  server = await serveSite();
  webkit = await startWebKit();
  page = webkit.page;
});
after(async () => {
  await webkit.close();
  await server.close();
});

// Waits until `expression` is true in the page.
async function waitFor(expression, what, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  while (!(await page.evaluate(expression).catch(() => false))) {
    if (Date.now() > until) throw new Error(`${what} never came`);
    await sleep(50);
  }
}

test('webkit: kovir.html from disk starts at the replay\'s first page', async () => {
  await page.goto(`file://${oneFile}`);
  await waitForText(page, ...screens.title);
  const title = replayPage('');
  assert.equal(await pageHash(page), imageHash(title.width, title.height, title.rgba));
});

test('webkit: the browser\'s own keys are the program\'s; Ctrl+[ is Esc', async () => {
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await page.evaluate(`window.kovirSeen = [];
    window.addEventListener('keydown', (e) => kovirSeen.push([e.key, e.defaultPrevented])); 1`);
  const keys = ['Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown',
                'Delete', 'Insert'];
  for (let f = 1; f <= 10; ++f) keys.push(`F${f}`);
  await page.keys(keys);
  await waitFor(`kovirSeen.length >= ${keys.length}`, 'every key');
  for (const [key, kept] of await page.evaluate('kovirSeen')) {
    assert.ok(kept, `${key} went on to the browser`);
  }
  // The same page still: nothing went back or reloaded.
  assert.equal(await page.evaluate('Array.isArray(window.kovirSeen)'), true);
  await page.keys(['['], { ctrl: true });
  await waitFor("!document.getElementById('ended').hidden", 'the end of the program');
});

test('webkit: Open problem and a shared link type the problem in, up to the replay\'s page', async () => {
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const input = await page.call('POST', '/element', { using: 'css selector', value: '#problem-file' });
  await page.call('POST', `/element/${Object.values(input)[0]}/value`,
                  { text: example('clinic.kovir.toml') });
  await typedToChartPrompt(page);
  assert.equal(await pageHash(page), replayProblemHash(example('clinic.kovir.toml')));

  const link = linkFragment(fs.readFileSync(example('press-shop.kovir.toml')), 'press-shop.kovir.toml');
  await page.goto(server.url + '?fresh' + link);
  await typedToChartPrompt(page);
  assert.equal(await pageHash(page), replayProblemHash(example('press-shop.kovir.toml')));
});

test('webkit: the canvas shows a layout with sharp pixels; a printout is offered with the file printer\'s text', async () => {
  const link = linkFragment(fs.readFileSync(example('clinic.kovir.toml')), 'clinic.kovir.toml');
  await page.goto(`file://${oneFile}${link}`);
  await typedToChartPrompt(page);
  await page.keys(['Space']);
  await waitForText(page, ...screens.layoutShown);
  // The canvas as WebKit shows it, held against the program's page (the layout is the one of the
  // page's clock) by the window's own check of sharp pixels.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-webkit-'));
  writePng(path.join(work, 'page.png'), await page.evaluate(`(() => {
    const width = Module._kovir_page_width();
    const height = Module._kovir_page_height();
    const pixels = Module._kovir_page_image();
    return { width, height, rgba: Array.from(HEAPU8.subarray(pixels, pixels + width * height * 4)) };
  })()`));
  const box = await page.evaluate(`(() => {
    document.getElementById('focus').hidden = true;
    const r = document.getElementById('page').getBoundingClientRect();
    return [r.x, r.y, r.width, r.height];
  })()`);
  fs.writeFileSync(path.join(work, 'screen.png'), Buffer.from(await page.call('GET', '/screenshot'), 'base64'));
  const told = execFileSync(path.join(nativeBuild, 'tests/sharp_check'),
                            [path.join(work, 'screen.png'), ...box.map(String), path.join(work, 'page.png')],
                            { encoding: 'utf8' });
  assert.match(told, /columns: shares of the screen/, told);
  fs.rmSync(work, { recursive: true, force: true });
  await page.keys(['Backspace']);
  await waitForText(page, ...kPrintoutStrip);
  await page.keys(['Space']);
  await waitForText(page, ...kPrintoutEnd);
  await page.keys(['Enter']);
  await waitFor("document.querySelectorAll('#printouts a').length === 1", 'the printout\'s link');
  const printout = await page.evaluate(
    "fetch(document.querySelector('#printouts a').href).then((r) => r.text())");
  assert.match(printout, /TOTAL {2}CLOSENESS {2}RATING = /);
});

test('webkit: once visited the served site opens with no network', async () => {
  const offline = await serveSite();
  await page.goto(offline.url);
  await waitForText(page, ...screens.title);
  await waitFor('navigator.serviceWorker.controller !== null', 'the service worker', 30000);
  offline.setOffline(true);
  await page.goto(offline.url);
  await waitForText(page, ...screens.title);
  await offline.close();
});

// The page around the program: the keys it keeps from the browser, the focus it asks for, full
// screen, the canvas's size, the blinking cursor, Ctrl+C and F12.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  evaluateQuietly, imageHash, openPage, pageRows, readPng, replayPage, serveSite, sleep,
  startChromium, waitForText,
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
const atTitle = (page) => waitForText(page, ...kTitle);
const canvasSize = (page) => evaluateQuietly(page,
  "(() => { const c = document.getElementById('page'); return [c.width, c.height]; })()");

test('the browser\'s own keys are the program\'s on the page, and arrows edit a reply', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await atTitle(page);
  await evaluateQuietly(page, `window.kovirSeen = [];
    window.addEventListener('keydown', (e) => kovirSeen.push([e.key, e.defaultPrevented]));`);
  let navigations = 0;
  page.on('framenavigated', () => ++navigations);
  const keys = ['Backspace', 'Escape', 'Tab', 'Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
                'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Delete', 'Insert'];
  for (let f = 1; f <= 10; ++f) keys.push(`F${f}`);
  // At the help menu: Esc would end the program, so it comes last, on its own.
  for (const key of keys.filter((k) => k !== 'Escape' && k !== 'Space' && k !== 'Backspace')) {
    await page.keyboard.press(key);
  }
  await sleep(300);
  const seen = await evaluateQuietly(page, 'kovirSeen');
  for (const [key, kept] of seen) assert.ok(kept, `${key} went on to the browser`);
  assert.equal(seen.length, keys.length - 3);
  assert.equal(navigations, 0);
  // Through the help pages to the first reply: 12, Left, 3 reads 132.
  for (let i = 0; i < 4; ++i) await page.keyboard.press('Space');
  await page.keyboard.type('12');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('3');
  for (let i = 0; !(await pageRows(page)).join('\n').includes('132'); ++i) {
    assert.ok(i < 100, 'the arrow did not move the cursor in the reply');
    await sleep(50);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the page asks for a click until it has the keyboard', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await atTitle(page);
  const other = await openPage(chromium);
  await other.bringToFront();
  await sleep(200);
  const noticeShown = () => evaluateQuietly(page,
    "!document.getElementById('focus').hidden && document.getElementById('focus').textContent");
  assert.equal(await evaluateQuietly(page, 'document.hasFocus()'), false);
  assert.match(String(await noticeShown()), /Click the page/);
  await other.close();
  await page.bringToFront();
  await page.mouse.click(300, 300);
  await sleep(200);
  assert.equal(await noticeShown(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('full screen with Alt+Enter and with the button; the canvas keeps 4:3 at every size',
     async () => {
  const page = await openPage(chromium, { width: 1000, height: 700 });
  await page.goto(server.url);
  await atTitle(page);
  const full = () => evaluateQuietly(page,
    'document.fullscreenElement ? document.fullscreenElement.id : null');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await sleep(300);
  assert.equal(await full(), 'screen');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await sleep(300);
  assert.equal(await full(), null);
  await page.click('#full-screen');
  await sleep(300);
  assert.equal(await full(), 'screen');
  await evaluateQuietly(page, 'document.exitFullscreen()');
  await sleep(300);
  // Alt+Enter reached no prompt: the help menu is as it was.
  await atTitle(page);
  for (const [width, height] of [[1000, 700], [640, 900], [1600, 500]]) {
    await page.setViewport({ width, height });
    await sleep(300);
    const [w, h] = await canvasSize(page);
    const room = [width, height - (await evaluateQuietly(page,
      "document.getElementById('bar').getBoundingClientRect().height"))];
    assert.equal(h, Math.floor((w * 3) / 4), `${w} x ${h} is not 4:3`);
    assert.ok(w === room[0] || w === Math.floor((room[1] * 4) / 3), `${w} x ${h} in ${room}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the cursor of a reply blinks on the canvas', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await atTitle(page);
  for (let i = 0; i < 4; ++i) await page.keyboard.press('Space');
  await sleep(300);
  const looks = [];
  for (let i = 0; i < 8; ++i) {
    looks.push(await evaluateQuietly(page, "document.getElementById('page').toDataURL()"));
    await sleep(134);
  }
  const kinds = new Set(looks);
  assert.equal(kinds.size, 2, 'the cursor does not blink between two looks');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Ctrl+C puts the page\'s text on the clipboard; F12 downloads the page as a PNG', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-downloads-'));
  const page = await openPage(chromium);
  await page.browserContext().overridePermissions(server.url,
                                                  ['clipboard-read', 'clipboard-write']);
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.goto(server.url);
  await atTitle(page);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await sleep(300);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, (await pageRows(page)).join('\n'));
  assert.match(copied, /PLANT {2}LAY-OUT {2}GENERATING {2}SOFTWARE/);
  await page.keyboard.press('F12');
  const file = path.join(folder, 'kovir-1.png');
  for (let i = 0; !fs.existsSync(file); ++i) {
    assert.ok(i < 100, 'F12 downloaded no picture');
    await sleep(50);
  }
  await sleep(200);
  const picture = readPng(fs.readFileSync(file));
  const title = replayPage('');
  assert.equal(imageHash(picture.width, picture.height, picture.rgba),
               imageHash(title.width, title.height, title.rgba));
  assert.deepEqual(page.errors, []);
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The page in firefox (Debian's ESR, over WebDriver BiDi), as a student on another computer would
// have it: the browser's keys kept for the program, a problem opened by Open problem and by a
// shared link up to kovir-replay's page, a printout and the run book downloaded, kovir.html from
// disk, the served site offline once visited. (Its pages at every key wait and its canvas are
// held against the replay's in same_pages.)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  imageHash, linkFragment, oneFile, openPage, pageHash, press, replayPage, replayProblemHash,
  screens, serveSite, sleep, startFirefox, typedToChartPrompt, waitForFile, waitForText,
} from './support.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const example = (name) => path.join(root, 'examples', name);
const kPrintoutStrip = [23, 25, ' Press SpaceBar to Continue '];
const kPrintoutEnd = [23, 25, ' Press  Enter  to  Continue '];

const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-firefox-downloads-'));
let server;
let firefox;
before(async () => {
  server = await serveSite();
  firefox = await startFirefox({ downloads });
});
after(async () => {
  await firefox.close();
  await server.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('firefox: the browser\'s own keys are the program\'s; Ctrl+[ is Esc', async () => {
  const page = await openPage(firefox);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await page.evaluate(() => {
    window.kovirSeen = [];
    window.addEventListener('keydown', (e) => window.kovirSeen.push([e.key, e.defaultPrevented]));
  });
  let navigations = 0;
  page.on('framenavigated', () => ++navigations);
  const keys = ['Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown',
                'Delete', 'Insert'];
  for (let f = 1; f <= 10; ++f) keys.push(`F${f}`);
  for (const key of keys) await page.keyboard.press(key);
  for (let i = 0; (await page.evaluate(() => window.kovirSeen.length)) < keys.length; ++i) {
    assert.ok(i < 100, 'not every key came to the page');
    await sleep(50);
  }
  for (const [key, kept] of await page.evaluate(() => window.kovirSeen)) {
    assert.ok(kept, `${key} went on to the browser`);
  }
  assert.equal(navigations, 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'page');
  // Esc at the title ends the program: so does Ctrl+[.
  await page.keyboard.down('Control');
  await page.keyboard.press('BracketLeft');
  await page.keyboard.up('Control');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('firefox: in full screen, where Esc is the browser\'s, the page says Ctrl+[ is the Esc', async () => {
  const page = await openPage(firefox);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  assert.equal(await page.evaluate(() => !!(navigator.keyboard && navigator.keyboard.lock)), false);
  await page.click('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10000 });
  await page.waitForSelector('#full-screen-note:not([hidden])', { timeout: 10000 });
  assert.match(await page.$eval('#full-screen-note', (e) => e.textContent), /Ctrl\+\[ is KOVIR's Esc/);
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForSelector('#full-screen-note', { hidden: true, timeout: 10000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('firefox: Open problem and a shared link type the problem in, up to the replay\'s page', async () => {
  const page = await openPage(firefox);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const input = await page.$('#problem-file');
  await Promise.all([page.waitForNavigation(), input.uploadFile(example('clinic.kovir.toml'))]);
  await typedToChartPrompt(page);
  assert.equal(await pageHash(page), replayProblemHash(example('clinic.kovir.toml')));

  await page.click('#share-problem');
  await page.waitForSelector('#share:not([hidden])');
  const link = await page.$eval('#share-link', (e) => e.value);
  const expected = linkFragment(fs.readFileSync(example('press-shop.kovir.toml')), 'press-shop.kovir.toml');
  assert.match(link, /#problem=[A-Za-z0-9_-]+&name=clinic\.kovir\.toml$/);
  const other = await openPage(firefox);
  await other.goto(server.url + expected);
  await typedToChartPrompt(other);
  assert.equal(await pageHash(other), replayProblemHash(example('press-shop.kovir.toml')));
  // Only the address after # changes: the page under way reloads itself with the link's
  // problem, and until then it still shows the other problem's chart prompt.
  await other.evaluate(() => { window.kovirBeforeLink = true; });
  await other.goto(link);
  for (let i = 0; await other.evaluate(() => window.kovirBeforeLink === true).catch(() => true); ++i) {
    assert.ok(i < 400, 'the page never reloaded for the link');
    await sleep(50);
  }
  await typedToChartPrompt(other);
  assert.equal(await pageHash(other), replayProblemHash(example('clinic.kovir.toml')));
  assert.deepEqual(other.errors, []);
  assert.deepEqual(page.errors, []);
  await other.close();
  await page.close();
});

test('firefox: once visited the served site opens with no network', async () => {
  const offline = await serveSite();
  const page = await openPage(firefox);
  await page.goto(offline.url);
  await waitForText(page, ...screens.title);
  for (let i = 0; !(await page.evaluate(() => navigator.serviceWorker.controller !== null)); ++i) {
    assert.ok(i < 400, 'the service worker never took the page');
    await sleep(50);
  }
  offline.setOffline(true);
  await page.reload();
  await waitForText(page, ...screens.title);
  assert.deepEqual(page.errors, []);
  await page.close();
  await offline.close();
});

test('firefox: kovir.html from disk: the first page, a printout and the run book downloaded', async () => {
  const page = await openPage(firefox);
  await page.goto(`file://${oneFile}`);
  await waitForText(page, ...screens.title);
  const title = replayPage('');
  assert.equal(await pageHash(page), imageHash(title.width, title.height, title.rgba));
  await page.goto(`file://${oneFile}${linkFragment(fs.readFileSync(example('clinic.kovir.toml')), 'clinic.kovir.toml')}`);
  await page.reload();
  await typedToChartPrompt(page);
  await press(page, '{Space}');
  await waitForText(page, ...screens.layoutShown);
  await press(page, '{Backspace}');
  await waitForText(page, ...kPrintoutStrip);
  await press(page, '{Space}');
  await waitForText(page, ...kPrintoutEnd);
  await press(page, '{Enter}');
  assert.match(await waitForFile(path.join(downloads, 'kovir-printout-1.txt')),
               /TOTAL {2}CLOSENESS {2}RATING = /);
  await page.click('#save-book');
  const book = await waitForFile(path.join(downloads, 'kovir-run-book.html'));
  assert.match(book, /<p class="note">Problem file: <code>clinic\.kovir\.toml<\/code><\/p>/);
  assert.match(book, /Reception/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

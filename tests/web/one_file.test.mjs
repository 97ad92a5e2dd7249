// kovir.html, the page in one file, opened from disk: it fetches nothing, its first page is
// kovir-replay's, and a problem, a printout and the run book work as on the served page; the
// served page opened from disk says what to do instead.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  downloadsTo, imageHash, linkFragment, oneFile, openPage, pageHash, press, replayPage, screens,
  site, startChromium, typedToChartPrompt, waitForFile, waitForText,
} from './support.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const clinic = path.join(root, 'examples', 'clinic.kovir.toml');
const kPrintoutStrip = [23, 25, ' Press SpaceBar to Continue '];
const kPrintoutEnd = [23, 25, ' Press  Enter  to  Continue '];

let chromium;
before(async () => {
  chromium = await startChromium();
});
after(async () => {
  await chromium.close();
});

test('kovir.html from disk fetches nothing and starts at the replay\'s first page', async () => {
  const page = await openPage(chromium);
  const fetched = [];
  page.on('request', (request) => fetched.push(request.url()));
  await page.goto(`file://${oneFile}`);
  await waitForText(page, ...screens.title);
  const title = replayPage('');
  assert.equal(await pageHash(page), imageHash(title.width, title.height, title.rgba));
  const others = fetched.filter((url) => url !== `file://${oneFile}` && !/^(data|blob):/.test(url));
  assert.deepEqual(others, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('kovir.html from disk: a problem by link, a printout and the run book downloaded', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-downloads-'));
  const page = await openPage(chromium);
  await downloadsTo(page, folder);
  await page.goto(`file://${oneFile}${linkFragment(fs.readFileSync(clinic), 'clinic.kovir.toml')}`);
  await typedToChartPrompt(page);
  await press(page, '{Space}');
  await waitForText(page, ...screens.layoutShown);
  await press(page, '{Backspace}');
  await waitForText(page, ...kPrintoutStrip);
  await press(page, '{Space}');
  await waitForText(page, ...kPrintoutEnd);
  await press(page, '{Enter}');
  assert.match(await waitForFile(path.join(folder, 'kovir-printout-1.txt')), /TOTAL {2}CLOSENESS {2}RATING = /);
  await page.click('#save-book');
  const book = await waitForFile(path.join(folder, 'kovir-run-book.html'));
  assert.match(book, /<p class="note">Problem file: <code>clinic\.kovir\.toml<\/code><\/p>/);
  assert.match(book, /Reception/);
  assert.deepEqual(page.errors, []);
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

test('the served page opened from disk says to open kovir.html or to serve the folder', async () => {
  const page = await openPage(chromium);
  await page.goto(`file://${path.join(site, 'index.html')}`);
  await page.waitForSelector('#cannot-start:not([hidden])', { timeout: 20000 });
  const told = await page.$eval('#cannot-start', (e) => e.innerText);
  assert.match(told, /open kovir\.html instead/);
  assert.match(told, /serve this folder/);
  assert.doesNotMatch(told, /could not start/);
  await page.close();
});

// Problem files in the browser: the "Open problem" button and ?problem=URL type a problem in up
// to the relations chart's closing prompt, and the page there is kovir-replay's for --problem of
// the same file, pixel for pixel; a file with faults shows kovir-replay's messages and types
// nothing; a failed fetch says why; the run book at the end of a run is the one that
// kovir-replay --book writes for the same run, and the "Run book" button gives the run so far.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  downloadsTo, faultsShown, imageHash, openPage, pageHash, pageRows, readPng, replay,
  replayProgram, screens, serveSite, sleep, startChromium, typedToChartPrompt, waitForFile,
  waitForText,
} from './support.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const example = (name) => path.join(root, 'examples', name);
const kClock = 36000;
// The rest of a run from the chart's closing prompt: every shown layout gone on from, then the
// optimum layout's screen.
const restOfRun = '{Space}' + '{wait 2}{Enter}'.repeat(30) + '{wait 3}{Space}';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-problems-'));
// A problem file with faults: an area beyond the plant's capacity, a code that is none, a
// department count outside 2..15 is left for the unit tests.
const bad = path.join(work, 'bad.kovir.toml');
fs.writeFileSync(bad, fs.readFileSync(example('clinic.kovir.toml'), 'utf8')
  .replace('areas = [180, 90,', 'areas = [1800, 90,')
  .replace('"-  A  E  O  U  I  E  U"', '"-  A  E  O  Q  I  E  U"'));

// Over the page's limit of 1 MiB, and served as the test server serves every file: in chunks,
// with no length told before.
const long = path.join(work, 'long.kovir.toml');
fs.writeFileSync(long, `# ${'x'.repeat((1 << 20) + 100)}\n`);

let server;
let chromium;
before(async () => {
  server = await serveSite({ extra: {
    '/examples/clinic.kovir.toml': example('clinic.kovir.toml'),
    '/examples/press-shop.kovir.toml': example('press-shop.kovir.toml'),
    '/bad.kovir.toml': bad,
    '/long.kovir.toml': long,
  } });
  chromium = await startChromium();
});
after(async () => {
  await chromium.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// kovir-replay's page at the chart's closing prompt for --problem FILE.
function replayProblemPage(file) {
  const png = path.join(work, `${path.basename(file)}.png`);
  fs.rmSync(png, { force: true });
  replay(['--problem', file, '--screenshot', png]);
  const image = readPng(fs.readFileSync(png));
  return imageHash(image.width, image.height, image.rgba);
}

// Opens `file` with the page's button: the file chooser, then the fresh page it reloads to.
async function openWithButton(page, file, { reloads = true } = {}) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-problem')]);
  if (!reloads) {
    await chooser.accept([file]);
    return;
  }
  await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
}

test('the Open problem button types the problem in visibly, up to the replay\'s page at the chart\'s prompt', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const start = Date.now();
  await openWithButton(page, example('clinic.kovir.toml'));
  const pagesSeen = await typedToChartPrompt(page);
  // 8 departments: some 90 keys, each after 30 ms of the page shown.
  assert.ok(Date.now() - start > 2000, `typed in ${Date.now() - start} ms`);
  assert.ok(pagesSeen >= 10, `only ${pagesSeen} pages seen while it was typed`);
  assert.equal(await pageHash(page), replayProblemPage(example('clinic.kovir.toml')));
  assert.equal(await page.$eval('#problem-faults', (e) => e.hidden), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('?problem=URL fetches the problem and types it in, up to the replay\'s page', async () => {
  const page = await openPage(chromium);
  await page.goto(`${server.url}?problem=examples/press-shop.kovir.toml`);
  await typedToChartPrompt(page);
  assert.equal(await pageHash(page), replayProblemPage(example('press-shop.kovir.toml')));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a problem file with faults shows the replay\'s messages, and nothing is typed', async () => {
  const replayed = spawnSync(replayProgram, ['--problem', 'bad.kovir.toml'],
                             { cwd: work, encoding: 'utf8' });
  assert.equal(replayed.status, 2);
  const messages = replayed.stderr.trim().split('\n');
  assert.ok(messages.length >= 2 && messages.every((m) => /^bad\.kovir\.toml:\d+: /.test(m)),
            replayed.stderr);

  // By the button: the run under way is left as it is (no reload, the title page waits).
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const titleRows = await pageRows(page);
  await openWithButton(page, bad, { reloads: false });
  assert.deepEqual(await faultsShown(page), messages);
  await sleep(500);
  assert.deepEqual(await pageRows(page), titleRows);

  // By the address: the messages name the URL; the program waits at its title page, untyped.
  await page.goto(`${server.url}?problem=/bad.kovir.toml`);
  assert.deepEqual(await faultsShown(page), messages.map((m) => `/${m}`));
  await waitForText(page, ...screens.title);
  await sleep(1000);
  assert.deepEqual(await pageRows(page), titleRows);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The page reads a problem's floating-point values without the C++ streams the desktop reads
// them through: each of these reads as the desktop reads it (a value too large for a double
// refused, one too small for it read as 0).
const floatCases = [
  { name: 'float-plain.kovir.toml', length: '48.0e0', typed: true },
  { name: 'float-long.kovir.toml', length: '47.999999999999999999999999999', typed: true },
  { name: 'float-huge.kovir.toml', length: '4.8e400', typed: false },
  { name: 'float-over.kovir.toml', length: '1.7976931348623159e308', typed: false },
  { name: 'float-tiny.kovir.toml', length: '4.8e-400', typed: false },
];
for (const c of floatCases) {
  c.file = path.join(work, c.name);
  fs.writeFileSync(c.file, fs.readFileSync(example('clinic.kovir.toml'), 'utf8')
    .replace(/^length = 48$/m, `length = ${c.length}`));
}

test('a problem\'s floating-point values read as the desktop reads them', async () => {
  const page = await openPage(chromium);
  for (const c of floatCases) {
    const replayed = spawnSync(replayProgram, ['--problem', c.name], { cwd: work, encoding: 'utf8' });
    assert.equal(replayed.status, c.typed ? 0 : 2, `${c.length}: ${replayed.stderr}`);
    await page.goto(server.url);
    await waitForText(page, ...screens.title);
    if (c.typed) {
      await openWithButton(page, c.file);
      await typedToChartPrompt(page);
      assert.equal(await pageHash(page), replayProblemPage(c.file), c.length);
    } else {
      await openWithButton(page, c.file, { reloads: false });
      assert.deepEqual(await faultsShown(page), replayed.stderr.trim().split('\n'), c.length);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a problem that cannot be fetched is told on the page, as text, and the program starts', async () => {
  const page = await openPage(chromium);
  const cases = [
    { url: '/missing.kovir.toml', told: /^\/missing\.kovir\.toml: cannot be fetched: the server answered 404/ },
    { url: 'http://127.0.0.1:9/x.kovir.toml', told: /^http:\/\/127\.0\.0\.1:9\/x\.kovir\.toml: cannot be fetched: ./ },
    { url: '<img src=x onerror="window.injected=1">', told: /^<img src=x onerror="window\.injected=1">: cannot be fetched: the server answered 404/ },
    { url: '/long.kovir.toml', told: /^\/long\.kovir\.toml: cannot be fetched: longer than 1048576 bytes$/ },
  ];
  for (const c of cases) {
    await page.goto(`${server.url}?problem=${encodeURIComponent(c.url)}`);
    const told = await faultsShown(page);
    assert.equal(told.length, 1);
    assert.match(told[0], c.told);
    await waitForText(page, ...screens.title);
  }
  assert.equal(await page.$('#problem-faults img'), null);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The page's book against the replay's: the same but for the date and where the run came from.
function withoutSource(html) {
  return html.replace(/ · written [0-9-]+ [0-9:]+/, ' · written DATE')
    .replace(/<p class="note">Problem file: <code>[^<]*<\/code><\/p>/, 'PROBLEM FILE')
    .replace(/<p class="note">Command: <code>[^<]*<\/code><\/p>/, 'COMMAND');
}

// Two long texts equal, or the place where they part.
function assertSameText(actual, expected) {
  if (actual === expected) return;
  let i = 0;
  while (i < actual.length && actual[i] === expected[i]) ++i;
  assert.fail(`the texts part at character ${i}: ${JSON.stringify(actual.slice(i - 80, i + 80))}` +
              ` against ${JSON.stringify(expected.slice(i - 80, i + 80))}`);
}

test('the run book offered at the end of a run is the replay\'s --book of the same run', async () => {
  const page = await openPage(chromium);
  await page.evaluateOnNewDocument((keys, clock) => {
    window.KOVIR_TEST = {
      keys, clock, printouts: [], runBooks: [],
      onKeyWait(w) { if (w.kind === 'end') this.ended = true; },
    };
  }, restOfRun, kClock);
  await page.goto(`${server.url}?problem=examples/clinic.kovir.toml`);
  await page.waitForFunction(() => window.KOVIR_TEST.ended, { timeout: 120000, polling: 200 });
  const books = await page.evaluate(() => window.KOVIR_TEST.runBooks);
  assert.equal(books.length, 1);
  const book = path.join(work, 'clinic-book.html');
  replay(['--problem', example('clinic.kovir.toml'), '--keys', restOfRun, '--clock',
          String(kClock), '--book', book]);
  const expected = fs.readFileSync(book, 'utf8');
  assert.match(books[0], /<p class="note">Problem file: <code>examples\/clinic\.kovir\.toml<\/code><\/p>/);
  assert.match(books[0], /<p class="note">Command: <code>kovir \(browser\)<\/code><\/p>/);
  assert.ok(withoutSource(expected).includes('PROBLEM FILE') &&
            withoutSource(expected).includes('COMMAND'));
  assertSameText(withoutSource(books[0]), withoutSource(expected));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Run book gives the run so far; another problem asks before it ends the run under way', async () => {
  const folder = path.join(work, 'downloads');
  fs.mkdirSync(folder);
  const page = await openPage(chromium);
  await downloadsTo(page, folder);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await openWithButton(page, example('clinic.kovir.toml'));
  await typedToChartPrompt(page);
  await page.keyboard.press('Space');
  await waitForText(page, ...screens.layoutShown);
  await page.click('#save-book');
  const book = await waitForFile(path.join(folder, 'kovir-run-book.html'));
  assert.match(book, /<p class="note">Problem file: <code>clinic\.kovir\.toml<\/code><\/p>/);
  assert.match(book, /Reception/);  // the departments' names come from the file
  assert.match(book, /<svg/);

  // A run under way: the page asks first; declined, the run goes on as it was.
  const dialogs = [];
  let answer = false;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    return answer ? dialog.accept() : dialog.dismiss();
  });
  const rows = await pageRows(page);
  await openWithButton(page, example('press-shop.kovir.toml'), { reloads: false });
  await sleep(500);
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /^Open press-shop\.kovir\.toml in a fresh run\?/);
  assert.deepEqual(await pageRows(page), rows);
  answer = true;
  await openWithButton(page, example('press-shop.kovir.toml'));
  await typedToChartPrompt(page);
  assert.equal(await pageHash(page), replayProblemPage(example('press-shop.kovir.toml')));
  assert.deepEqual(page.errors, []);
  await page.close();
});

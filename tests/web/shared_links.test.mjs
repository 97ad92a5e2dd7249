// Problems inside a link: Share problem gives the page's address with the problem file after #
// (the file the run was opened with, or the problem typed by hand), and opening that link types the problem in as Open problem does, from a server and from
// kovir.html; a link that does not give a file that passes the program's check shows the
// desktop's messages (kovir-replay's, for the same bytes) and leaves the run alone. A file's bytes
// are read as they are: not UTF-8 is told as the desktop tells it, by Open problem, ?problem=
// and a link alike.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import {
  faultsShown, linkFragment, oneFile, openPage, pageHash, pageRows, press, replay,
  replayProblemHash, replayProgram, screens, serveSite, sleep, startChromium,
  typeSmallProblemThroughChart, typedToChartPrompt, waitForText,
} from './support.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const clinic = path.join(root, 'examples', 'clinic.kovir.toml');
const clinicBytes = fs.readFileSync(clinic);
const oneFileUrl = `file://${oneFile}`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-links-'));
// A department's name with a byte that is no UTF-8 (the desktop refuses the file; a decoder that
// replaces bad bytes would have opened it), and a file with faults of its checks.
const notUtf8 = Buffer.from(clinicBytes.toString('latin1').replace('Reception', 'Rec\xffption'),
                            'latin1');
fs.writeFileSync(path.join(work, 'not-utf8.kovir.toml'), notUtf8);
const faulty = Buffer.from(clinicBytes.toString('utf8').replace('areas = [180, 90,', 'areas = [1800, 90,'));
fs.writeFileSync(path.join(work, 'faulty.kovir.toml'), faulty);

// kovir-replay's messages for --problem NAME (a file of `work`), status 2.
function desktopMessages(name) {
  const replayed = spawnSync(replayProgram, ['--problem', name], { cwd: work, encoding: 'utf8' });
  assert.equal(replayed.status, 2, replayed.stderr);
  return replayed.stderr.trim().split('\n');
}

let server;
let chromium;
before(async () => {
  server = await serveSite({ extra: { '/not-utf8.kovir.toml': path.join(work, 'not-utf8.kovir.toml') } });
  chromium = await startChromium();
});
after(async () => {
  await chromium.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens `file` with Open problem (the page reloads to a fresh run when it passes).
async function openWithButton(page, file, { reloads = true } = {}) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-problem')]);
  if (!reloads) {
    await chooser.accept([file]);
    return;
  }
  await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
}

// The link that the page's Share problem gives.
async function sharedLink(page) {
  await page.click('#share-problem');
  await page.waitForSelector('#share:not([hidden])');
  return page.$eval('#share-link', (e) => e.value);
}

for (const where of ['the served page', 'kovir.html from disk']) {
  test(`Share problem on ${where}: the link types the problem in, up to the replay's page`, async () => {
    const base = where === 'the served page' ? server.url : oneFileUrl;
    const page = await openPage(chromium);
    await page.goto(base);
    await waitForText(page, ...screens.title);
    await openWithButton(page, clinic);
    await typedToChartPrompt(page);
    const link = await sharedLink(page);
    const address = new URL(link);
    assert.equal(address.origin + address.pathname, new URL(base).origin + new URL(base).pathname);
    assert.match(address.hash, /^#problem=[A-Za-z0-9_-]+&name=clinic\.kovir\.toml$/);
    // Compressed: shorter than the file itself would be in base64.
    assert.ok(address.hash.length < clinicBytes.length, `${address.hash.length} characters`);

    const other = await openPage(chromium);
    await other.goto(link);
    await typedToChartPrompt(other);
    assert.equal(await pageHash(other), replayProblemHash(clinic));
    assert.equal(await other.$eval('#problem-faults', (e) => e.hidden), true);
    assert.deepEqual(other.errors, []);
    assert.deepEqual(page.errors, []);
    await other.close();
    await page.close();
  });
}

test('Share problem of a problem typed by hand carries it as --save-problem writes it', async () => {
  const keys = ['{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}',
                '{Enter}500{Enter}100{Enter}200{Enter}', '{Space}a{Enter}E{Enter}u{Enter}', '{Space}'];
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await press(page, keys[0]);
  await waitForText(page, ...screens.parametersDone);
  await press(page, keys[1]);
  await waitForText(page, ...screens.areasDone);
  await press(page, keys[2]);
  await waitForText(page, ...screens.chartDone);
  await press(page, keys[3]);
  await waitForText(page, ...screens.layoutShown);
  const link = new URL(await sharedLink(page));
  const fields = new URLSearchParams(link.hash.slice(1));
  assert.equal(fields.get('name'), 'typed.kovir.toml');
  const typed = zlib.inflateRawSync(Buffer.from(fields.get('problem'), 'base64url')).toString('utf8');
  const saved = path.join(work, 'saved.kovir.toml');
  replay(['--keys', keys.join(''), '--save-problem', saved]);
  const withoutHeading = (text) => text.replace(/^# A problem typed into KOVIR .*\n/, '');
  assert.equal(withoutHeading(typed), withoutHeading(fs.readFileSync(saved, 'utf8')));
  assert.match(typed, /^# A problem typed into KOVIR .* \(browser\)\.\n/);

  const other = await openPage(chromium);
  await other.goto(link.href);
  await typedToChartPrompt(other);
  assert.equal(await pageHash(other), replayProblemHash(saved));
  assert.deepEqual(other.errors, []);
  assert.deepEqual(page.errors, []);
  await other.close();
  await page.close();
});

test('a run whose link was refused shares the problem typed by hand, not the refused file', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url + linkFragment(faulty, 'faulty.kovir.toml'));
  assert.deepEqual(await faultsShown(page), desktopMessages('faulty.kovir.toml'));
  await typeSmallProblemThroughChart(page);
  await waitForText(page, ...screens.layoutShown);
  const link = new URL(await sharedLink(page));
  assert.equal(new URLSearchParams(link.hash.slice(1)).get('name'), 'typed.kovir.toml');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a link pasted into a page under way opens in a fresh run, after asking', async () => {
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await page.keyboard.press('Space');
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    return dialog.accept();
  });
  await Promise.all([page.waitForNavigation(),
                     page.evaluate((hash) => { location.hash = hash; },
                                   linkFragment(clinicBytes, 'clinic.kovir.toml'))]);
  await typedToChartPrompt(page);
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /^Open clinic\.kovir\.toml in a fresh run\?/);
  assert.equal(await pageHash(page), replayProblemHash(clinic));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a pasted link that is not opened leaves the address as it was: Start again opens this run\'s problem', async () => {
  const pressShop = fs.readFileSync(path.join(root, 'examples', 'press-shop.kovir.toml'));
  const cases = [
    { what: 'refused for its faults', hash: linkFragment(faulty, 'faulty.kovir.toml'), refused: true },
    { what: 'the run under way kept', hash: linkFragment(pressShop, 'press-shop.kovir.toml'), refused: false },
  ];
  for (const c of cases) {
    const page = await openPage(chromium);
    await page.goto(server.url);
    await waitForText(page, ...screens.title);
    await openWithButton(page, clinic);
    await typedToChartPrompt(page);
    await press(page, '{Space}');  // a key of the user's: the run is under way
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      return dialog.dismiss();
    });
    await page.evaluate((hash) => { location.hash = hash; }, c.hash);
    if (c.refused) {
      assert.deepEqual(await faultsShown(page), desktopMessages('faulty.kovir.toml'), c.what);
    } else {
      for (let i = 0; dialogs.length === 0; ++i) {
        assert.ok(i < 200, `${c.what}: the page never asked`);
        await sleep(25);
      }
    }
    assert.equal(await page.evaluate(() => location.hash), '', c.what);
    // Start again, as the button does once the run has ended: the run's own problem again.
    await Promise.all([page.waitForNavigation(),
                       page.evaluate(() => document.getElementById('start-again').click())]);
    await typedToChartPrompt(page);
    assert.equal(await pageHash(page), replayProblemHash(clinic), c.what);
    assert.equal(await page.$eval('#problem-faults', (e) => e.hidden), true, c.what);
    assert.deepEqual(page.errors, [], c.what);
    await page.close();
  }
});

test('a link that gives no file the desktop would open is told as the desktop tells it; nothing is typed', async () => {
  const whole = linkFragment(clinicBytes, 'clinic.kovir.toml');
  const packed = whole.slice('#problem='.length, whole.indexOf('&'));
  const cases = [
    { what: 'cut short', hash: `#problem=${packed.slice(0, packed.length - 12)}&name=clinic.kovir.toml`,
      told: ['clinic.kovir.toml: cannot be read: the link is damaged: its problem is cut short or is not one compressed'] },
    { what: 'cut to a length no base64 has', hash: `#problem=${packed.slice(0, 4 * 20 + 1)}&name=clinic.kovir.toml`,
      told: ['clinic.kovir.toml: cannot be read: the link is damaged: its problem is not URL-safe base64'] },
    { what: 'not base64', hash: '#problem=abc%21def&name=clinic.kovir.toml',
      told: ['clinic.kovir.toml: cannot be read: the link is damaged: its problem is not URL-safe base64'] },
    { what: 'base64 of no compressed text', hash: `#problem=${Buffer.from('plain text, not deflated').toString('base64url')}`,
      told: ['shared.kovir.toml: cannot be read: the link is damaged: its problem is cut short or is not one compressed'] },
    { what: 'over 1 MiB once uncompressed', hash: linkFragment(Buffer.alloc((1 << 20) + 1, 0x23), 'long.kovir.toml'),
      told: ['long.kovir.toml: cannot be read: longer than 1048576 bytes'] },
    { what: 'not UTF-8', hash: linkFragment(notUtf8, 'not-utf8.kovir.toml'),
      told: desktopMessages('not-utf8.kovir.toml') },
    { what: 'a problem with faults', hash: linkFragment(faulty, 'faulty.kovir.toml'),
      told: desktopMessages('faulty.kovir.toml') },
  ];
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const titleRows = await pageRows(page);
  for (const c of cases) {
    await page.goto(server.url + c.hash);
    await page.reload();
    assert.deepEqual(await faultsShown(page), c.told, c.what);
    await waitForText(page, ...screens.title);
    // The program starts as without a problem, and waits untyped at its title.
    await sleep(300);
    assert.deepEqual(await pageRows(page), titleRows, c.what);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a file that is not UTF-8 is refused by Open problem and ?problem= with the desktop\'s message', async () => {
  const told = desktopMessages('not-utf8.kovir.toml');
  assert.match(told.join('\n'), /^not-utf8\.kovir\.toml:\d+: /);
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  const titleRows = await pageRows(page);
  await openWithButton(page, path.join(work, 'not-utf8.kovir.toml'), { reloads: false });
  assert.deepEqual(await faultsShown(page), told);
  await sleep(300);
  assert.deepEqual(await pageRows(page), titleRows);

  await page.goto(`${server.url}?problem=not-utf8.kovir.toml`);
  assert.deepEqual(await faultsShown(page), told);
  await waitForText(page, ...screens.title);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The served site as an app: its manifest and icons make it installable, its service worker keeps
// it so that it opens with no network once visited, a new build replaces the kept one at the
// next visit, and a service worker that cannot be had leaves the page as it is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  nativeBuild, openPage, readPng, screens, serveSite, site, sleep, startChromium, waitForText,
} from './support.mjs';

let chromium;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-offline-'));
// A copy of the site, to be changed as a new build would change it.
function siteCopy(name) {
  const folder = path.join(work, name);
  fs.cpSync(site, folder, { recursive: true });
  return folder;
}
before(async () => {
  chromium = await startChromium();
});
after(async () => {
  await chromium.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Waits until `check` (evaluated in the page) is true.
async function waitInPage(page, check, what, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  while (!(await page.evaluate(check).catch(() => false))) {
    if (Date.now() > until) throw new Error(`${what} never came`);
    await sleep(50);
  }
}
const controlled = 'navigator.serviceWorker.controller !== null';
const cacheNames = (page) => page.evaluate('caches.keys()');

test('the manifest names the app and its icons, which are the desktop\'s, and the site is installable', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'KOVIR');
  // The desktop's icon, drawn by the same code: its scalable picture as the desktop build has it.
  assert.equal(fs.readFileSync(path.join(site, 'icon.svg'), 'utf8'),
               fs.readFileSync(path.join(nativeBuild, 'desktop/hicolor/scalable/apps/kovir.svg'), 'utf8'));
  for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
    const image = readPng(fs.readFileSync(path.join(site, icon.src)));
    assert.equal(`${image.width}x${image.height}`, icon.sizes);
    const colours = new Set();
    for (let i = 0; i < image.width * image.height; ++i) colours.add(image.rgba.slice(i * 4, i * 4 + 3).join());
    assert.ok(colours.size >= 2, `${icon.src} is blank`);
  }
  const server = await serveSite({ folder: siteCopy('installable') });
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await waitInPage(page, controlled, 'the service worker');
  const cdp = await page.createCDPSession();
  const { errors } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  assert.deepEqual(page.errors, []);
  await page.close();
  await server.close();
});

test('once visited the site opens with no network; a new build replaces the kept one at the next visit', async () => {
  const folder = siteCopy('builds');
  const server = await serveSite({ folder });
  const page = await openPage(chromium);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  await waitInPage(page, controlled, 'the service worker');
  const [firstCache] = await cacheNames(page);
  assert.match(firstCache, /^kovir-[0-9a-f]{16}$/);

  server.setOffline(true);
  await page.reload();
  await waitForText(page, ...screens.title);
  // With a problem given in the address too: the page is the kept one, the fetch says why not.
  await page.goto(`${server.url}?problem=examples/clinic.kovir.toml`);
  await waitForText(page, ...screens.title);
  await page.waitForSelector('#problem-faults:not([hidden])');

  // A new build: another page and another worker (its cache named by the new files).
  const index = path.join(folder, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>KOVIR</title>',
                                                                '<title>KOVIR, built again</title>'));
  const worker = path.join(folder, 'service-worker.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const kBuild = '[0-9a-f]+'/,
                                                                  "const kBuild = '0123456789abcdef'"));
  server.setOffline(false);
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  assert.equal(await page.title(), 'KOVIR, built again');
  await waitInPage(page, "caches.keys().then((k) => k.join() === 'kovir-0123456789abcdef')",
                   'the new build\'s cache alone');
  server.setOffline(true);
  await page.reload();
  await waitForText(page, ...screens.title);
  assert.equal(await page.title(), 'KOVIR, built again');
  assert.deepEqual(page.errors, []);
  await page.close();
  await server.close();
});

test('a service worker that cannot be had leaves the page working', async () => {
  const folder = siteCopy('no-worker');
  fs.rmSync(path.join(folder, 'service-worker.js'));
  const server = await serveSite({ folder });
  const page = await openPage(chromium);
  const warnings = [];
  page.on('console', (message) => warnings.push(message.text()));
  await page.goto(server.url);
  await waitForText(page, ...screens.title);
  for (let i = 0; !warnings.some((w) => /no offline copy/.test(w)); ++i) {
    assert.ok(i < 200, `the page never told why it has no offline copy: ${warnings.join(' | ')}`);
    await sleep(50);
  }
  assert.equal(await page.evaluate(controlled), false);
  assert.deepEqual(page.errors, []);
  await page.close();
  await server.close();
});

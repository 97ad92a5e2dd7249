// What the page's tests share: the site served on 127.0.0.1, the system's chromium, kovir-replay
// and its PNGs, key scripts cut into keys.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
export const site = process.env.KOVIR_SITE || path.join(root, 'build-web/site');
export const nativeBuild = process.env.KOVIR_BUILD || path.join(root, 'build');
export const replayProgram = path.join(nativeBuild, 'kovir-replay');

// ---- the site, served as any static server would --------------------------------------------
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png',
                '.svg': 'image/svg+xml' };
// `extra` serves more files beside the site's: { '/name': 'path of the file' }; `folder` is the
// site's folder (the build's by default).
// `setOffline(true)` makes the server drop every request unanswered, as a network that is gone.
export async function serveSite({ extra = {}, folder = site } = {}) {
  let offline = false;
  const server = http.createServer((request, response) => {
    if (offline) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = extra[name] || path.join(folder, name === '/' ? 'index.html' : name);
    if ((!extra[name] && !file.startsWith(folder)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    setOffline: (gone) => {
      offline = gone;
      server.closeIdleConnections();
    },
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}
// The page in one file, made beside the site.
export const oneFile = path.join(path.dirname(site), 'kovir.html');

// ---- chromium: headless, quiet, a profile of its own; no sandbox only for root --------------
export async function startChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.KOVIR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
  });
  return {
    browser,
    profile,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- firefox (Debian's ESR), driven over WebDriver BiDi; downloads go to `downloads` ------
export async function startFirefox({ downloads = null } = {}) {
  const prefs = {
    'browser.shell.checkDefaultBrowser': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'app.update.disabledForTesting': true,
  };
  if (downloads) {
    Object.assign(prefs, {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
      'browser.helperApps.neverAsk.saveToDisk': 'text/plain,text/html,application/x-ndjson',
    });
  }
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.KOVIR_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: prefs,
  });
  return { browser, engine: 'firefox', async close() { await browser.close(); } };
}

// ---- WebKit (Safari's engine): Debian's WebKitGTK WebDriver and its MiniBrowser under Xvfb -----
// Classic WebDriver over HTTP: one session, one page. The page object has what the helpers here
// use (evaluate, goto) and WebDriver's own calls; `keys` presses keys by WebDriver's key values.
export const webDriverKeys = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Escape: '\uE00C', Space: ' ',
  PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012',
  ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016',
  Delete: '\uE017', Control: '\uE009',
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, String.fromCharCode(0xE031 + i)])),
};
async function freePort() {
  const probe = http.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}
export async function startWebKit() {
  const port = await freePort();
  const driver = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', 'WebKitWebDriver',
                                    `--port=${port}`], { detached: true, stdio: 'ignore' });
  const ended = new Promise((resolve) => driver.on('exit', resolve));
  const base = `http://127.0.0.1:${port}`;
  async function call(method, where, body) {
    const response = await fetch(base + where, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`WebDriver ${where}: ${value.error}: ${value.message}`);
    return value;
  }
  for (let i = 0; ; ++i) {
    const ready = await call('GET', '/status').then((v) => v.ready, () => false);
    if (ready) break;
    if (i > 400) throw new Error('WebKitWebDriver never answered');
    await sleep(50);
  }
  const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': {
      binary: process.env.KOVIR_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
      args: ['--automation'],
    },
  } } });
  const session = (where) => `/session/${sessionId}${where}`;
  const page = {
    kovirEngine: 'webkit',
    errors: [],
    call: (method, where, body) => call(method, session(where), body),
    goto: (url) => call('POST', session('/url'), { url }),
    // An expression's value, a promise's once it settles.
    evaluate: (expression) => call('POST', session('/execute/async'), {
      script: 'const done = arguments[arguments.length - 1];' +
              'Promise.resolve(eval(arguments[0])).then(done, (e) => done({ kovirError: String(e) }));',
      args: [expression],
    }).then((value) => {
      if (value && value.kovirError) throw new Error(value.kovirError);
      return value;
    }),
    // Presses each key in turn (names of webDriverKeys, or characters); Control held with `ctrl`.
    async keys(names, { ctrl = false } = {}) {
      const actions = [];
      if (ctrl) actions.push({ type: 'keyDown', value: webDriverKeys.Control });
      for (const name of names) {
        const value = webDriverKeys[name] || name;
        actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
      }
      if (ctrl) actions.push({ type: 'keyUp', value: webDriverKeys.Control });
      await call('POST', session('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await call('DELETE', session('/actions'));
    },
  };
  return {
    engine: 'webkit',
    page,
    driverPid: driver.pid,
    async close() {
      await call('DELETE', session('')).catch(() => {});
      try {
        process.kill(-driver.pid, 'SIGTERM');
      } catch {
        // already ended
      }
      await ended;
    },
  };
}

// A new page of `width` x `height` CSS pixels that fails the test on any error of its script.
export async function openPage(chromium, { width = 1024, height = 800 } = {}) {
  const page = await chromium.browser.newPage();
  page.kovirEngine = chromium.engine || 'chromium';
  try {
    await page.setViewport({ width, height });
  } catch (e) {
    // Puppeteer sends a screen orientation with every viewport, which Firefox ESR 140 (Debian
    // 12 without its security updates) does not know; the viewport itself it takes.
    if (page.kovirEngine !== 'firefox' || !/setScreenOrientationOverride/.test(String(e.message))) {
      throw e;
    }
    await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
  }
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  return page;
}

// ---- key scripts -----------------------------------------------------------------------------
// A key script cut into its steps: each character, {{, {Name}, {wait S}, {clock S}.
export function scriptSteps(script) {
  const steps = [];
  for (let i = 0; i < script.length;) {
    if (script.startsWith('{{', i)) {
      steps.push({ text: '{{', key: true });
      i += 2;
    } else if (script[i] === '{') {
      const end = script.indexOf('}', i);
      const text = script.slice(i, end + 1);
      steps.push({ text, key: !/^\{(wait|clock) /.test(text) });
      i = end + 1;
    } else {
      const character = String.fromCodePoint(script.codePointAt(i));
      steps.push({ text: character, key: true });
      i += character.length;
    }
  }
  return steps;
}

// The script up to (not with) its key number `keys` + 1.
export function scriptPrefix(steps, keys) {
  let text = '';
  let seen = 0;
  for (const step of steps) {
    if (step.key && seen++ === keys) break;
    text += step.text;
  }
  return text;
}

// ---- kovir-replay ---------------------------------------------------------------------------
export function replay(args) {
  return execFileSync(replayProgram, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
}

// The page kovir-replay leaves after `script`: RGBA, one pixel a page pixel.
export function replayPage(script, { clock = 36000, printer = 'none' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-replay-'));
  const keys = path.join(dir, 'keys');
  const png = path.join(dir, 'page.png');
  fs.writeFileSync(keys, script);
  const printerDest = printer === 'file' ? `file:${path.join(dir, 'printout.txt')}` : printer;
  replay(['--keys-file', keys, '--clock', String(clock), '--screenshot', png,
          '--printer', printerDest]);
  const image = readPng(fs.readFileSync(png));
  fs.rmSync(dir, { recursive: true, force: true });
  return image;
}

// ---- PNG: the 8-bit RGB and palette images that kovir-replay writes ------------------------
export function readPng(bytes) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  let depth = 8;
  let palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const name = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0 || (type !== 3 && depth !== 8)) throw new Error('an interlaced PNG');
    } else if (name === 'PLTE') {
      palette = body;
    } else if (name === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  // Filters work on whole bytes: 3 or 4 a pixel for RGB and RGBA, 1 for palette indices of 8 bits
  // or fewer.
  const channels = { 2: 3, 6: 4, 3: 1 }[type];
  if (!channels) throw new Error(`PNG colour type ${type} is not read here`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = type === 3 ? Math.ceil((width * depth) / 8) : width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const predictors = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c];
      rows[y * stride + x] = (line[x] + predictors[filter]) & 255;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      let index = 0;
      if (type === 3) {
        const bit = x * depth;
        index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
      }
      for (let k = 0; k < 3; ++k) {
        rgba[i * 4 + k] = type === 3 ? palette[index * 3 + k] : rows[y * stride + x * channels + k];
      }
      rgba[i * 4 + 3] = 255;
    }
  }
  return { width, height, rgba };
}

// An RGBA image as an 8-bit RGB PNG file.
export function writePng(file, { width, height, rgba }) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const chunk = (name, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(name, 4, 'latin1');
    let c = 0xffffffff;
    for (const b of Buffer.concat([head.subarray(4), body])) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE((c ^ 0xffffffff) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let i = 0; i < width * height; ++i) {
    const at = Math.floor(i / width) * (width * 3 + 1) + 1 + (i % width) * 3;
    rows[at] = rgba[i * 4];
    rows[at + 1] = rgba[i * 4 + 1];
    rows[at + 2] = rgba[i * 4 + 2];
  }
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
                                        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)),
                                        chunk('IEND', Buffer.alloc(0))]));
}

// FNV-1a of an RGBA image's colours (the page's hook computes the same in the browser).
export function imageHash(width, height, rgba) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < width * height * 4; ++i) {
    if (i % 4 === 3) continue;
    hash ^= rgba[i];
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return `${width}x${height}:${hash.toString(16)}`;
}

// The first page pixel where two images differ, for a failure's message.
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  }
  for (let i = 0; i < a.width * a.height; ++i) {
    for (let k = 0; k < 3; ++k) {
      if (a.rgba[i * 4 + k] !== b.rgba[i * 4 + k]) {
        return `pixel (${i % a.width}, ${Math.floor(i / a.width)})`;
      }
    }
  }
  return 'none';
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Evaluates `expression` in the page as its own script would, without the user's activation
// that puppeteer's evaluate gives (a download or full screen needs the user's key or click).
// (Firefox's and WebKit's WebDrivers have no such choice: there the page's own evaluate.)
export async function evaluateQuietly(page, expression) {
  if (page.kovirEngine === 'firefox' || page.kovirEngine === 'webkit') return page.evaluate(expression);
  if (!page.kovirSession) page.kovirSession = await page.createCDPSession();
  const { result, exceptionDetails } = await page.kovirSession.send('Runtime.evaluate', {
    expression, returnByValue: true, awaitPromise: true, userGesture: false,
  });
  if (exceptionDetails) throw new Error(exceptionDetails.text);
  return result.value;
}

// The page's text as Ctrl+C copies it, one string a row.
export async function pageRows(page) {
  return (await evaluateQuietly(page, 'UTF8ToString(Module._kovir_page_text())')).split('\n');
}

// Waits until the page's row `row` (from 1) holds `text` at `column` (from 1).
export async function waitForText(page, row, column, text, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let rows = [];
  while (Date.now() < until) {
    rows = await pageRows(page).catch(() => []);
    const line = (rows[row - 1] || '').padEnd(column - 1 + text.length);
    if (line.substr(column - 1, text.length) === text) return;
    await sleep(50);
  }
  throw new Error(`row ${row}, column ${column} never read "${text}"; the page:\n${rows.join('\n')}`);
}

// Presses keys as chromium's input does (trusted events, with the user's activation); the key
// script's names in braces.
export async function press(page, script) {
  const names = { Enter: 'Enter', Esc: 'Escape', Backspace: 'Backspace', Space: 'Space' };
  for (const token of script.match(/\{[A-Za-z]+\}|./g)) {
    let name = token.startsWith('{') ? names[token.slice(1, -1)] : token;
    if (page.kovirEngine === 'webkit') {
      await page.keys([name]);
      await sleep(15);
      continue;
    }
    // Firefox's WebDriver knows the space bar by its character.
    if (name === 'Space' && page.kovirEngine === 'firefox') name = ' ';
    await page.keyboard.press(name);
    await sleep(15);
  }
}

// The screens of a small problem's run, by a text each shows (row, column, text).
export const screens = {
  title: [9, 22, ' PLANT  LAY-OUT  GENERATING  SOFTWARE '],
  parametersDone: [22, 57, '    <Esc = Quit>    '],
  areasDone: [23, 3, '<MODIFY = BckSpc>   <Continue = Spc>'],
  chartDone: [22, 21, '< MODIFY = BckSpc >   < Continue = Spc >'],
  layoutShown: [21, 2, '<BackSpc>'],
  animation: [14, 29, 'Press SpaceBar to View'],
};

// Types a small problem on the live page, from the title up to its chart's confirming Space.
export async function typeSmallProblemThroughChart(page) {
  await waitForText(page, ...screens.title);
  await press(page, '{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}');
  await waitForText(page, ...screens.parametersDone);
  await press(page, '{Enter}500{Enter}100{Enter}200{Enter}');
  await waitForText(page, ...screens.areasDone);
  await press(page, '{Space}a{Enter}E{Enter}u{Enter}');
  await waitForText(page, ...screens.chartDone);
  await press(page, '{Space}');
}

// Types a small problem on the live page and goes on from every shown layout until the optimum
// layout screen's animation plays.
export async function typeSmallProblemToAnimation(page) {
  await typeSmallProblemThroughChart(page);
  for (let i = 0; ; ++i) {
    if (i > 150) throw new Error('the optimum layout screen never came');
    const rows = await pageRows(page);
    if ((rows[screens.animation[0] - 1] || '').includes(screens.animation[2])) return;
    if ((rows[20] || '').includes('<Enter>')) await press(page, '{Enter}');
    await sleep(200);
  }
}

// ---- problems --------------------------------------------------------------------------------
// kovir-replay's page at the chart's closing prompt for --problem FILE, hashed as pageHash does.
export function replayProblemHash(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-replay-'));
  const png = path.join(dir, 'page.png');
  replay(['--problem', file, '--screenshot', png]);
  const image = readPng(fs.readFileSync(png));
  fs.rmSync(dir, { recursive: true, force: true });
  return imageHash(image.width, image.height, image.rgba);
}

// The address fragment of a shared link to `bytes` (the file's), as the page's Share problem
// makes it: raw deflate in URL-safe base64.
export function linkFragment(bytes, name) {
  const packed = zlib.deflateRawSync(bytes).toString('base64url');
  return `#problem=${packed}` + (name ? `&name=${encodeURIComponent(name)}` : '');
}

// The page as the program holds it (without the blinking cursor), hashed as imageHash does.
export async function pageHash(page) {
  return evaluateQuietly(page, `(() => {
    const width = Module._kovir_page_width();
    const height = Module._kovir_page_height();
    const pixels = Module._kovir_page_image();
    let h = 0x811c9dc5;
    for (let i = 0; i < width * height * 4; ++i) {
      if (i % 4 === 3) continue;
      h ^= HEAPU8[pixels + i];
      h = Math.imul(h, 0x01000193) >>> 0;
    }
    return width + 'x' + height + ':' + h.toString(16);
  })()`);
}

// Waits for the chart's closing prompt, seeing the page as it is typed: the number of distinct
// pages seen on the way.
export async function typedToChartPrompt(page, timeoutMs = 30000) {
  const seen = new Set();
  const until = Date.now() + timeoutMs;
  const [row, column, text] = screens.chartDone;
  while (Date.now() < until) {
    const rows = await pageRows(page).catch(() => []);
    seen.add(rows.join('\n'));
    if ((rows[row - 1] || '').substr(column - 1, text.length) === text) return seen.size;
    await sleep(20);
  }
  throw new Error('the chart\'s closing prompt never came');
}

// The lines of the page's box of a problem's faults, once it is shown.
export async function faultsShown(page) {
  await page.waitForSelector('#problem-faults:not([hidden])', { timeout: 20000 });
  return page.$$eval('#problem-faults li', (items) => items.map((li) => li.textContent));
}

// ---- downloads --------------------------------------------------------------------------------
// The page's downloads go to `folder`.
export async function downloadsTo(page, folder) {
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
}

// The text of a downloaded file once it is there (and a moment more, for its last bytes).
export async function waitForFile(file, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  while (!fs.existsSync(file)) {
    if (Date.now() > until) throw new Error(`${file} was never downloaded`);
    await sleep(50);
  }
  await sleep(200);
  return fs.readFileSync(file, 'utf8');
}

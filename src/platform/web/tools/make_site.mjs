// The browser's site and its one-file page, made from the page's files and the program's build:
//   node make_site.mjs PAGE_DIR SITE_DIR ICONS_TOOL ONE_FILE
// SITE_DIR holds kovir.js and kovir.wasm (the link's output); this adds the served page
// (index.html, linking the app's manifest), the manifest, the icons (drawn by ICONS_TOOL, the
// desktop's icon code built for node) and the service worker that keeps the site for offline
// use, its cache named by a hash of the site's files. ONE_FILE is the page with everything inside
// it (its script, the WebAssembly in base64, the icon), for opening from disk.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [pageDir, siteDir, iconsTool, oneFile] = process.argv.slice(2);
if (!oneFile) {
  console.error('usage: node make_site.mjs PAGE_DIR SITE_DIR ICONS_TOOL ONE_FILE');
  process.exit(2);
}
const kIconSizes = [192, 512];

// A file whole or not at all: written beside its name, then renamed over it.
function writeWhole(file, bytes) {
  const temporary = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}`);
  fs.writeFileSync(temporary, bytes);
  fs.renameSync(temporary, file);
}

// ---- PNG: 8-bit RGB, one IDAT ----------------------------------------------------------------
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(name, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(name, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
function png(width, height, rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
                        chunk('IEND', Buffer.alloc(0))]);
}

// ---- the icons -------------------------------------------------------------------------------
const drawn = fs.mkdtempSync(path.join(os.tmpdir(), 'kovir-site-icons-'));
try {
  execFileSync(process.execPath, [iconsTool, drawn, ...kIconSizes.map(String)],
               { stdio: ['ignore', 'inherit', 'inherit'] });
  writeWhole(path.join(siteDir, 'icon.svg'), fs.readFileSync(path.join(drawn, 'icon.svg')));
  for (const size of kIconSizes) {
    const rgb = fs.readFileSync(path.join(drawn, `icon-${size}.rgb`));
    if (rgb.length !== size * size * 3) throw new Error(`icon-${size}.rgb has ${rgb.length} bytes`);
    writeWhole(path.join(siteDir, `icon-${size}.png`), png(size, size, rgb));
  }
} finally {
  fs.rmSync(drawn, { recursive: true, force: true });
}

// ---- the app's manifest: installed, the page opens in a window of its own, wide --------------
const manifest = {
  name: 'KOVIR',
  short_name: 'KOVIR',
  description: 'Plant layouts generated from a relations chart, on the 4:3 screen of the PC program',
  start_url: './',
  scope: './',
  display: 'standalone',
  orientation: 'landscape',
  background_color: '#000000',
  theme_color: '#000000',
  icons: [
    ...kIconSizes.map((size) => ({ src: `icon-${size}.png`, sizes: `${size}x${size}`,
                                   type: 'image/png', purpose: 'any' })),
    { src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
  ],
};
writeWhole(path.join(siteDir, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

// ---- the served page ---------------------------------------------------------------------------
const template = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
const kHead = '<!--kovir:head-->';
const kScript = '<script src="kovir.js"></script>';
for (const mark of [kHead, kScript]) {
  if (template.split(mark).length !== 2) throw new Error(`index.html must hold ${mark} once`);
}
const served = template.replace(kHead, [
  '<link rel="manifest" href="manifest.webmanifest">',
  '<link rel="icon" href="icon.svg" type="image/svg+xml">',
  '<link rel="apple-touch-icon" href="icon-192.png">',
  '<meta name="theme-color" content="#000000">',
].join('\n'));
writeWhole(path.join(siteDir, 'index.html'), served);

// ---- the service worker, its cache named by the site's files ---------------------------------
const siteFiles = ['index.html', 'kovir.js', 'kovir.wasm', 'manifest.webmanifest', 'icon.svg',
                   ...kIconSizes.map((size) => `icon-${size}.png`)];
const hash = crypto.createHash('sha256');
for (const file of siteFiles) {
  hash.update(file + '\0');
  hash.update(fs.readFileSync(path.join(siteDir, file)));
}
const worker = fs.readFileSync(path.join(pageDir, 'service_worker.js'), 'utf8');
if (!worker.includes("'BUILD'") || !worker.includes('[/* FILES */]')) {
  throw new Error('service_worker.js must hold \'BUILD\' and [/* FILES */]');
}
writeWhole(path.join(siteDir, 'service-worker.js'),
           worker.replace("'BUILD'", `'${hash.digest('hex').slice(0, 16)}'`)
             .replace('[/* FILES */]', JSON.stringify(siteFiles)));

// ---- the page in one file ---------------------------------------------------------------------
// A script's text ends at the first "</script" in it, wherever that stands: each is written
// "<\/script", which reads the same in a string (the only place the loader has one).
const script = fs.readFileSync(path.join(siteDir, 'kovir.js'), 'utf8').replace(/<\/script/gi, '<\\/script');
const wasm = fs.readFileSync(path.join(siteDir, 'kovir.wasm')).toString('base64');
const svg = fs.readFileSync(path.join(siteDir, 'icon.svg')).toString('base64');
// The WebAssembly is data, not script: the browser does not parse it, and the prelude turns it
// into the bytes emscripten's loader takes in place of fetching kovir.wasm.
const inline = [
  `<script id="kovir-wasm" type="application/octet-stream">${wasm}</script>`,
  '<script>',
  'var Module = { wasmBinary: (function () {',
  "  var text = document.getElementById('kovir-wasm').textContent;",
  '  var binary = atob(text);',
  '  var bytes = new Uint8Array(binary.length);',
  '  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);',
  '  return bytes;',
  '})() };',
  '</script>',
  `<script>\n${script}\n</script>`,
].join('\n');
const single = template.replace(kHead, `<link rel="icon" href="data:image/svg+xml;base64,${svg}">`)
  .split(kScript).join(inline);
writeWhole(oneFile, single);

// The browser's C library writes and reads every number as the desktop's does: the same program
// (kovir-number-texts, built for this machine and for WebAssembly) sums up the texts of the same
// 300000 values (4.2 million texts) to the same hash. The unit tests hold the desktop's texts
// against to_chars and from_chars.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const web = process.env.KOVIR_WEB_BUILD || path.join(root, 'build-web');

test('numbers are written and read in WebAssembly as on the desktop', () => {
  const count = '300000';
  const desktop = execFileSync(path.join(web, 'src/platform/web/host/kovir-number-texts'),
                               [count], { encoding: 'utf8' });
  const browser = execFileSync('node', [path.join(web, 'bench/kovir-number-texts.js'), count],
                               { encoding: 'utf8' });
  assert.match(desktop, /^300000 values: [0-9a-f]{16}\n$/);
  assert.equal(browser, desktop,
               'list both with --list to see the first text that differs');
});

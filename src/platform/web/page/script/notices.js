// The page's start-up and what it tells beside the program's screen: a line told for a few
// seconds, "still starting" until the program has drawn its first page, the notice of a
// program that cannot start (the page loads the WebAssembly itself), the offline copy of the
// served site, the notice of the program's end, the clock and the test hook's object, which the
// other parts of the page read. The first of the page's scripts (the order is the web build's).
'use strict';

const kovirNotices = (function () {
  const toldLine = document.getElementById('told');
  const endedNotice = document.getElementById('ended');
  const test = typeof window.KOVIR_TEST === 'object' ? window.KOVIR_TEST : null;

  // ---- the clock, told lines, the end ---------------------------------------------------------
  function secondsSinceMidnight() {
    const now = performance.timeOrigin + performance.now();
    const day = new Date(now);
    return (now - new Date(day.getFullYear(), day.getMonth(), day.getDate()).getTime()) / 1000;
  }
  let toldTimer = null;
  function tell(message) {
    console.warn('kovir: ' + message);
    toldLine.textContent = message;
    if (toldTimer !== null) clearTimeout(toldTimer);
    toldTimer = setTimeout(function () {
      toldLine.textContent = '';
    }, 4000);
  }
  let ended = false;
  function programEnded() {
    ended = true;
    endedNotice.hidden = false;
    if (test && test.onEnd) test.onEnd();
  }

  // The program's functions can be called once it has drawn its first page; before that the
  // page's buttons and keys say so.
  let programReady = false;
  function ready() {
    if (!programReady) tell('KOVIR is still starting');
    return programReady;
  }

  // ---- the test hook ------------------------------------------------------------------------
  function testScript() {
    return test && typeof test.keys === 'string' ? { keys: test.keys, clock: test.clock || 0 }
                                                  : null;
  }
  function testKeyWait(keysBefore, kind, rgba, width, height) {
    if (test && test.onKeyWait) {
      test.onKeyWait({ keysBefore: keysBefore, kind: kind, rgba: rgba, width: width,
                       height: height });
    }
  }
  function firstDrawn() {
    programReady = true;
    performance.mark('kovir-first-page');
    offlineCopy();
  }

  // ---- the served site: a copy that opens offline, kept by a service worker ------------------
  // Only the served site has one (its page links the app's manifest); a browser that lets the
  // page have none (opened from disk, a private window) leaves the page as it is.
  function offlineCopy() {
    if (!document.querySelector('link[rel="manifest"]') || !('serviceWorker' in navigator) ||
        !/^https?:$/.test(location.protocol)) {
      return;
    }
    try {
      navigator.serviceWorker.register('service-worker.js').catch(function (e) {
        console.warn('kovir: no offline copy: ' + e.message);
      });
    } catch (e) {
      console.warn('kovir: no offline copy: ' + e.message);
    }
  }

  // ---- a program that cannot start: the page says why, and what to do on a page from disk ----
  // The page loads the WebAssembly itself (emscripten's loader leaves a failed fetch unanswered):
  // kovir.html holds it, the served page fetches kovir.wasm, compiled while it arrives where the
  // server says it is application/wasm. A browser lets no page opened from disk read another
  // file, and then the page says what to do instead.
  const startNotice = document.getElementById('cannot-start');
  function cannotStart(why) {
    if (programReady) return;
    const fromDisk = location.protocol === 'file:' && !Module['wasmBinary'];
    startNotice.querySelector('.from-disk').hidden = !fromDisk;
    const told = startNotice.querySelector('.why');
    told.hidden = fromDisk;
    told.textContent = 'KOVIR could not start: ' + String((why && why.message) || why);
    startNotice.hidden = false;
  }
  Module['onAbort'] = cannotStart;
  Module['instantiateWasm'] = function (imports, receive) {
    let instantiated;
    if (Module['wasmBinary']) {
      instantiated = WebAssembly.instantiate(Module['wasmBinary'], imports);
    } else {
      instantiated = fetch('kovir.wasm', { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error('kovir.wasm: the server answered ' + response.status);
        if (typeof WebAssembly.instantiateStreaming !== 'function') {
          return response.arrayBuffer().then(function (bytes) {
            return WebAssembly.instantiate(bytes, imports);
          });
        }
        return WebAssembly.instantiateStreaming(response.clone(), imports).catch(function () {
          return response.arrayBuffer().then(function (bytes) {
            return WebAssembly.instantiate(bytes, imports);
          });
        });
      });
    }
    instantiated.then(function (result) {
      receive(result.instance, result.module);
    }, cannotStart);
    return {};
  };

  return {
    test: test,
    tell: tell,
    ready: ready,
    isReady: function () { return programReady; },
    hasEnded: function () { return ended; },
    firstDrawn: firstDrawn,
    programEnded: programEnded,
    secondsSinceMidnight: secondsSinceMidnight,
    testScript: testScript,
    testKeyWait: testKeyWait,
  };
})();

// The page's side of KOVIR in a browser: the canvas, the keys, the tones, the printouts and the
// test hook. The program (kovir.wasm) calls KovirPage through platform/web/browser.cpp; this
// script runs before emscripten's own, at the end of index.html's body.
'use strict';

var KovirPage = (function () {
  const canvas = document.getElementById('page');
  const screenBox = document.getElementById('screen');
  // Desynchronized: the canvas goes to the screen without waiting on the page's compositing,
  // which costs chromium a third of the processor time of a blink.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const focusNotice = document.getElementById('focus');
  const toldLine = document.getElementById('told');
  const printoutList = document.getElementById('printouts');
  const printView = document.getElementById('print-view');
  const endedNotice = document.getElementById('ended');
  const test = typeof window.KOVIR_TEST === 'object' ? window.KOVIR_TEST : null;

  // ---- the canvas: the largest 4:3 rectangle of device pixels that the screen area holds ----
  // The canvas stands on whole device pixels: a canvas half a pixel off would be resampled by
  // the browser, and its sharp pixels blurred.
  let size = { width: 1, height: 1 };
  let offset = { x: 0, y: 0 };
  function measure() {
    const ratio = window.devicePixelRatio || 1;
    const box = screenBox.getBoundingClientRect();
    const roomWidth = Math.floor(box.width * ratio);
    const roomHeight = Math.floor(box.height * ratio);
    const width = Math.max(1, Math.min(roomWidth, Math.floor((roomHeight * 4) / 3)));
    size = { width: width, height: Math.max(1, Math.floor((width * 3) / 4)) };
    offset = { x: Math.floor((roomWidth - size.width) / 2),
               y: Math.floor((roomHeight - size.height) / 2) };
    place();
  }
  function place() {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = offset.x / ratio + 'px';
    canvas.style.top = offset.y / ratio + 'px';
    canvas.style.width = canvas.width / ratio + 'px';
    canvas.style.height = canvas.height / ratio + 'px';
  }
  // The program's pixels of the whole canvas, seen in its memory (made again when the memory
  // grows or the canvas's size changes).
  let image = null;
  function showPixels(heap, pixels, width, height, x, y, w, h) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      place();
    }
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pixels ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, width * height * 4),
                            width, height);
    }
    context.putImageData(image, 0, 0, x, y, w, h);
  }

  // ---- waking the program: a key or a new size ends its sleep --------------------------------
  let wakeProgram = null;
  function wake() {
    if (wakeProgram) {
      const resume = wakeProgram;
      wakeProgram = null;
      resume();
    }
  }
  // The program's own processor time is the time between its sleeps (the page's measurement
  // reads it: what the page costs beside what the browser costs for showing it).
  let workedMs = 0;
  let workingSince = performance.now();
  let sleeping = false;
  function sleepUntilInput(limitMs) {
    workedMs += performance.now() - workingSince;
    sleeping = true;
    return new Promise(function (wakeUp) {
      const resolve = function () {
        sleeping = false;
        workingSince = performance.now();
        wakeUp();
      };
      let timer = null;
      wakeProgram = function () {
        if (timer !== null) clearTimeout(timer);
        resolve();
      };
      if (limitMs >= 0) {
        timer = setTimeout(function () {
          wakeProgram = null;
          resolve();
        }, limitMs);
      }
    });
  }
  function programWorkMs() {
    return workedMs + (sleeping ? 0 : performance.now() - workingSince);
  }
  function resized() {
    measure();
    wake();
  }
  window.addEventListener('resize', resized);
  document.addEventListener('fullscreenchange', resized);

  // ---- keys ---------------------------------------------------------------------------------
  const keys = [];
  // Keys that the browser would take for itself (going back, help, find, reload, the menu …) are
  // the program's on this page; Control or the command key with a character stay the browser's.
  function isProgramKey(e) {
    if (e.key === 'Backspace' || e.key === 'Enter' || e.key === 'Escape') return true;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.metaKey) && !altGraph) return false;
    return e.key !== 'F11' && e.key !== 'Unidentified';
  }
  function keyDown(e) {
    startAudio();
    if (!printView.hidden) {
      if (e.key === 'Escape') closePrintView();
      return;
    }
    if (e.key === 'Enter' && e.altKey) {
      e.preventDefault();
      toggleFullScreen();
      return;
    }
    if (e.key === 'F12') {
      e.preventDefault();
      savePicture();
      return;
    }
    if ((e.key === 'c' || e.key === 'C') && e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      copyText();
      return;
    }
    if (e.code === 'BracketLeft' && e.ctrlKey && !e.altKey && !e.metaKey) {
      // Ctrl+[ is Esc, as on a terminal: the Esc of a browser that keeps Esc in full screen.
      e.preventDefault();
      keys.push({ key: 'Escape', ctrl: false, alt: false, meta: false, altGraph: false });
      wake();
      return;
    }
    if (!isProgramKey(e)) return;
    e.preventDefault();
    keys.push({
      key: e.key,
      ctrl: e.ctrlKey,
      alt: e.altKey,
      meta: e.metaKey,
      altGraph: !!(e.getModifierState && e.getModifierState('AltGraph')),
    });
    wake();
  }
  window.addEventListener('keydown', keyDown, true);

  // The page says that it needs a click before it has the keyboard.
  function showFocus() {
    focusNotice.hidden = document.hasFocus();
  }
  window.addEventListener('focus', showFocus);
  window.addEventListener('blur', showFocus);
  document.addEventListener('visibilitychange', showFocus);
  screenBox.addEventListener('mousedown', function () {
    canvas.focus();
    showFocus();
  });

  // ---- full screen, the page's picture, the page's text ---------------------------------------
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    screenBox.requestFullscreen().then(function () {
      // Esc is the program's in full screen too where the browser lets a page keep it (holding
      // it down leaves full screen); elsewhere Esc leaves full screen, and Ctrl+[ is the Esc.
      if (navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock(['Escape']).catch(function () {
          showFullScreenNote();
        });
      } else {
        showFullScreenNote();
      }
    }, function () {
      tell('the browser refused full screen');
    });
  }
  document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
  const fullScreenNote = document.getElementById('full-screen-note');
  let fullScreenNoteTimer = null;
  function showFullScreenNote() {
    fullScreenNote.hidden = false;
    if (fullScreenNoteTimer !== null) clearTimeout(fullScreenNoteTimer);
    fullScreenNoteTimer = setTimeout(function () {
      fullScreenNote.hidden = true;
    }, 6000);
  }
  document.addEventListener('fullscreenchange', function () {
    if (!document.fullscreenElement) fullScreenNote.hidden = true;
  });

  // The program's functions can be called once it has drawn its first page; before that the
  // page's buttons and keys say so.
  let programReady = false;
  function ready() {
    if (!programReady) tell('KOVIR is still starting');
    return programReady;
  }
  // Offers `url` as a download; a URL that nothing else on the page links to is let go a minute
  // later (by then the browser has the file), so that the page does not hold every download.
  function download(name, url, { kept = false } = {}) {
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    if (!kept) {
      setTimeout(function () {
        URL.revokeObjectURL(url);
      }, 60000);
    }
  }
  function saveText(name, pointer, type) {
    download(name, URL.createObjectURL(new Blob([UTF8ToString(pointer)], { type: type })));
  }
  document.getElementById('save-keys').addEventListener('click', function () {
    if (!ready()) return;
    saveText('kovir-keys.txt', Module._kovir_recorded_keys(), 'text/plain;charset=utf-8');
  });
  document.getElementById('save-report').addEventListener('click', function () {
    if (!ready()) return;
    saveText('kovir-report.jsonl', Module._kovir_run_report(), 'application/x-ndjson');
  });
  let pictures = 0;
  function savePicture() {
    if (!ready()) return;
    const width = Module._kovir_page_width();
    const height = Module._kovir_page_height();
    if (width === 0) return;
    const pixels = Module._kovir_page_image();
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    picture.getContext('2d').putImageData(
      new ImageData(new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + width * height * 4)),
                    width, height), 0, 0);
    picture.toBlob(function (png) {
      const name = 'kovir-' + ++pictures + '.png';
      download(name, URL.createObjectURL(png));
      tell('saved ' + name);
    }, 'image/png');
  }
  function copyText() {
    if (!ready()) return;
    const text = UTF8ToString(Module._kovir_page_text());
    const copied = function () {
      tell("the page's text is on the clipboard");
    };
    const byHand = function () {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      if (done) copied();
      else tell("the page's text could not be put on the clipboard");
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(copied, byHand);
    } else {
      byHand();
    }
  }

  // ---- tones: a square wave after the tones before it; Web Audio starts at the first key ------
  let audio = null;
  let audioUntil = 0;
  let audioRest = null;
  function startAudio() {
    if (audio || !window.AudioContext) return;
    try {
      audio = new AudioContext();
      // A running audio device costs the processor even in silence: it wakes with a tone.
      audio.suspend();
    } catch (e) {
      audio = null;
    }
  }
  function tone(frequencyHz, seconds) {
    if (test) startAudio();
    if (!audio) return;
    if (audio.state === 'suspended') audio.resume();
    const start = Math.max(audio.currentTime, audioUntil);
    const oscillator = audio.createOscillator();
    const level = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    level.gain.value = 0.15;
    oscillator.connect(level);
    level.connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(start + seconds);
    oscillator.onended = function () {
      oscillator.disconnect();
      level.disconnect();
    };
    audioUntil = start + seconds;
    // A running audio device costs the processor all the time: it rests a little after the last
    // tone, and wakes with the next.
    if (audioRest !== null) clearTimeout(audioRest);
    audioRest = setTimeout(function () {
      audioRest = null;
      if (audio.currentTime >= audioUntil) audio.suspend();
    }, (audioUntil - audio.currentTime) * 1000 + 3000);
  }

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
  function programEnded() {
    ended = true;
    endedNotice.hidden = false;
    if (test && test.onEnd) test.onEnd();
  }
  document.getElementById('start-again').addEventListener('click', function () {
    // A problem opened from a file is opened again; one in the address (?problem=, a link's
    // #problem=) is had from there again.
    const inAddress = new URLSearchParams(location.search).has('problem') ||
                      new URLSearchParams(location.hash.replace(/^#/, '')).has('problem');
    if (problem && !inAddress) keepProblem(problem);
    location.reload();
  });

  // ---- printouts ------------------------------------------------------------------------------
  function openPrintView(text) {
    printView.querySelector('pre').textContent = text;
    printView.hidden = false;
  }
  function closePrintView() {
    printView.hidden = true;
    canvas.focus();
  }
  document.getElementById('print-view-print').addEventListener('click', function () {
    window.print();
  });
  document.getElementById('print-view-close').addEventListener('click', closePrintView);

  function listPrintout(name, url, text) {
    const item = document.createElement('span');
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    const view = document.createElement('button');
    view.textContent = 'print view';
    view.addEventListener('click', function () {
      openPrintView(text);
    });
    item.append(link, ' ', view);
    printoutList.append(item);
  }
  // Returns null when the page may offer a printout now, or why not.
  function printoutRefusal() {
    if (test && test.printouts) return null;
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      return 'the browser lets a page download only just after a key or a click';
    }
    return null;
  }
  // Returns null when the printout was offered, or why not.
  function offerPrintout(number, text) {
    const name = 'kovir-printout-' + number + '.txt';
    if (test && test.printouts) {
      test.printouts.push(text);
      return null;
    }
    const refused = printoutRefusal();
    if (refused !== null) return refused;
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    download(name, url, { kept: true });  // the page's list of printouts links to it
    listPrintout(name, url, text);
    return null;
  }

  // ---- problem files: "Open problem", shared links, ?problem=URL and the run book -----------
  // A problem opens into a fresh run: the page checks the file by the program's own check (the
  // faults are shown and the run goes on untouched), keeps it in the tab's session storage and
  // reloads, and the fresh page types it in from the title page. A problem is its file's bytes
  // as they are: the program's check tells a file that is not UTF-8 as the desktop does, where a
  // text decoded here would have had its bad bytes replaced.
  const kKeptProblem = 'kovir-problem';
  const kFetchLimitMs = 20000;
  const kLongestProblem = 1 << 20;
  // A shared link's problem: #problem= and the file's bytes compressed (raw deflate) in URL-safe
  // base64, then &name= and the file's name.
  const kSharedName = 'shared.kovir.toml';
  const faultsBox = document.getElementById('problem-faults');
  const problemInput = document.getElementById('problem-file');
  let problem = null;  // { name, bytes } of the problem this page opened
  let keysTaken = 0;
  let ended = false;

  // The faults of a problem file (or why it could not be had), as text, never as markup.
  function showProblemFaults(lines) {
    const list = faultsBox.querySelector('ul');
    list.replaceChildren();
    for (const line of lines) {
      const item = document.createElement('li');
      item.textContent = line;
      list.append(item);
    }
    faultsBox.hidden = false;
  }
  document.getElementById('problem-faults-close').addEventListener('click', function () {
    faultsBox.hidden = true;
    canvas.focus();
  });

  function problemFaults(bytes, name) {
    const bytesPointer = Module._malloc(bytes.length + 1);
    const nameLength = lengthBytesUTF8(name);
    const namePointer = Module._malloc(nameLength + 1);
    HEAPU8.set(bytes, bytesPointer);
    stringToUTF8(name, namePointer, nameLength + 1);
    const faults = UTF8ToString(Module._kovir_problem_faults(bytesPointer, bytes.length,
                                                             namePointer));
    Module._free(bytesPointer);
    Module._free(namePointer);
    return faults === '' ? [] : faults.split('\n');
  }

  // ---- bytes as URL-safe base64 and back; raw deflate through the browser's streams ----------
  function base64UrlOf(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  // Throws when `text` is not URL-safe base64 (a length of 4n + 1 is none: a link cut short).
  function bytesOfBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Error('the link is damaged: its problem is not URL-safe base64');
    }
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  async function streamed(bytes, transform, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel().catch(function () {});
        throw new Error('longer than ' + kLongestProblem + ' bytes');
      }
      parts.push(value);
    }
    return joinedBytes(parts, length);
  }
  function joinedBytes(parts, length) {
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }
  function deflated(bytes) {
    return streamed(bytes, new CompressionStream('deflate-raw'), Infinity);
  }
  // The bytes that `packed` inflates to, at most kLongestProblem of them.
  async function inflated(packed) {
    if (typeof DecompressionStream !== 'function') {
      throw new Error('this browser cannot uncompress a link (it has no DecompressionStream)');
    }
    try {
      return await streamed(packed, new DecompressionStream('deflate-raw'), kLongestProblem);
    } catch (e) {
      if (/^longer than/.test(e.message)) throw e;
      throw new Error('the link is damaged: its problem is cut short or is not one compressed');
    }
  }

  // The problem in this page's address after #, if any: { name, bytes }, or { name, error }.
  async function linkedProblem(hash) {
    const fields = new URLSearchParams(hash.replace(/^#/, ''));
    const packed = fields.get('problem');
    if (packed === null) return null;
    const name = fields.get('name') || kSharedName;
    try {
      // A compressed file of kLongestProblem bytes is never longer than that and a little.
      if (packed.length > ((kLongestProblem + 1024) * 4) / 3) {
        throw new Error('longer than ' + kLongestProblem + ' bytes');
      }
      return { name: name, bytes: await inflated(bytesOfBase64Url(packed)) };
    } catch (e) {
      return { name: name, error: name + ': cannot be read: ' + e.message };
    }
  }
  // The address of this page for `chosen`: the page itself, with the problem after #.
  async function sharedLink(chosen) {
    const address = new URL(location.href);
    address.searchParams.delete('problem');
    address.hash = 'problem=' + base64UrlOf(await deflated(chosen.bytes)) + '&name=' +
                   encodeURIComponent(chosen.name);
    return address.href;
  }
  const shareBox = document.getElementById('share');
  const shareLink = document.getElementById('share-link');
  // The problem to share: the file this run was opened with, as it is; else the problem typed by
  // hand, as a problem file, once its chart is confirmed.
  function problemToShare() {
    if (problem) return problem;
    const typed = UTF8ToString(Module._kovir_typed_problem());
    if (typed === '') return null;
    return { name: 'typed.kovir.toml', bytes: new TextEncoder().encode(typed) };
  }
  document.getElementById('share-problem').addEventListener('click', async function () {
    if (!ready()) return;
    const shared = problemToShare();
    if (!shared) {
      tell('open a problem (Open problem), or type one up to its chart\'s end, to share it');
      return;
    }
    if (typeof CompressionStream !== 'function') {
      tell('this browser cannot make a link (it has no CompressionStream)');
      return;
    }
    shareLink.value = await sharedLink(shared);
    shareBox.hidden = false;
    shareLink.focus();
    shareLink.select();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shareLink.value).then(function () {
        tell('the link to ' + shared.name + ' is on the clipboard');
      }, function () {});
    }
  });
  document.getElementById('share-copy').addEventListener('click', function () {
    shareLink.select();
    const copied = function () { tell('the link is on the clipboard'); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shareLink.value).then(copied, function () {
        if (document.execCommand('copy')) copied();
      });
    } else if (document.execCommand('copy')) {
      copied();
    }
  });
  document.getElementById('share-close').addEventListener('click', function () {
    shareBox.hidden = true;
    canvas.focus();
  });

  // The tab keeps a problem as its name and its bytes in base64 (only text goes in).
  function keepProblem(kept) {
    try {
      sessionStorage.setItem(kKeptProblem,
                             JSON.stringify({ name: kept.name, bytes: base64UrlOf(kept.bytes) }));
      return true;
    } catch (e) {
      showProblemFaults([kept.name + ': the browser keeps nothing for this page (' + e.message +
                         '), so the problem cannot be opened from a file']);
      return false;
    }
  }
  function keptProblem() {
    let kept = null;
    try {
      kept = sessionStorage.getItem(kKeptProblem);
      sessionStorage.removeItem(kKeptProblem);
      kept = kept === null ? null : JSON.parse(kept);
      if (kept && typeof kept.name === 'string' && typeof kept.bytes === 'string') {
        return { name: kept.name, bytes: bytesOfBase64Url(kept.bytes) };
      }
    } catch (e) {
      // nothing kept, or nothing this page kept
    }
    return null;
  }
  // A fresh page of the same address, without ?problem= or a link's problem (the kept problem
  // is opened instead).
  function reloadWithout() {
    const address = new URL(location.href);
    address.searchParams.delete('problem');
    address.hash = '';
    history.replaceState(null, '', address.href.replace(/#$/, ''));
    location.reload();
  }
  // Opens a problem (a chosen file's or a link's) in a fresh run, once it passes the check and
  // the user lets the run under way end.
  function openProblem(chosen, { keepAddress = false } = {}) {
    faultsBox.hidden = true;
    if (chosen.error) {
      showProblemFaults([chosen.error]);
      return;
    }
    const faults = problemFaults(chosen.bytes, chosen.name);
    if (faults.length > 0) {
      showProblemFaults(faults);
      return;
    }
    if (keysTaken > 0 && !ended &&
        !window.confirm('Open ' + chosen.name + ' in a fresh run? This run ends; its keys, ' +
                        'report and run book are lost unless downloaded first.')) {
      return;
    }
    if (!keepProblem(chosen)) return;
    if (keepAddress) location.reload();
    else reloadWithout();
  }
  async function openChosenFile(file) {
    faultsBox.hidden = true;
    if (file.size > kLongestProblem) {
      showProblemFaults([file.name + ': cannot be read: longer than ' + kLongestProblem +
                         ' bytes']);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      showProblemFaults([file.name + ': cannot be read: ' + e.message]);
      return;
    }
    openProblem({ name: file.name, bytes: bytes });
  }
  document.getElementById('open-problem').addEventListener('click', function () {
    if (!ready()) return;
    problemInput.value = '';
    problemInput.click();
  });
  problemInput.addEventListener('change', function () {
    if (problemInput.files.length > 0) openChosenFile(problemInput.files[0]);
  });
  // A link to a problem pasted into the address of this page: no new page comes by itself.
  window.addEventListener('hashchange', async function () {
    const linked = await linkedProblem(location.hash);
    if (linked === null) return;
    if (!programReady) {
      location.reload();
      return;
    }
    openProblem(linked, { keepAddress: true });
  });

  // The bytes at `url`, or an error that says why not; never waits longer than kFetchLimitMs.
  async function fetchBytes(url) {
    const stop = new AbortController();
    const timer = setTimeout(function () { stop.abort(); }, kFetchLimitMs);
    try {
      const response = await fetch(url, { signal: stop.signal });
      if (!response.ok) {
        throw new Error('the server answered ' + response.status +
                        (response.statusText ? ' ' + response.statusText : ''));
      }
      const tooLong = new Error('longer than ' + kLongestProblem + ' bytes');
      if (Number(response.headers.get('Content-Length')) > kLongestProblem) throw tooLong;
      // The length a server tells may be missing or that of a compressed body: the bytes are
      // counted as they come, and the fetch stopped past the limit.
      const reader = response.body.getReader();
      const parts = [];
      let length = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        length += value.length;
        if (length > kLongestProblem) {
          stop.abort();
          throw tooLong;
        }
        parts.push(value);
      }
      return joinedBytes(parts, length);
    } catch (e) {
      if (e.name === 'AbortError') {
        throw new Error('no answer within ' + kFetchLimitMs / 1000 + ' seconds');
      }
      throw new Error(e.message || String(e));
    } finally {
      clearTimeout(timer);
    }
  }
  // The problem for this page to open, if any: the one kept for this fresh page, else a link's
  // (#problem=), else the one at ?problem=URL. Its faults are the program's to tell.
  async function openedProblem() {
    problem = keptProblem();
    if (problem) return problem;
    const linked = await linkedProblem(location.hash);
    if (linked && linked.error) {
      showProblemFaults([linked.error]);
      return null;
    }
    if (linked) {
      problem = linked;
      return problem;
    }
    const url = new URLSearchParams(location.search).get('problem');
    if (url === null) return null;
    try {
      problem = { name: url, bytes: await fetchBytes(url) };
    } catch (e) {
      showProblemFaults([url + ': cannot be fetched: ' + e.message]);
    }
    return problem;
  }

  function saveRunBook() {
    if (!ready()) return;
    saveText('kovir-run-book.html', Module._kovir_run_book(), 'text/html;charset=utf-8');
  }
  document.getElementById('save-book').addEventListener('click', saveRunBook);
  // Returns null when the run book was offered, or why not.
  function offerRunBook(html) {
    if (test && test.runBooks) {
      test.runBooks.push(html);
      return null;
    }
    const refused = printoutRefusal();
    if (refused !== null) return refused;
    download('kovir-run-book.html',
             URL.createObjectURL(new Blob([html], { type: 'text/html;charset=utf-8' })));
    return null;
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

  measure();
  showFocus();
  canvas.focus();
  return {
    canvasSize: function () { return size; },
    showPixels: showPixels,
    firstDrawn: firstDrawn,
    sleepUntilInput: sleepUntilInput,
    programWorkMs: programWorkMs,
    nextKey: function () { return keys.length ? keys[0] : null; },
    takeKey: function () {
      keys.shift();
      ++keysTaken;
    },
    secondsSinceMidnight: secondsSinceMidnight,
    tone: tone,
    tell: tell,
    printoutRefusal: printoutRefusal,
    offerPrintout: offerPrintout,
    programEnded: programEnded,
    openedProblem: openedProblem,
    problemGiven: function () { return problem; },
    showProblemFaults: showProblemFaults,
    offerRunBook: offerRunBook,
    testScript: testScript,
    testKeyWait: testKeyWait,
  };
})();

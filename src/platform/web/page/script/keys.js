// The keyboard: the keys the program takes one by one (and those the page keeps for itself:
// Alt+Enter, F12, Ctrl+C, Ctrl+[ as Esc), the program's sleep until a key or a new size wakes
// it (with its own processor time, the time between its sleeps), and the notice that the page
// needs a click before it has the keyboard.
'use strict';

const kovirKeys = (function () {
  const focusNotice = document.getElementById('focus');
  const printView = document.getElementById('print-view');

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

  // ---- keys ---------------------------------------------------------------------------------
  const keys = [];
  let keysTaken = 0;
  // Keys that the browser would take for itself (going back, help, find, reload, the menu …) are
  // the program's on this page; Control or the command key with a character stay the browser's.
  function isProgramKey(e) {
    if (e.key === 'Backspace' || e.key === 'Enter' || e.key === 'Escape') return true;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.metaKey) && !altGraph) return false;
    return e.key !== 'F11' && e.key !== 'Unidentified';
  }
  function keyDown(e) {
    kovirTones.startAudio();
    if (!printView.hidden) {
      if (e.key === 'Escape') kovirDownloads.closePrintView();
      return;
    }
    if (e.key === 'Enter' && e.altKey) {
      e.preventDefault();
      kovirCanvas.toggleFullScreen();
      return;
    }
    if (e.key === 'F12') {
      e.preventDefault();
      kovirDownloads.savePicture();
      return;
    }
    if ((e.key === 'c' || e.key === 'C') && e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      kovirDownloads.copyText();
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
  kovirCanvas.screenBox.addEventListener('mousedown', function () {
    kovirCanvas.focus();
    showFocus();
  });

  return {
    wake: wake,
    sleepUntilInput: sleepUntilInput,
    programWorkMs: programWorkMs,
    showFocus: showFocus,
    nextKey: function () { return keys.length ? keys[0] : null; },
    takeKey: function () {
      keys.shift();
      ++keysTaken;
    },
    // How many keys the program has taken in this run.
    taken: function () { return keysTaken; },
  };
})();

// The program's screen on the page: the canvas, the largest 4:3 rectangle of device pixels that
// the screen area holds, drawn from the program's pixels in its memory; a new size wakes the
// program (it draws again at that size); and full screen (Alt+Enter, the page's button).
'use strict';

const kovirCanvas = (function () {
  const canvas = document.getElementById('page');
  const screenBox = document.getElementById('screen');
  // Desynchronized: the canvas goes to the screen without waiting on the page's compositing,
  // which costs chromium a third of the processor time of a blink.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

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

  function resized() {
    measure();
    kovirKeys.wake();
  }
  window.addEventListener('resize', resized);
  document.addEventListener('fullscreenchange', resized);

  // ---- full screen ----------------------------------------------------------------------------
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
      kovirNotices.tell('the browser refused full screen');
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

  return {
    screenBox: screenBox,
    size: function () { return size; },
    measure: measure,
    showPixels: showPixels,
    toggleFullScreen: toggleFullScreen,
    focus: function () { canvas.focus(); },
  };
})();

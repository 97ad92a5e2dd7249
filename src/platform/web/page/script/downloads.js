// What the page gives out: downloads (the key script, the run report, the run book, the page's
// picture by F12), the page's text on the clipboard (Ctrl+C), and the printouts: each offered as
// a download just after the key that printed it, listed on the page's bar with a print view.
'use strict';

const kovirDownloads = (function () {
  const printoutList = document.getElementById('printouts');
  const printView = document.getElementById('print-view');
  const test = kovirNotices.test;

  // ---- downloads, the page's picture, the page's text -----------------------------------------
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
    if (!kovirNotices.ready()) return;
    saveText('kovir-keys.txt', Module._kovir_recorded_keys(), 'text/plain;charset=utf-8');
  });
  document.getElementById('save-report').addEventListener('click', function () {
    if (!kovirNotices.ready()) return;
    saveText('kovir-report.jsonl', Module._kovir_run_report(), 'application/x-ndjson');
  });
  let pictures = 0;
  function savePicture() {
    if (!kovirNotices.ready()) return;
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
      kovirNotices.tell('saved ' + name);
    }, 'image/png');
  }
  function copyText() {
    if (!kovirNotices.ready()) return;
    const text = UTF8ToString(Module._kovir_page_text());
    const copied = function () {
      kovirNotices.tell("the page's text is on the clipboard");
    };
    const byHand = function () {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      if (done) copied();
      else kovirNotices.tell("the page's text could not be put on the clipboard");
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(copied, byHand);
    } else {
      byHand();
    }
  }

  // ---- printouts ------------------------------------------------------------------------------
  function openPrintView(text) {
    printView.querySelector('pre').textContent = text;
    printView.hidden = false;
  }
  function closePrintView() {
    printView.hidden = true;
    kovirCanvas.focus();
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

  // ---- the run book ---------------------------------------------------------------------------
  function saveRunBook() {
    if (!kovirNotices.ready()) return;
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

  return {
    savePicture: savePicture,
    copyText: copyText,
    closePrintView: closePrintView,
    printoutRefusal: printoutRefusal,
    offerPrintout: offerPrintout,
    offerRunBook: offerRunBook,
  };
})();

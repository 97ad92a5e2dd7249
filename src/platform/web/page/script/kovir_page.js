// KovirPage, the page's side of KOVIR in a browser as the program sees it: the one name that
// the program (kovir.wasm) calls, through platform/web/browser.cpp, each call one function of
// the page's parts (notices.js, canvas.js, keys.js, tones.js, downloads.js, problems.js and
// links.js, in that order before this one, the last of the page's scripts). They all run before
// emscripten's own, at the end of index.html's body; here the page takes its first measure.
'use strict';

var KovirPage = (function () {
  kovirCanvas.measure();
  kovirKeys.showFocus();
  kovirCanvas.focus();
  return {
    canvasSize: kovirCanvas.size,
    showPixels: kovirCanvas.showPixels,
    firstDrawn: kovirNotices.firstDrawn,
    sleepUntilInput: kovirKeys.sleepUntilInput,
    programWorkMs: kovirKeys.programWorkMs,
    nextKey: kovirKeys.nextKey,
    takeKey: kovirKeys.takeKey,
    secondsSinceMidnight: kovirNotices.secondsSinceMidnight,
    tone: kovirTones.tone,
    tell: kovirNotices.tell,
    printoutRefusal: kovirDownloads.printoutRefusal,
    offerPrintout: kovirDownloads.offerPrintout,
    programEnded: kovirNotices.programEnded,
    openedProblem: kovirProblems.openedProblem,
    problemGiven: kovirProblems.given,
    showProblemFaults: kovirProblems.showProblemFaults,
    offerRunBook: kovirDownloads.offerRunBook,
    testScript: kovirNotices.testScript,
    testKeyWait: kovirNotices.testKeyWait,
  };
})();

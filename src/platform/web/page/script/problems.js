// Problem files: "Open problem", a shared link pasted into the address, ?problem=URL and
// "Start again". A problem opens into a fresh run: the page checks the file by the program's own
// check (the faults are shown and the run goes on untouched), keeps it in the tab's session
// storage and reloads, and the fresh page types it in from the title page. A problem is its
// file's bytes as they are: the program's check tells a file that is not UTF-8 as the desktop
// does, where a text decoded here would have had its bad bytes replaced. The links themselves
// (their bytes, the "Share problem" box) are links.js's.
'use strict';

const kovirProblems = (function () {
  const kKeptProblem = 'kovir-problem';
  const kFetchLimitMs = 20000;
  const kLongestProblem = 1 << 20;
  const faultsBox = document.getElementById('problem-faults');
  const problemInput = document.getElementById('problem-file');
  let problem = null;  // { name, bytes } of the problem this page opened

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
    kovirCanvas.focus();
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

  // The tab keeps a problem as its name and its bytes in base64 (only text goes in).
  function keepProblem(kept) {
    try {
      sessionStorage.setItem(kKeptProblem, JSON.stringify({
        name: kept.name, bytes: kovirLinks.base64UrlOf(kept.bytes) }));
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
        return { name: kept.name, bytes: kovirLinks.bytesOfBase64Url(kept.bytes) };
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
    if (kovirKeys.taken() > 0 && !kovirNotices.hasEnded() &&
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
    if (!kovirNotices.ready()) return;
    problemInput.value = '';
    problemInput.click();
  });
  problemInput.addEventListener('change', function () {
    if (problemInput.files.length > 0) openChosenFile(problemInput.files[0]);
  });
  // A link to a problem pasted into the address of this page: no new page comes by itself.
  window.addEventListener('hashchange', async function () {
    const linked = await kovirLinks.linkedProblem(location.hash);
    if (linked === null) return;
    if (!kovirNotices.isReady()) {
      location.reload();
      return;
    }
    openProblem(linked, { keepAddress: true });
  });
  document.getElementById('start-again').addEventListener('click', function () {
    // A problem opened from a file is opened again; one in the address (?problem=, a link's
    // #problem=) is had from there again.
    const inAddress = new URLSearchParams(location.search).has('problem') ||
                      new URLSearchParams(location.hash.replace(/^#/, '')).has('problem');
    if (problem && !inAddress) keepProblem(problem);
    location.reload();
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
      return kovirLinks.joinedBytes(parts, length);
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
    const linked = await kovirLinks.linkedProblem(location.hash);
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

  return {
    kLongestProblem: kLongestProblem,
    showProblemFaults: showProblemFaults,
    openedProblem: openedProblem,
    // The { name, bytes } of the problem this page opened, or null.
    given: function () { return problem; },
  };
})();

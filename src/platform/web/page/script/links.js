// Shared links: "Share problem" makes this page's address with the problem after #, and a page
// opened at such an address reads the problem back. A shared link's problem is #problem= and the
// file's bytes compressed (raw deflate, through the browser's streams) in URL-safe base64, then
// &name= and the file's name. The tab's kept problem (problems.js) is in the same base64.
'use strict';

const kovirLinks = (function () {
  const kLongestProblem = kovirProblems.kLongestProblem;
  const kSharedName = 'shared.kovir.toml';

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

  // ---- the problem in a link, and the link to a problem ---------------------------------------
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

  // ---- "Share problem" ------------------------------------------------------------------------
  const shareBox = document.getElementById('share');
  const shareLink = document.getElementById('share-link');
  // The problem to share: the file this run was opened with, as it is; else the problem typed by
  // hand, as a problem file, once its chart is confirmed.
  function problemToShare() {
    const problem = kovirProblems.given();
    if (problem) return problem;
    const typed = UTF8ToString(Module._kovir_typed_problem());
    if (typed === '') return null;
    return { name: 'typed.kovir.toml', bytes: new TextEncoder().encode(typed) };
  }
  document.getElementById('share-problem').addEventListener('click', async function () {
    if (!kovirNotices.ready()) return;
    const shared = problemToShare();
    if (!shared) {
      kovirNotices.tell('open a problem (Open problem), or type one up to its chart\'s end, to ' +
                        'share it');
      return;
    }
    if (typeof CompressionStream !== 'function') {
      kovirNotices.tell('this browser cannot make a link (it has no CompressionStream)');
      return;
    }
    shareLink.value = await sharedLink(shared);
    shareBox.hidden = false;
    shareLink.focus();
    shareLink.select();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shareLink.value).then(function () {
        kovirNotices.tell('the link to ' + shared.name + ' is on the clipboard');
      }, function () {});
    }
  });
  document.getElementById('share-copy').addEventListener('click', function () {
    shareLink.select();
    const copied = function () { kovirNotices.tell('the link is on the clipboard'); };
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
    kovirCanvas.focus();
  });

  return {
    base64UrlOf: base64UrlOf,
    bytesOfBase64Url: bytesOfBase64Url,
    joinedBytes: joinedBytes,
    linkedProblem: linkedProblem,
  };
})();

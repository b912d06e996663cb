'use strict';
// Results near the host's longest string, each made in a child process of this host: a fault there could
// exhaust the host, and a 32-bit child has little room to spare. The child reports on standard error the
// string's length and the SHA-1 of its UTF-8, or the error; d's trace lines come on standard output.
// Required: runBigResult(kind, ...args). Run: node big-results.js d PAYLOAD_FILE | pwd LENGTH | g USERID_LENGTH
const crypto = require('node:crypto');
const { spawnSync } = require('node:child_process');

const makers = {
  // The payload comes as a file, so that the child holds nothing but what d needs.
  d: (addon, file) => {
    addon.i(() => 'x');
    return addon.d(require('node:fs').readFileSync(file));
  },
  pwd: (addon, length) => addon.pwd('x'.repeat(Number(length))),
  g: (addon, length) => addon.g('u', 'a'.repeat(Number(length)), true, 't', 1, 2, 'c'),
};

// A slice at a time, since the child has no room for the text's bytes beside it; no slice cuts a pair.
function sha1OfText(text) {
  const hash = crypto.createHash('sha1');
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + (1 << 20), text.length);
    if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end += 1;
    hash.update(text.slice(start, end));
    start = end;
  }
  return hash.digest('hex');
}

function runInChild([kind, ...args]) {
  const addon = require('./addon');
  let outcome;
  try {
    const text = makers[kind](addon, ...args);
    outcome = { length: text.length, sha1: sha1OfText(text) };
  } catch (error) {
    outcome = { name: error.constructor.name, code: error.code, message: error.message };
  }
  process.stderr.write(JSON.stringify(outcome));
}

// The child's outcome, and its trace lines (a Windows C runtime in text mode may end them with CR LF).
function runBigResult(kind, ...args) {
  const child = spawnSync(process.execPath, [__filename, kind, ...args.map(String)],
    { encoding: 'latin1', maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'pipe'] });
  if (child.status !== 0) throw new Error(`${kind} child ended with ${child.status ?? child.signal}: ${child.stderr}`);
  const trace = child.stdout.replace(/\r\n/g, '\n').split('\n');
  trace.pop();
  return { outcome: JSON.parse(child.stderr), trace };
}

if (require.main === module) runInChild(process.argv.slice(2));

module.exports = { runBigResult, sha1OfText };

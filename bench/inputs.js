'use strict';
// Inputs of the benchmark, the same on every run: made from a fixed seed.

// Text of words from a small vocabulary, as plain as the application's texts, but not one repeated pattern.
function wordText(length, seed = 7) {
  const words = ['alpha', 'request', 'token', 'signed', 'payload', 'zeta', 'item', 'id', 'sort', 'value',
    'user', 'campaign', 'desc', 'omega', 'delta', 'page'];
  let state = seed >>> 0;
  const parts = [];
  let size = 0;
  while (size < length) {
    // xorshift32: its low bits are as varied as its high ones
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    const number = state % 3 === 0 ? String((state >>> 8) % 100000) : '';
    const word = words[(state >>> 28) % words.length] + number + ((state >>> 4) % 7 === 0 ? '\n' : ' ');
    parts.push(word);
    size += word.length;
  }
  return parts.join('').slice(0, length);
}

module.exports = { wordText, MiB: 1 << 20 };

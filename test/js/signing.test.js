'use strict';
// h, g and pwd against independent oracles: Node's own HMAC-SHA1 and base64, and request texts written out
// here by hand in the styled layout.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const addon = require('./addon');
const { runBigResult } = require('./big-results');
const { spawnSync } = require('node:child_process');

const root = path.join(__dirname, '..', '..');
const config = JSON.parse(fs.readFileSync(path.resolve(root, process.env.ADDON_CONFIG || 'config/development.json'), 'utf8'));
const signingKey = config.signing_key_head + config.signing_key_tail;

const hmacBase64 = (text) => crypto.createHmac('sha1', signingKey).update(Buffer.from(text, 'utf8')).digest('base64');
const base64 = (text) => Buffer.from(text, 'utf8').toString('base64');

const texts = [
  ['empty', ''],
  ['ASCII URL', 'https://example.com/api/v2/items?id=42&sort=desc'],
  ['non-ASCII', 'Grüße, 日本語, 😀'],
  ['U+0000 inside', 'before\u0000after'],
  ['U+0000 alone', '\u0000'],
  ['control bytes and quotes', '\t"\\\u001b\r\n'],
  ['100 000 ASCII bytes', 'x'.repeat(100000)],
  ['100 000 bytes of two-byte characters', 'é'.repeat(50000)],
];

// A short string is converted once into room for three bytes per UTF-16 unit (341 units), a longer one in two
// steps; these texts sit on both sides of that bound, with characters of one to four UTF-8 bytes and lone
// surrogates, which the host writes as U+FFFD, as Buffer.from does.
const boundTexts = [340, 341, 342].flatMap((units) => [
  [`${units} ASCII units`, 'a'.repeat(units)],
  [`${units} units of three-byte characters`, '日'.repeat(units)],
  [`${units} units of lone high surrogates`, '\ud800'.repeat(units)],
  [`${units} units of lone low surrogates`, '\udfff'.repeat(units)],
  [`${units} units, surrogate pairs with one cut at the end`, '😀'.repeat(units >> 1) + (units & 1 ? '\ud83d' : '')],
  [`${units} units, a pair across the bound`, 'é'.repeat(units - 2) + '😀'],
  [`${units} units with U+0000 at both ends`, `\u0000${'ü'.repeat(units - 2)}\u0000`],
  // A long text is first read as ASCII into room for one byte a unit: these fill that room exactly, or leave a
  // byte of it over, with a character of more bytes among them.
  [`${units} units, one two-byte character first`, `é${'a'.repeat(units - 2)}`],
  [`${units} units, one two-byte character last`, `${'a'.repeat(units - 1)}é`],
]);

// Past 2^22 units a text takes two steps (its UTF-8 length, then its bytes) rather than one conversion.
const longBoundTexts = [2 ** 22, 2 ** 22 + 1].flatMap((units) => [
  [`${units} units of two-byte characters`, 'é'.repeat(units)],
  [`${units} units ending in lone surrogates`, `${'a'.repeat(units - 2)}\udc00\ud800`],
]);

test('h and pwd read texts on both sides of the one-conversion bound as Buffer.from does', () => {
  for (const [name, text] of [...boundTexts, ...longBoundTexts]) {
    assert.strictEqual(addon.h(text), hmacBase64(text), `h, ${name}`);
    assert.strictEqual(addon.pwd(text), config.password_salt + base64(text), `pwd, ${name}`);
  }
});

test('h is the base64 HMAC-SHA1 of the UTF-8 bytes under the configured key', () => {
  for (const [name, text] of texts) {
    const signature = addon.h(text);
    assert.strictEqual(signature, hmacBase64(text), name);
    assert.match(signature, /^[A-Za-z0-9+/]{27}=$/, name);
  }
});

test('pwd is the salt followed by base64 of the UTF-8 bytes', () => {
  assert.strictEqual(addon.pwd(''), config.password_salt);
  assert.strictEqual(addon.pwd('a'), config.password_salt + 'YQ==');
  assert.strictEqual(addon.pwd('é'), config.password_salt + 'w6k=');
  for (const [name, text] of texts) {
    assert.strictEqual(addon.pwd(text), config.password_salt + base64(text), name);
  }
});

const memberKeys = ['campaign', 'fl', 'lc', 't', 'token', 'urlsign', 'userid', 'v_zelk'];

// The ten lines of the request text; `written` holds each member's value exactly as the text spells it.
const requestText = (written) => `{\n${memberKeys.map((key) => `   "${key}" : ${written[key]}`).join(',\n')}\n}\n`;

const timeToken = (seconds) => config.time_prefix + base64(String(seconds + config.time_offset));

// Decodes a token after checking that it is the prefix and nothing but canonical base64.
function decodeToken(token) {
  assert.ok(token.startsWith(config.token_prefix), `token ${JSON.stringify(token.slice(0, 8))} lacks the prefix`);
  const encoded = token.slice(config.token_prefix.length);
  assert.match(encoded, /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/);
  const bytes = Buffer.from(encoded, 'base64');
  assert.strictEqual(bytes.toString('base64'), encoded);
  return bytes.toString('utf8');
}

const requestCases = [
  {
    name: 'plain values',
    args: ['https://example.com/login', 'user-17', true, 'abc123', 3, 7, 'spring'],
    written: { userid: '"user-17"', v_zelk: 'true', token: '"abc123"', fl: '3', lc: '7', campaign: '"spring"' },
  },
  {
    name: 'empty strings and zero',
    args: ['', '', false, '', 0, 0, ''],
    written: { userid: '""', v_zelk: 'false', token: '""', fl: '0', lc: '0', campaign: '""' },
  },
  {
    name: '-1 and the 32-bit limits',
    args: ['u', 'a', true, 'b', -1, -2147483648, 'c'],
    written: { userid: '"a"', v_zelk: 'true', token: '"b"', fl: '-1', lc: '-2147483648', campaign: '"c"' },
  },
  {
    name: 'largest 32-bit integer',
    args: ['u', 'a', false, 'b', 2147483647, 2147483647, 'c'],
    written: { userid: '"a"', v_zelk: 'false', token: '"b"', fl: '2147483647', lc: '2147483647', campaign: '"c"' },
  },
  {
    name: 'numbers converted to 32 bits by the host',
    args: ['u', 'a', false, 'b', 2 ** 31, -1.9, 'c'],
    written: { userid: '"a"', v_zelk: 'false', token: '"b"', fl: '-2147483648', lc: '-1', campaign: '"c"' },
  },
  {
    name: 'quotes and backslashes',
    args: ['u', 'say "hi"', true, 'C:\\dir\\file', 1, 2, '\\"'],
    written: {
      userid: String.raw`"say \"hi\""`, v_zelk: 'true', token: String.raw`"C:\\dir\\file"`, fl: '1', lc: '2',
      campaign: String.raw`"\\\""`,
    },
  },
  {
    name: 'control bytes',
    args: ['u', '\b\f\n\r\t', true, '\u0001\u001b\u001f', 1, 2, ' /\u007f'],
    written: {
      userid: String.raw`"\b\f\n\r\t"`, v_zelk: 'true', token: String.raw`"\u0001\u001B\u001F"`, fl: '1', lc: '2',
      campaign: '" /\u007f"',
    },
  },
  {
    name: 'U+0000 keeps the rest of the text',
    args: ['a\u0000b', 'x\u0000y', true, '\u0000', 1, 2, 'end\u0000'],
    written: {
      userid: String.raw`"x\u0000y"`, v_zelk: 'true', token: String.raw`"\u0000"`, fl: '1', lc: '2',
      campaign: String.raw`"end\u0000"`,
    },
  },
  {
    name: 'non-ASCII passes through as UTF-8',
    args: ['https://例え.jp/パス', 'Jürgen', false, 'токен', 1, 2, 'café ☕ 😀'],
    written: { userid: '"Jürgen"', v_zelk: 'false', token: '"токен"', fl: '1', lc: '2', campaign: '"café ☕ 😀"' },
  },
];

test('g returns the prefix and base64 of the ten-line request text', () => {
  for (const { name, args, written } of requestCases) {
    const before = Math.floor(Date.now() / 1000);
    const text = decodeToken(addon.g(...args));
    const after = Math.floor(Date.now() / 1000);

    // The module's clock may read one second behind a clock that has just ticked.
    const expected = [];
    for (let seconds = before - 1; seconds <= after; seconds += 1) {
      expected.push(requestText({ ...written, t: `"${timeToken(seconds)}"`, urlsign: `"${hmacBase64(args[0])}"` }));
    }
    assert.ok(expected.includes(text),
      `${name}: not the request text of any second from ${before - 1} to ${after}:\n${text}\nexpected, for the last:\n${expected.at(-1)}`);
    assert.strictEqual(text.split('\n').length, 11, `${name}: ten lines, each ending in a line feed`);
  }
});

test('g carries texts on both sides of the one-conversion bound', () => {
  for (const [name, text] of boundTexts) {
    const request = decodeToken(addon.g(text, text, true, text, 1, 2, text));
    // U+0000 is the only control character here, and both writers spell it \u0000.
    const written = JSON.stringify(Buffer.from(text, 'utf8').toString('utf8'));
    for (const key of ['campaign', 'token', 'userid']) {
      assert.ok(request.includes(`   "${key}" : ${written},\n`), `${key}, ${name}`);
    }
    assert.ok(request.includes(`   "urlsign" : "${hmacBase64(text)}",\n`), `urlsign, ${name}`);
  }
});

test('the urlsign member is the HMAC-SHA1 signature of argument 0', () => {
  const url = 'https://example.com/päth?q=\u0000';
  const text = decodeToken(addon.g(url, 'u', true, 't', 1, 2, 'c'));
  assert.ok(text.includes(`   "urlsign" : "${hmacBase64(url)}",\n`), text);
});

test('wrong argument counts raise "Wrong number of arguments"', () => {
  const calls = [
    ['h', []], ['h', ['a', 'b']],
    ['pwd', []], ['pwd', ['a', 'b']],
    ['g', []], ['g', ['u', 'a', true, 'b', 1, 2]], ['g', ['u', 'a', true, 'b', 1, 2, 'c', 'extra']],
    ['g', [1, 2, 3, 4, 5, 6]], ['h', Array(9).fill('a')], ['g', ['u', 'a', true, 'b', 1, 2, 'c', 'x', 'y', 'z']],
  ];
  for (const [name, args] of calls) {
    assert.throws(() => addon[name](...args), { name: 'TypeError', message: 'Wrong number of arguments', code: 'ADDON_WRONG_ARGUMENT_COUNT' },
      `${name} with ${args.length} arguments`);
  }
});

const notStrings = [
  ['undefined', undefined], ['null', null], ['number', 5], ['boolean', true], ['object', {}],
  ['array', ['a']], ['boxed string', new String('a')], ['Buffer', Buffer.from('a')], ['symbol', Symbol('a')],
];

test('h and pwd accept only a string', () => {
  for (const name of ['h', 'pwd']) {
    for (const [kind, value] of notStrings) {
      assert.throws(() => addon[name](value), { name: 'TypeError', message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' }, `${name}(${kind})`);
    }
  }
});

test('g tests arguments 0, 1 and 3 for strings before converting anything', () => {
  const good = ['u', 'a', true, 'b', 1, 2, 'c'];
  for (const index of [0, 1, 3]) {
    for (const [kind, value] of notStrings) {
      const args = [...good];
      args[index] = value;
      assert.throws(() => addon.g(...args), { name: 'TypeError', message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' },
        `argument ${index} ${kind}`);
    }
  }
  // Arguments 2 and 4 would fail in conversion, but the string test of argument 3 comes first.
  assert.throws(() => addon.g('u', 'a', 'not a boolean', 7, 'x', 2, 'c'), { message: 'Wrong arguments', code: 'ADDON_WRONG_ARGUMENTS' });
});

test('g reports the first of arguments 2, 4, 5 and 6 whose conversion fails', () => {
  const cases = [
    ['argument 2 a string', ['u', 'a', 'true', 'b', 1, 2, 'c'], /boolean/i],
    ['argument 2 a number', ['u', 'a', 1, 'b', 1, 2, 'c'], /boolean/i],
    ['argument 2 undefined', ['u', 'a', undefined, 'b', 1, 2, 'c'], /boolean/i],
    ['arguments 2 and 4 wrong', ['u', 'a', null, 'b', 'one', 2, 'c'], /boolean/i],
    ['argument 4 a string', ['u', 'a', true, 'b', '1', 2, 'c'], /number/i],
    ['arguments 4, 5 and 6 wrong', ['u', 'a', true, 'b', null, 'x', 6], /number/i],
    ['argument 5 a boolean', ['u', 'a', true, 'b', 1, false, 'c'], /number/i],
    ['argument 6 a number', ['u', 'a', true, 'b', 1, 2, 3], /string/i],
    ['argument 6 a boxed string', ['u', 'a', true, 'b', 1, 2, new String('c')], /string/i],
  ];
  for (const [name, args, kind] of cases) {
    assert.throws(() => addon.g(...args), (error) => {
      assert.ok(error instanceof Error, `${name}: ${error}`);
      assert.notStrictEqual(error.message, 'Wrong arguments', name);
      assert.match(error.message, kind, name);
      return true;
    }, name);
  }
});

// Results near the host's longest string, made in children (big-results.js): the longest digest that fits
// comes back whole, and a longer result is a TypeError with its size, measured before its room is asked for.
test('pwd and g near the host\'s longest string: what fits comes back, a longer result is a TypeError with its size',
  () => {
    const limit = require('node:buffer').constants.MAX_STRING_LENGTH;
    const tooLong = (size) => ({
      name: 'TypeError',
      code: 'ADDON_RESULT_TOO_LONG',
      message: `The result of ${size} bytes would be a string of ${size} characters, more than the host's longest ` +
        `string of ${limit} characters`,
    });
    const digestSize = (length) => config.password_salt.length + 4 * Math.ceil(length / 3);
    // A password of whole groups of three "x", its digest the salt and one base64 group for each.
    const fitting = 3 * Math.floor((limit - config.password_salt.length) / 4);
    const group = base64('xxx');
    const hash = crypto.createHash('sha1').update(config.password_salt);
    for (let left = fitting / 3; left > 0; left -= 1 << 16) hash.update(group.repeat(Math.min(left, 1 << 16)));
    // A userid of three quarters of the longest string makes a token past it.
    const userid = Math.ceil(3 * limit / 4);
    const written = {
      userid: '""', v_zelk: 'true', token: '"t"', fl: '1', lc: '2', campaign: '"c"',
      t: `"${timeToken(Math.floor(Date.now() / 1000))}"`, urlsign: `"${hmacBase64('u')}"`,
    };
    const tokenSize = config.token_prefix.length + 4 * Math.ceil((requestText(written).length + userid) / 3);
    const cases = [
      ['pwd, the longest digest that fits', 'pwd', fitting, { length: digestSize(fitting), sha1: hash.digest('hex') }],
      ['pwd, a password of the longest string', 'pwd', limit, tooLong(digestSize(limit))],
      ['g, a userid of three quarters of the longest string', 'g', userid, tooLong(tokenSize)],
    ];
    for (const [name, kind, length, outcome] of cases) {
      assert.deepStrictEqual(runBigResult(kind, length).outcome, outcome, name);
    }
  });

// Results handed over as external strings (from 1 MB in the main thread, and from 64 MiB in the 32-bit host) are
// memory the collector must hear of: otherwise nothing collects them, and a run of calls ends in "Out of memory"
// in the 32-bit host, or holds gigabytes in a 64-bit one. Each row: password length, calls (1.5 and 4.2 GB of
// digests in all).
test('long results in a row are collected as they go', () => {
  for (const [passwordLength, calls] of [[48 << 20, 24], [1 << 20, 3000]]) {
    const code = `const addon = require(${JSON.stringify(require.resolve('./addon'))});
      const password = 'x'.repeat(${passwordLength});
      for (let call = 0; call < ${calls}; call++) addon.pwd(password);
      process.stderr.write(JSON.stringify({ rss: process.memoryUsage().rss }));`;
    const child = spawnSync(process.execPath, ['-e', code], { encoding: 'utf8', timeout: 600000 });
    assert.strictEqual(child.status, 0, `${passwordLength}: ${child.stderr}`);
    assert.ok(JSON.parse(child.stderr).rss < 1 << 30, `${passwordLength}: ${child.stderr}`);
  }
});

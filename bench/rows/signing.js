'use strict';
// h, pwd and g against what a script would write with Node's own crypto and Buffer.
const crypto = require('crypto');
const config = require('../config');
const { wordText, MiB } = require('../inputs');

const signingKey = config.signing_key_head + config.signing_key_tail;
const hmacBase64 = (text) => crypto.createHmac('sha1', signingKey).update(text, 'utf8').digest('base64');
const base64 = (text) => Buffer.from(text, 'utf8').toString('base64');

// The request text in the module's layout; the fields here hold no byte that the two writers escape differently.
function scriptToken(url, userid, vZelk, token, fl, lc, campaign) {
  const t = config.time_prefix + base64(String(Math.floor(Date.now() / 1000) + config.time_offset));
  const text = '{\n' +
    `   "campaign" : ${JSON.stringify(campaign)},\n` +
    `   "fl" : ${fl},\n` +
    `   "lc" : ${lc},\n` +
    `   "t" : ${JSON.stringify(t)},\n` +
    `   "token" : ${JSON.stringify(token)},\n` +
    `   "urlsign" : ${JSON.stringify(hmacBase64(url))},\n` +
    `   "userid" : ${JSON.stringify(userid)},\n` +
    `   "v_zelk" : ${vZelk}\n` +
    '}\n';
  return config.token_prefix + base64(text);
}

function rows(addon) {
  const short = wordText(64);
  const long = wordText(MiB);
  const password = wordText(16, 3);
  const request = ['https://example.com/api/v2/items?id=42&sort=desc', 'user-1234', true, 'abcdef0123456789',
    3, 1033, 'spring'];
  return [
    { name: 'h, 64 B text', peerName: 'createHmac', module: () => addon.h(short), peer: () => hmacBase64(short) },
    { name: 'h, 1 MiB text', peerName: 'createHmac', module: () => addon.h(long), peer: () => hmacBase64(long),
      rounds: 11, batchMs: 40 },
    { name: 'pwd, 16 B', peerName: 'salt + Buffer base64', module: () => addon.pwd(password),
      peer: () => config.password_salt + base64(password) },
    { name: 'pwd, 1 MiB', peerName: 'salt + Buffer base64', module: () => addon.pwd(long),
      peer: () => config.password_salt + base64(long), rounds: 11, batchMs: 40 },
    // The time token changes with the second, so the two may differ when a second turns between them.
    { name: 'g', peerName: 'token built in script', module: () => addon.g(...request),
      peer: () => scriptToken(...request), checkTries: 3 },
  ];
}

module.exports = { rows };

'use strict';
// Shows every function of the module at work in this host: node examples/demo.js [path/to/addon.node]
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const addon = process.argv[2] ? require(path.resolve(process.argv[2])) : require(root);
const { encodePayload, readScrambleTable } = require(path.join(root, 'lib', 'payload-encoder'));
const configPath = process.env.ADDON_CONFIG || path.join(root, 'config', 'development.json');
// Archives made by scripts/demo.sh with Info-ZIP: one for u's password, one for the built-in password.
const fixtures = process.env.ADDON_DEMO_ARCHIVES;

console.log(`host: Node.js ${process.version} ${process.platform}-${process.arch}`);
console.log(`exports: ${Object.keys(addon).join(', ')}`);

// The application registers the callback that answers the text only it knows.
const applicationSecret = 'demo-answer';
addon.i(() => applicationSecret);

console.log(`pwd("correct horse") = ${addon.pwd('correct horse')}`);
console.log(`h("https://example.test/api?q=1") = ${addon.h('https://example.test/api?q=1')}`);
const token = addon.g('https://example.test/api?q=1', 'user-42', true, 'session-token', 3, -1, 'winter');
console.log(`g(...) = ${token}`);
console.log('  decoded request text:');
console.log(Buffer.from(token.slice(4), 'base64').toString('utf8').replace(/^/gm, '    ').trimEnd());

const payload = encodePayload('Grüße from the payload producer', readScrambleTable(configPath));
console.log(`d(<${payload.length}-byte payload>) = ${JSON.stringify(addon.d(payload))}`);

if (fixtures) {
  const destination = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-demo-'));
  const show = (label, folder) => {
    const files = fs.readdirSync(folder, { recursive: true }).filter((f) => fs.statSync(path.join(folder, f)).isFile());
    console.log(`${label}: ${files.map((f) => `${f} (${fs.readFileSync(path.join(folder, f)).length} bytes)`).join(', ')}`);
  };
  const withPassword = path.join(destination, 'u');
  console.log(`u(encrypted.zip, ..., "demo pässword") = ${addon.u(path.join(fixtures, 'demo-u.zip'), withPassword, 'demo pässword')}`);
  show('  extracted', withPassword);
  const builtIn = path.join(destination, 'e');
  console.log(`e(encrypted.zip, ...) = ${addon.e(path.join(fixtures, 'demo-e.zip'), builtIn)}`);
  show('  extracted', builtIn);
  fs.rmSync(destination, { recursive: true, force: true });
}

// The ES module entry point of addon/promises: the functions of lib/promises.js as named exports.
import promises from './lib/promises.js';

export const { extract, decode, list, read } = promises;
export default promises;

// The ES module entry point: the functions of index.d.ts as named exports, and the module as the default.
import * as addon from './index.js';

export * from './index.js';
export default addon;

// The package's entry point for ES modules: the same module as index.js, its functions as named exports.
import addon from './index.js';

export const { e, u, g, h, d, pwd, i } = addon;
export default addon;

// `require('addon/build-info')`: which module file the package loaded and how it was built.

export interface BuildInfo {
  /** Node.js platform and architecture the module was built for, e.g. "win32" and "ia32". */
  platform: string;
  arch: string;
  /** The package version the module was built from. */
  version: string;
  /** SHA-256 (hex) of the configuration file the module was built with. */
  configSha256: string;
  /** True when that file was the repository's development configuration: such a build must not ship. */
  developmentConfig: boolean;
  /** The commit of the sources, and whether the work tree had changes to tracked files; null outside git. */
  commit: string | null;
  modified: boolean | null;
}

/** The path of the loaded module file; null when no module could be loaded. */
export const path: string | null;
/** The build-info.json beside it, or null for a module without one or when no module could be loaded. */
export const info: BuildInfo | null;
/** Null when the module loaded; else the loader's error (code "ADDON_NO_BUILD"), which `require('addon')` throws. */
export const error: (Error & { code: 'ADDON_NO_BUILD' }) | null;

// The functions of the native module; every one runs synchronously on the calling thread. Register the
// callback with `i` before calling `d` or `e`. Misuse of e, u, g, h and pwd throws a TypeError ("Wrong number of
// arguments", "Wrong arguments"); other misuse throws the host's own error; failures inside the work throw
// with the failing layer's message. docs/reference.md tables every error.

/**
 * The `code` of every error the module makes; codes never change once published. 'ABORT_ERR' is that of the
 * AbortError of addon/promises, 'ADDON_NO_BUILD' that of the loader's error.
 */
export type AddonErrorCode =
  | 'ADDON_WRONG_ARGUMENT_COUNT'
  | 'ADDON_WRONG_ARGUMENTS'
  | 'ADDON_WRONG_VALUE_TYPE'
  | 'ADDON_INVALID_ARGUMENT'
  | 'ADDON_HOST_CALL_FAILED'
  | 'ADDON_INVALID_PAYLOAD'
  | 'ADDON_NO_CALLBACK'
  | 'ADDON_INFLATE'
  | 'ADDON_RESULT_TOO_LONG'
  | 'ADDON_OUT_OF_MEMORY'
  | 'ADDON_ARCHIVE_UNREADABLE'
  | 'ADDON_DEVICE_PATH'
  | 'ADDON_DESTINATION_NOT_FOLDER'
  | 'ADDON_DESTINATION_UNMADE'
  | 'ADDON_PATH_CONVERSION'
  | 'ADDON_DIRECTORY_UNREADABLE'
  | 'ADDON_ENTRY_UNREADABLE'
  | 'ADDON_ENTRY_CHECK'
  | 'ADDON_WRONG_PASSWORD'
  | 'ADDON_ENTRY_OVERLAP'
  | 'ADDON_WRITE_FAILED'
  | 'ADDON_ENTRY_NOT_FOUND'
  | 'ADDON_ENTRY_IS_FOLDER'
  | 'ADDON_ENTRY_NAME_REFUSED'
  | 'ADDON_ENTRY_TOO_BIG'
  | 'ADDON_NO_THREAD'
  | 'ADDON_INTERNAL'
  | 'ADDON_NO_BUILD'
  | 'ABORT_ERR';

/**
 * An error the module makes (a value the registered callback throws is passed on as it is, and is none).
 * The failures of e, u, extract, list and read that concern the archive or its entries also name them, so that nothing
 * need be parsed from the message.
 */
export interface AddonError extends Error {
  code: AddonErrorCode;
  /** The archive path as the caller gave it. */
  archive?: string;
  /** The name as stored of the entry that caused the failure, as the message shows it. */
  entry?: string;
}

/** The byte views `d` reads a payload from: a Buffer, or any view of single bytes. */
export type PayloadBytes = Uint8Array | Uint8ClampedArray | Int8Array;

/** Unpacks a zip archive into a folder with the built-in password, completed by the registered callback's answer. */
export function e(archivePath: string, destination: string): boolean;

/** Unpacks a zip archive into a folder with the given password. */
export function u(archivePath: string, destination: string, password: string): boolean;

/** Builds the signed request token sent to the service. */
export function g(urlText: string, userid: string, v_zelk: boolean, token: string, fl: number, lc: number,
  campaign: string): string;

/** The URL signature of a text: 28 characters of base64 of HMAC-SHA1. */
export function h(text: string): string;

/**
 * Decodes a payload (two-byte head, scrambled raw deflate data) into text; calls the registered callback once
 * and writes one trace line "4444:<code>" per decompression step to file descriptor 1.
 */
export function d(payload: PayloadBytes): string;

/** The stored form of a password: the salt, then base64 of its UTF-8 bytes. */
export function pwd(password: string): string;

/** Registers the function the module calls for the text only the application knows; it must answer a string. */
export function i(callback: () => string): undefined;

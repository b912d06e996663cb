// `require('addon/promises')`: extract and decode with the work on a thread of the module's own, so the calling
// thread stays free. Results, files, messages and codes are those of u, e and d; failures reject the Promise.
// list and read look into an archive without extracting it, on the same threads, with extract's failures.
import type { PayloadBytes } from './index';

export type { AddonError, AddonErrorCode } from './index';

/** How far an extraction has come; no value ever decreases. */
export interface ExtractProgress {
  /** Records of the central directory dealt with, written or passed over. */
  entriesDone: number;
  /** Records of the central directory: the report's `entries`. */
  entriesTotal: number;
  /** Uncompressed bytes written so far. */
  bytesDone: number;
  /** Uncompressed bytes of the entries to be written. */
  bytesTotal: number;
  /**
   * The name as stored of the entry whose data is being written, else of the last record dealt with (written
   * or passed over); '' before any.
   */
  entry: string;
}

export interface ExtractOptions {
  /** The password, as u's; absent: the built-in password completed by the registered callback's answer, as e's. */
  password?: string;
  /**
   * Called on the calling thread at most about 20 times a second, and once at the end of a successful
   * extraction with entriesDone === entriesTotal and bytesDone === bytesTotal.
   */
  onProgress?: (progress: ExtractProgress) => void;
  /** Stops the extraction at its next piece of data or entry; the Promise rejects with an AbortError. */
  signal?: AbortSignal;
  /**
   * The threads that write entries, an integer from 0 to 8: 0 (the default) takes one for each processor, at
   * most 8 on Linux and 4 on Windows, for archives of 32 entries or more; 1 writes every entry on one thread.
   * The outcome is the same.
   */
  threads?: number;
}

/** Why a record was passed over; the texts never change. */
export type SkipReason =
  | 'name too long'
  | 'name leaves the destination'
  | 'same name as an earlier entry'
  | 'destination is not a folder'
  | 'folder cannot be made'
  | 'name is a folder'
  | 'existing read-only file'
  | 'existing file cannot be replaced'
  | 'file cannot be created'
  | 'file cannot be moved into place';

/** A record passed over, with its name as stored. */
export interface SkippedEntry {
  name: string;
  reason: SkipReason;
}

/** What an extraction did: written + skipped.length === entries. */
export interface ExtractReport {
  /** Records in the central directory. */
  entries: number;
  /** Entries written, folder entries included. */
  written: number;
  /** One item per record passed over, in the directory's order. */
  skipped: SkippedEntry[];
}

export interface DecodeOptions {
  /** false: no trace lines; otherwise d's "4444:<code>" lines go to file descriptor 1. */
  trace?: boolean;
  /** Stops the decoding at its next megabyte of output; the Promise rejects with an AbortError. */
  signal?: AbortSignal;
}

/** Unpacks a zip archive into a folder, as u (with options.password) or e (without). */
export function extract(archivePath: string, destination: string, options?: ExtractOptions): Promise<ExtractReport>;

/** Decodes a payload into the text d gives; the registered callback is called before decode returns. */
export function decode(payload: PayloadBytes, options?: DecodeOptions): Promise<string>;

export interface ListOptions {
  /** Stops the listing before it opens the archive or once the directory is read; rejects with an AbortError. */
  signal?: AbortSignal;
}

/** One record of the central directory. */
export interface ListedEntry {
  /**
   * The name as stored, read as UTF-8 (a byte that is none shows as U+FFFD) and cut to its first 256 bytes as
   * extraction cuts it; read takes it back.
   */
  name: string;
  /** Uncompressed bytes, as the record declares them. */
  size: number;
  compressedSize: number;
  /** The compression method: 0 stored, 8 deflated; extraction reads no other. */
  method: number;
  /** Traditional PKWARE encryption (general-purpose bit 0). */
  encrypted: boolean;
  /**
   * The last-write time that extraction gives the file (the MS-DOS date-time read as local time); null for an
   * impossible date.
   */
  time: Date | null;
  /** The CRC-32 of the uncompressed bytes, as the record declares it, unsigned. */
  crc32: number;
  /** A name that extraction makes a folder of: it ends in a separator or in ".". */
  folder: boolean;
}

/** The central directory in its order, every record included (a name may appear more than once). */
export interface Listing {
  entries: ListedEntry[];
}

export interface ReadOptions {
  /** The password, as extract's; absent: the built-in password completed by the registered callback's answer. */
  password?: string;
  /** Stops the reading at its next piece of data; rejects with an AbortError. */
  signal?: AbortSignal;
  /**
   * The most bytes the entry may declare, an integer from 0 (default 64 MiB): a larger entry rejects with
   * ADDON_ENTRY_TOO_BIG before any of its data is read.
   */
  maxBytes?: number;
}

/** Lists the entries of an archive without extracting it; needs no password. */
export function list(archivePath: string, options?: ListOptions): Promise<Listing>;

/**
 * One entry's bytes, as extract would write its file, checked against its CRC: the first record of exactly
 * that name. Rejects with ADDON_ENTRY_NOT_FOUND, ADDON_ENTRY_IS_FOLDER, ADDON_ENTRY_NAME_REFUSED (a name that
 * extraction does not write), ADDON_ENTRY_TOO_BIG, ADDON_WRONG_PASSWORD, or extract's codes.
 */
export function read(archivePath: string, name: string, options?: ReadOptions): Promise<Buffer>;

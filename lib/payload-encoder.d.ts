// `require('addon/payload-encoder')`: makes payloads in the form that the module's `d` decodes.

/** The length of the payload scramble table. */
export const SCRAMBLE_TABLE_SIZE: 255;
/** The length of the payload head, which the decoder skips. */
export const HEAD_SIZE: 2;

/** 255 integers from 0 to 255: the payload_scramble_table of a build configuration. */
export type ScrambleTable = ArrayLike<number>;

/** A payload: the head, then the raw deflate data of the input (a text is taken as UTF-8), scrambled. */
export function encodePayload(input: string | ArrayBufferView, table: ScrambleTable,
  options?: { head?: ArrayLike<number> }): Buffer;

/** XORs the bytes with the table, position modulo 255; the same call scrambles and descrambles. */
export function scramble(data: Uint8Array | readonly number[], table: ScrambleTable): Buffer;

/** The payload scramble table of a build configuration file; throws naming the file when it is unfit. */
export function readScrambleTable(configPath: string): number[];

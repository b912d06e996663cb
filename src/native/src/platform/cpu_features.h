// What the processor that runs the module can do, asked of the processor itself (CPUID), so that a faster
// path is taken only where it exists and the module still loads and runs everywhere else.
#pragma once

namespace platform {

// The SHA extensions, with the SSSE3 and SSE4.1 instructions that code using them needs beside them.
bool cpu_has_sha_extensions();

// SSSE3, which every x86-64 processor since 2006 has, but not every one that runs 32-bit code.
bool cpu_has_ssse3();

}  // namespace platform

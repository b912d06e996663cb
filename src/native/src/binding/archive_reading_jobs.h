// The Promise surface's looks into an archive without extracting it, each on a job thread: its listing, and
// one entry's bytes.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

#include "binding/background_job.h"
#include "common/secret_text.h"

namespace binding {

// Settles with { names, numbers }: the entries' names in the directory's order, and a Float64Array of their
// numbers, which lib/promises.js makes the entries of (the layout is in the source); or rejects as u throws
// for the archive. Returns the stopper.
Napi::Value start_list_job(Napi::Env env, std::string archive_path, Napi::Value settle);

// Settles with a Buffer of the entry's bytes, or rejects as u throws for the archive and its entries, or
// with the codes of the entry asked for. Returns the stopper.
Napi::Value start_read_job(Napi::Env env, std::string archive_path, std::string name, common::SecretText password,
                           std::uint64_t max_bytes, Napi::Value settle);

}  // namespace binding

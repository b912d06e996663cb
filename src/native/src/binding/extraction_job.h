// An extraction on a thread of its own, for the Promise surface: its progress reaches a script function on
// the calling environment's thread, and its Promise resolves with a report of what was written and what was
// passed over.
#pragma once

#include <napi.h>

#include <string>

#include "binding/background_job.h"
#include "common/secret_text.h"

namespace binding {

// on_progress is a function or undefined. The Promise rejects as u throws, or with an ABORT_ERR Error once
// the stopper has been called.
BackgroundJob::Started start_extraction_job(Napi::Env env, std::string archive_path, std::string destination,
                                            common::SecretText password, Napi::Value on_progress);

}  // namespace binding

// An extraction on a job thread, for the Promise surface: its progress reaches a script function on the
// calling environment's thread, and it settles with a report of what was written and what was passed over.
#pragma once

#include <napi.h>

#include <string>

#include "archive/extraction_settings.h"
#include "binding/background_job.h"
#include "common/secret_text.h"

namespace binding {

// on_progress is a function or undefined. It rejects as u throws, or with what on_progress threw, and is
// aborted once the stopper has been called. Returns the stopper.
Napi::Value start_extraction_job(Napi::Env env, std::string archive_path, std::string destination,
                                 common::SecretText password, archive::ExtractionSettings settings,
                                 Napi::Value on_progress, Napi::Value settle);

}  // namespace binding

// A payload body inflated on a thread of its own, for the Promise surface.
#pragma once

#include <napi.h>

#include <string>

#include "binding/background_job.h"
#include "payload/inflate_stage.h"

namespace binding {

// The body is the payload without its head; the Promise resolves with d's text, or rejects as d throws.
BackgroundJob::Started start_decode_job(Napi::Env env, std::string body, payload::Trace trace);

}  // namespace binding

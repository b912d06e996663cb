// A payload body inflated on a job thread, for the Promise surface.
#pragma once

#include <napi.h>

#include <string>

#include "binding/background_job.h"
#include "payload/inflate_stage.h"

namespace binding {

// The body is the payload without its head; it settles with d's text, or rejects as d throws. Returns the
// stopper.
Napi::Value start_decode_job(Napi::Env env, std::string body, payload::Trace trace, Napi::Value settle);

}  // namespace binding

#include "binding/decode_job.h"

#include <memory>
#include <utility>

#include "binding/failures.h"
#include "binding/result_strings.h"
#include "payload/decoded_text.h"

namespace binding {
namespace {

class DecodeJob : public BackgroundJob {
 public:
  DecodeJob(std::string body, payload::Trace trace) : body_(std::move(body)), trace_(trace) {}

 private:
  void run() override {
    try {
      payload::InflatedPayload inflated = payload::inflate_payload(std::move(body_), longest_decoded_output, trace_,
                                                                   [this] { return stop_requested(); });
      text_ = payload::decoded_text(std::move(inflated), longest_host_string);
    } catch (const payload::InflateStopped&) {
      note_stopped();
    }
  }

  Napi::Value result(Napi::Env env) override { return make_string(env, std::move(text_)); }

  void raise(Napi::Env env, std::exception_ptr failure) override {
    run_guarded(env, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string body_;
  payload::Trace trace_;
  text::HostText text_;
};

}  // namespace

Napi::Value start_decode_job(Napi::Env env, std::string body, payload::Trace trace, Napi::Value settle) {
  return BackgroundJob::start(env, std::make_unique<DecodeJob>(std::move(body), trace), settle);
}

}  // namespace binding

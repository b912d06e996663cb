// The call context of a handler: its environment, the argument count and the arguments in order.
#pragma once

#include <napi.h>

#include <cstddef>
#include <vector>

namespace binding {

// The first eight arguments are held in the object itself, so that no call of the module's functions needs
// a heap block for them (g, the longest, takes seven), while a call with more is still read whole, as every
// argument passed reaches the handler; reading at or past the count yields undefined.
class CallArguments {
 public:
  CallArguments(napi_env env, napi_callback_info info);
  CallArguments(const CallArguments&) = delete;
  CallArguments& operator=(const CallArguments&) = delete;

  Napi::Env env() const { return Napi::Env(env_); }
  std::size_t count() const { return count_; }
  Napi::Value operator[](std::size_t index) const;

 private:
  static constexpr std::size_t room_size = 8;

  napi_env env_;
  std::size_t count_ = room_size;
  napi_value room_[room_size];
  std::vector<napi_value> more_;  // all of them, when the call passed more than the room holds
};

}  // namespace binding

// The one place where failures become script errors, by kind:
//   a call that breaks the argument rules          -> TypeError with the fixed message ("Wrong arguments", ...)
//   a failed host call                             -> the pending exception (a throwing callback's very value,
//                                                     left untouched, no code added), else the host's TypeError
//                                                     or Error for its status, coded by that status
//   a script-side misuse the host cannot see        -> Error with its message (ArgumentRefused, SlotMisuse)
//   the work's own failure (a standard exception)   -> TypeError with its message
//   a result longer than the host's longest string  -> TypeError with its message (text::TextTooLong)
//   running out of memory, or a size that the       -> TypeError "Out of memory", never the library's own
//   standard library cannot hold (length_error)        text ("basic_string::_M_create")
//   anything else thrown                            -> TypeError with a fixed message, ADDON_INTERNAL
// Every error made here carries the `code` of common/failure_codes.h: the one its exception carries, else
// the one of its kind above.
// Inside the extraction step every exception, a failed host call included, becomes a TypeError with its message,
// "Out of memory" for those two. A failure of the archive or of an entry (archive::ArchiveFailure) also gets
// `archive`, the archive path as the caller gave it, and, where one entry is the cause, `entry`, its name as
// stored: own, enumerable data properties, defined rather than assigned, so that nothing on Object.prototype
// is consulted.
// While the host tears an environment down (worker.terminate(), process.exit()) it takes no script error: then
// the call ends without a result, since no script runs there any more; nothing here aborts or is fatal.
#pragma once

#include <napi.h>

#include <new>
#include <stdexcept>
#include <string>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "text/text_too_long.h"

namespace binding {

// A call that breaks the argument rules: the wrong count, or no string where one is tested for.
class WrongCall : public common::Coded<std::invalid_argument> {
 public:
  using Coded::Coded;
};

// A value that the host converted but that the work cannot take, such as a payload shorter than its head.
class ArgumentRefused : public common::Coded<std::invalid_argument> {
 public:
  using Coded::Coded;
};

// The host callback slot used in a way it cannot serve: nothing registered for the calling environment.
class SlotMisuse : public common::Coded<std::logic_error> {
 public:
  using Coded::Coded;
};

// A Node-API call has failed and its exception is pending in the host: the guard ends the call and leaves it
// there. No standard exception, so that no handler of the work's failures takes it for one of them.
class HostCallFailed {};

// Raises the wrong-call TypeError with its code and returns the null result.
Napi::Value raise_wrong_call(Napi::Env env, const char* code, const char* message) noexcept;

// For a Node-API call that has just failed: when a script exception is pending (a callback threw), it stays
// pending as it is, whatever value it is, since asking it anything (a Proxy's traps, its properties) would run
// script; otherwise the host's TypeError or Error for the failure's status is raised.
void raise_host_failure(napi_env env) noexcept;
// raise_host_failure, then HostCallFailed.
[[noreturn]] void throw_host_failure(napi_env env);

// The guard of every handler and of the module initialiser: whatever the work throws reaches script by the
// table above, and nothing native crosses into the host. The result is empty after a failure.
template <typename Work>
Napi::Value run_guarded(Napi::Env env, Work&& work);

// The guard of the extraction step, for the archive that the caller named archive_path.
template <typename Work>
Napi::Value run_extraction_guarded(Napi::Env env, const std::string& archive_path, Work&& work);

namespace detail {
constexpr char out_of_memory[] = "Out of memory";
constexpr char unexpected_failure[] = "The module failed in a way it does not expect";
// The code a core failure carries, or the one for a failure nobody expected.
const char* code_of(const std::exception& failure) noexcept;
Napi::Value raise_error(Napi::Env env, const char* code, const char* message) noexcept;
Napi::Value raise_type_error(Napi::Env env, const char* code, const char* message) noexcept;
// The extraction's TypeError for the failure, with the facts of an archive's failure.
Napi::Value raise_extraction_failure(Napi::Env env, const std::string& archive_path,
                                     const std::exception& failure) noexcept;
Napi::Value throw_into_script(const Napi::Error& error) noexcept;
}  // namespace detail

template <typename Work>
Napi::Value run_guarded(Napi::Env env, Work&& work) {
  namespace code = common::failure_code;
  try {
    return work();
  } catch (const HostCallFailed&) {
    return Napi::Value();
  } catch (const Napi::Error& failed_wrapper_call) {
    return detail::throw_into_script(failed_wrapper_call);
  } catch (const WrongCall& misuse) {
    return raise_wrong_call(env, misuse.code(), misuse.what());
  } catch (const std::bad_alloc&) {
    return detail::raise_type_error(env, code::out_of_memory, detail::out_of_memory);
  } catch (const text::TextTooLong& too_long) {
    return detail::raise_type_error(env, code::result_too_long, too_long.what());
  } catch (const std::length_error&) {
    return detail::raise_type_error(env, code::out_of_memory, detail::out_of_memory);
  } catch (const ArgumentRefused& refused) {
    return detail::raise_error(env, refused.code(), refused.what());
  } catch (const SlotMisuse& misuse) {
    return detail::raise_error(env, misuse.code(), misuse.what());
  } catch (const std::exception& failure) {
    return detail::raise_type_error(env, detail::code_of(failure), failure.what());
  } catch (...) {
    return detail::raise_type_error(env, code::internal, detail::unexpected_failure);
  }
}

template <typename Work>
Napi::Value run_extraction_guarded(Napi::Env env, const std::string& archive_path, Work&& work) {
  namespace code = common::failure_code;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return raise_wrong_call(env, code::out_of_memory, detail::out_of_memory);
  } catch (const std::length_error&) {
    return raise_wrong_call(env, code::out_of_memory, detail::out_of_memory);
  } catch (const std::exception& failure) {
    return detail::raise_extraction_failure(env, archive_path, failure);
  }
}

}  // namespace binding

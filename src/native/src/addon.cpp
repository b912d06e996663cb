// The module record, its registration, the export table and the seven handlers. Handlers check and convert
// their arguments, call the core, and convert the outcome; the core never sees a script value.
#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "archive/extraction.h"
#include "common/secret_text.h"
#include "config/scrambled_text.h"
#include "binding/archive_reading_jobs.h"
#include "binding/arguments.h"
#include "binding/background_job.h"
#include "binding/call_arguments.h"
#include "binding/collector_room.h"
#include "binding/decode_job.h"
#include "binding/extraction_job.h"
#include "binding/failures.h"
#include "binding/host_callback_slot.h"
#include "binding/result_strings.h"
#include "binding/utf8_argument.h"
#include "payload/decoded_text.h"
#include "payload/inflate_stage.h"
#include "platform/module_registration.h"
#include "signing/password_digest.h"
#include "signing/request_token.h"
#include "signing/sized_text.h"
#include "signing/url_signer.h"
#include "text/utf8_reading.h"

namespace {

Napi::Value run_extraction(Napi::Env env, const std::string& archive_path, const std::string& destination,
                           common::SecretText password) {
  return binding::run_extraction_guarded(env, archive_path, [&] {
    return Napi::Boolean::New(env, archive::extract_archive(archive_path, destination, std::move(password)));
  });
}

// e's password: the two fixed texts and the callback's answer, the callback called now, on the calling thread.
common::SecretText builtin_password(Napi::Env env) {
  common::SecretText password = config::builtin_password_texts();
  binding::append_secret_utf8(binding::call_host_callback(env), password);
  return password;
}

// e(archivePath, destination)
Napi::Value extract_with_builtin_password(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  binding::accept_call(info, 2, {0, 1});
  const std::string archive_path = binding::read_utf8(info[0]);
  const std::string destination = binding::read_utf8(info[1]);
  return run_extraction(env, archive_path, destination, builtin_password(env));
}

// u(archivePath, destination, password)
Napi::Value extract_with_password(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  binding::accept_call(info, 3, {0, 1, 2});
  const std::string archive_path = binding::read_utf8(info[0]);
  const std::string destination = binding::read_utf8(info[1]);
  common::SecretText password;
  binding::append_secret_utf8(info[2], password);
  return run_extraction(env, archive_path, destination, std::move(password));
}

// The token of g's arguments, converted strictly in argument order, so that the first argument of a wrong
// type is the one reported. Their copies go when it returns, before the host makes the token's string.
void write_request_token(const binding::CallArguments& info, signing::SizedText& out) {
  signing::RequestFields fields;
  const binding::Utf8Argument url_text(info[0]);
  fields.url_text = url_text.text();
  const binding::Utf8Argument userid(info[1]);
  fields.userid = userid.text();
  fields.v_zelk = binding::read_bool(info[2]);
  const binding::Utf8Argument token(info[3]);
  fields.token = token.text();
  fields.fl = binding::read_int32(info[4]);
  fields.lc = binding::read_int32(info[5]);
  const binding::Utf8Argument campaign(info[6]);
  fields.campaign = campaign.text();
  signing::build_request_token(fields, out, binding::longest_host_string);
}

// g(urlText, userid, v_zelk, token, fl, lc, campaign)
Napi::Value make_request_token(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  binding::accept_call(info, 7, {0, 1, 3});
  signing::SizedText request_token;
  write_request_token(info, request_token);
  return binding::make_ascii_string(env, request_token);
}

// h(text)
Napi::Value sign_url(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  binding::accept_call(info, 1, {0});
  const signing::UrlSignature signature = signing::url_sign(binding::Utf8Argument(info[0]).text());
  return binding::make_ascii_string(env, {signature.data(), signature.size()});
}

// d's payload: a two-byte head, then the scrambled deflate body, which is returned once the callback has
// answered with a text. The text itself does not enter the decoding; it is the secret that completes e's
// password, so its copy is wiped.
std::string accept_payload(const binding::CallArguments& info) {
  const binding::ByteView payload = binding::read_byte_buffer(info[0]);
  if (payload.length < 2) {
    throw binding::ArgumentRefused(common::failure_code::invalid_payload,
                                   "The payload holds " + std::to_string(payload.length) +
                                       " bytes, fewer than its two-byte head");
  }
  std::string body = binding::with_room_from_collector(info.env(), [&] {
    return std::string(reinterpret_cast<const char*>(payload.data) + 2, payload.length - 2);
  });
  common::SecretText answer;
  binding::append_secret_utf8(binding::call_host_callback(info.env()), answer);
  return body;
}

// d(payload)
Napi::Value decode_payload(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  payload::InflatedPayload inflated =
      payload::inflate_payload(accept_payload(info), binding::longest_decoded_output, payload::Trace::written,
                               payload::StopCheck(), [env] { binding::ask_collector_for_room(env); });
  text::HostText text = binding::with_room_from_collector(env, [&] {
    return payload::decoded_text(inflated, binding::longest_host_string);
  });
  return binding::make_string(env, std::move(text));
}

// pwd(password): a long password is read straight into the end of its digest's room and encoded there in
// place, so the call makes one block of that size rather than one for the password and one for the digest.
// A short password's digest is far within the host's longest string. A long one is first taken to be ASCII, as
// long texts mostly are, and read in one step into the room that its UTF-16 length gives; only a text with
// other characters, or whose digest that guess would refuse, is measured and read again.
// The digest of a password of `units` UTF-16 units taken as ASCII, read in one step; false, the digest's room
// dropped, when the text holds other characters or the digest would be too long, which the caller then measures.
bool read_ascii_password_digest(const Napi::Value& value, std::size_t units, signing::SizedText& digest) {
  const std::size_t size = signing::password_digest_size(units);
  if (size > binding::longest_host_string) return false;
  char* room = digest.make_room(size);
  char* password = room + size - units;
  // A text of other characters takes more bytes than units: the room then holds only part of it.
  const std::size_t copied = binding::copy_utf8_within(value, password, units);
  const bool ascii = copied == units && text::ascii_run({password, units}, 0) == units;
  if (!ascii) {
    digest.make_room(0);
    return false;
  }
  signing::write_password_digest({password, units}, room);
  return true;
}

Napi::Value digest_password(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  binding::accept_call(info, 1, {0});
  signing::SizedText digest;
  const std::size_t units = binding::utf16_units(info[0]);
  if (binding::Utf8Argument::fits_room(units)) {
    const binding::Utf8Argument password(info[0], units);
    const std::size_t size = signing::password_digest_size(password.text().size());
    signing::write_password_digest(password.text(), digest.make_room(size));
  } else if (!read_ascii_password_digest(info[0], units, digest)) {
    const std::size_t length = binding::utf8_length(info[0]);
    const std::size_t size = signing::password_digest_size(length);
    binding::check_ascii_result(size);
    char* room = digest.make_room(size);
    // The host's terminator lands in the terminator slot behind the room.
    char* password = room + size - length;
    binding::copy_utf8(info[0], password, length);
    signing::write_password_digest({password, length}, room);
  }
  return binding::make_ascii_string(env, digest);
}

// The entry points of the Promise surface (lib/promises.js), which checks the options before it calls them.

[[noreturn]] void refuse_arguments() {
  throw binding::WrongCall(common::failure_code::wrong_arguments, "Wrong arguments");
}

// Calls the caller's `aborted` (a function, or undefined for none) once everything else that runs script has
// run: a signal aborted by then, by the callback say, starts nothing.
bool aborted_meanwhile(Napi::Env env, const Napi::Value& aborted) {
  if (aborted.IsUndefined()) return false;
  napi_value answer = nullptr;
  if (napi_call_function(env, env.Undefined(), aborted, 0, nullptr, &answer) != napi_ok) {
    binding::throw_host_failure(env);
  }
  return binding::read_bool(Napi::Value(env, answer));
}

// The password given, else e's built-in one.
common::SecretText promise_password(Napi::Env env, const Napi::Value& given) {
  if (given.IsUndefined()) return builtin_password(env);
  common::SecretText password;
  binding::append_secret_utf8(given, password);
  return password;
}

// extract(archivePath, destination, password or undefined, onProgress or undefined, threads, settle, aborted
// or undefined) -> stop, or null when aborted() answered true: without a password, e's built-in one, the
// callback called now, on the calling thread. threads is the pool's size, 0 for the default.
Napi::Value start_extraction(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  const bool builtin = info[2].IsUndefined();
  if (info.count() != 7 || !info[0].IsString() || !info[1].IsString() || !(builtin || info[2].IsString()) ||
      !(info[3].IsUndefined() || info[3].IsFunction()) || !info[4].IsNumber() || !info[5].IsFunction() ||
      !(info[6].IsUndefined() || info[6].IsFunction())) {
    refuse_arguments();
  }
  archive::ExtractionSettings settings;
  settings.threads = static_cast<unsigned>(binding::read_int32(info[4]));
  std::string archive_path = binding::read_utf8(info[0]);
  std::string destination = binding::read_utf8(info[1]);
  common::SecretText password = promise_password(env, info[2]);
  if (aborted_meanwhile(env, info[6])) return env.Null();
  return binding::start_extraction_job(env, std::move(archive_path), std::move(destination), std::move(password),
                                       settings, info[3], info[5]);
}

// list(archivePath, settle, aborted or undefined) -> stop, or null as extract's
Napi::Value start_list(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  if (info.count() != 3 || !info[0].IsString() || !info[1].IsFunction() ||
      !(info[2].IsUndefined() || info[2].IsFunction())) {
    refuse_arguments();
  }
  std::string archive_path = binding::read_utf8(info[0]);
  if (aborted_meanwhile(env, info[2])) return env.Null();
  return binding::start_list_job(env, std::move(archive_path), info[1]);
}

// The most bytes that read takes, the caller's checked integer from 0 to 2^53 - 1.
std::uint64_t read_byte_bound(const Napi::Value& value) {
  constexpr double largest_exact = 9007199254740991.0;
  const double bound = value.As<Napi::Number>().DoubleValue();
  if (!(bound >= 0 && bound <= largest_exact)) refuse_arguments();
  return static_cast<std::uint64_t>(bound);
}

// read(archivePath, name, password or undefined, maxBytes, settle, aborted or undefined) -> stop, or null as
// extract's; without a password, e's built-in one as extract.
Napi::Value start_read(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  if (info.count() != 6 || !info[0].IsString() || !info[1].IsString() ||
      !(info[2].IsUndefined() || info[2].IsString()) || !info[3].IsNumber() || !info[4].IsFunction() ||
      !(info[5].IsUndefined() || info[5].IsFunction())) {
    refuse_arguments();
  }
  const std::uint64_t max_bytes = read_byte_bound(info[3]);
  std::string archive_path = binding::read_utf8(info[0]);
  std::string name = binding::read_utf8(info[1]);
  common::SecretText password = promise_password(env, info[2]);
  if (aborted_meanwhile(env, info[5])) return env.Null();
  return binding::start_read_job(env, std::move(archive_path), std::move(name), std::move(password), max_bytes,
                                 info[4]);
}

// decode(payload, traced, settle, aborted or undefined) -> stop, or null as extract's
Napi::Value start_decode(const binding::CallArguments& info) {
  Napi::Env env = info.env();
  if (info.count() != 4 || !info[1].IsBoolean() || !info[2].IsFunction() ||
      !(info[3].IsUndefined() || info[3].IsFunction())) {
    refuse_arguments();
  }
  const payload::Trace trace = binding::read_bool(info[1]) ? payload::Trace::written : payload::Trace::silent;
  std::string body = accept_payload(info);
  if (aborted_meanwhile(env, info[3])) return env.Null();
  return binding::start_decode_job(env, std::move(body), trace, info[2]);
}

// stopJobs(): for the process's end, which tears no environment down.
Napi::Value stop_jobs(const binding::CallArguments& info) {
  binding::stop_jobs(info.env());
  return info.env().Undefined();
}

using Handler = Napi::Value (*)(const binding::CallArguments&);

// Every call enters through the one failure guard. Each handler gets an entry function of its own, so the
// script functions carry no data record: the wrapper's record would be held by an external whose finaliser
// the host does not run when an environment is torn down.
template <Handler handler>
napi_value entry(napi_env raw_env, napi_callback_info raw_info) {
  const Napi::Env env(raw_env);
  return binding::run_guarded(env, [&] {
    const binding::CallArguments info(raw_env, raw_info);
    return handler(info);
  });
}

struct ExportRow {
  const char* name;
  std::size_t length;
  napi_callback entry;
};

constexpr ExportRow export_table[] = {
    {"e", 1, entry<extract_with_builtin_password>},
    {"u", 1, entry<extract_with_password>},
    {"g", 1, entry<make_request_token>},
    {"h", 1, entry<sign_url>},
    {"d", 1, entry<decode_payload>},
    {"pwd", 3, entry<digest_password>},
    {"i", 1, entry<binding::register_host_callback>},
};

constexpr ExportRow promise_binding_table[] = {
    {"extract", 7, entry<start_extraction>},
    {"decode", 6, entry<start_decode>},
    {"list", 4, entry<start_list>},
    {"read", 4, entry<start_read>},
    {"stopJobs", 8, entry<stop_jobs>},
};

// An unnamed script function bound to the row's entry.
Napi::Value make_function(Napi::Env env, const ExportRow& row) {
  napi_value function = nullptr;
  if (napi_create_function(env, nullptr, 0, row.entry, nullptr, &function) != napi_ok) {
    binding::throw_host_failure(env);
  }
  return Napi::Value(env, function);
}

// The Promise surface's entry points, in one property that Object.keys and for-in do not see, so that the
// exports object lists the seven functions only.
void define_promise_binding(Napi::Env env, napi_value exports) {
  Napi::Object binding = Napi::Object::New(env);
  for (const ExportRow& row : promise_binding_table) {
    binding.Set(Napi::String::New(env, row.name, row.length), make_function(env, row));
  }
  const napi_property_descriptor property = {"promiseBinding", nullptr, nullptr, nullptr, nullptr, binding,
                                             napi_default, nullptr};
  if (napi_define_properties(env, exports, 1, &property) != napi_ok) binding::throw_host_failure(env);
}

napi_value initialise_module(napi_env raw_env, napi_value raw_exports) {
  const Napi::Env env(raw_env);
  return binding::run_guarded(env, [&]() -> Napi::Value {
    for (const ExportRow& row : export_table) {
      const Napi::String name = Napi::String::New(env, row.name, row.length);
      // Setting may run script (a setter that Object.prototype holds for the name), so a failure takes the
      // path that leaves the script's exception as it was thrown.
      if (napi_set_property(env, raw_exports, name, make_function(env, row)) != napi_ok) {
        binding::throw_host_failure(env);
      }
    }
    define_promise_binding(env, raw_exports);
    return Napi::Object(env, raw_exports);
  });
}

napi_module addon_module = {
    1,                  // nm_version
    0,                  // nm_flags
    __FILE__,           // nm_filename
    initialise_module,  // nm_register_func
    "addon",            // nm_modname
    nullptr,            // nm_priv
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

void register_addon_module() { napi_module_register(&addon_module); }

#include "binding/archive_reading_jobs.h"

#include <memory>
#include <utility>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/entry_reading.h"
#include "archive/extraction_watch.h"
#include "binding/failures.h"
#include "binding/plain_objects.h"

namespace binding {
namespace {

napi_value number(Napi::Env env, double value) { return Napi::Number::New(env, value); }

class ListJob : public BackgroundJob, private archive::ExtractionWatch {
 public:
  explicit ListJob(std::string archive_path) : archive_path_(std::move(archive_path)) {}

 private:
  // The job's thread.
  void run() override {
    try {
      entries_ = archive::list_archive(archive_path_, *this);
    } catch (const archive::ExtractionStopped&) {
      note_stopped();
    }
  }
  bool should_stop() const override { return stop_requested(); }

  // The environment's thread.
  Napi::Value result(Napi::Env env) override {
    std::vector<napi_value> items;
    items.reserve(entries_.size());
    for (const archive::ListedEntry& entry : entries_) {
      const napi_value time = entry.time ? number(env, static_cast<double>(*entry.time)) : napi_value(env.Null());
      items.push_back(make_plain_object(env, {{"name", Napi::String::New(env, entry.name)},
                                              {"size", number(env, static_cast<double>(entry.size))},
                                              {"compressedSize", number(env, static_cast<double>(entry.compressed_size))},
                                              {"method", number(env, entry.method)},
                                              {"encrypted", Napi::Boolean::New(env, entry.encrypted)},
                                              {"time", time},
                                              {"crc32", number(env, entry.crc)},
                                              {"folder", Napi::Boolean::New(env, entry.folder)}}));
    }
    return make_plain_object(env, {{"entries", make_plain_array(env, items)}});
  }

  void raise(Napi::Env env, std::exception_ptr failure) override {
    run_extraction_guarded(env, archive_path_, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string archive_path_;
  std::vector<archive::ListedEntry> entries_;  // the job's thread's until it is over
};

class ReadJob : public BackgroundJob, private archive::ExtractionWatch {
 public:
  ReadJob(std::string archive_path, std::string name, common::SecretText password, std::uint64_t max_bytes)
      : archive_path_(std::move(archive_path)),
        name_(std::move(name)),
        password_(std::move(password)),
        max_bytes_(max_bytes) {}

 private:
  // The job's thread.
  void run() override {
    try {
      bytes_ = archive::read_entry(archive_path_, name_, password_, max_bytes_, *this);
    } catch (const archive::ExtractionStopped&) {
      note_stopped();
    }
    password_ = common::SecretText();  // wiped as soon as it is done with
  }
  bool should_stop() const override { return stop_requested(); }

  // The environment's thread.
  Napi::Value result(Napi::Env env) override {
    napi_value buffer = nullptr;
    // Copied: a buffer over the module's memory is refused where the host keeps buffers in a cage of its own.
    if (napi_create_buffer_copy(env, bytes_.size(), bytes_.data(), nullptr, &buffer) != napi_ok) {
      throw_host_failure(env);
    }
    return Napi::Value(env, buffer);
  }

  void raise(Napi::Env env, std::exception_ptr failure) override {
    run_extraction_guarded(env, archive_path_, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string archive_path_;
  std::string name_;
  common::SecretText password_;
  std::uint64_t max_bytes_;
  std::string bytes_;  // the job's thread's until it is over
};

}  // namespace

Napi::Value start_list_job(Napi::Env env, std::string archive_path, Napi::Value settle) {
  return BackgroundJob::start(env, std::make_unique<ListJob>(std::move(archive_path)), settle);
}

Napi::Value start_read_job(Napi::Env env, std::string archive_path, std::string name, common::SecretText password,
                           std::uint64_t max_bytes, Napi::Value settle) {
  return BackgroundJob::start(
      env, std::make_unique<ReadJob>(std::move(archive_path), std::move(name), std::move(password), max_bytes),
      settle);
}

}  // namespace binding

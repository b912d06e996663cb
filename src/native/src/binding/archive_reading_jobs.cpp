#include "binding/archive_reading_jobs.h"

#include <limits>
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

// The numbers of each entry in the listing's Float64Array, in this order: size, compressed size, method, CRC-32,
// time (NaN for none), and 1 for encrypted + 2 for a folder.
constexpr std::size_t fields_per_entry = 6;

class ListJob : public BackgroundJob, private archive::ExtractionWatch {
 public:
  explicit ListJob(std::string archive_path)
      : archive_path_(std::move(archive_path)), fixed_archive_path_(archive_path_) {}

 private:
  // The job's thread.
  void run() override {
    try {
      entries_ = archive::list_archive(fixed_archive_path_, *this);
    } catch (const archive::ExtractionStopped&) {
      note_stopped();
    }
  }
  bool should_stop() const override { return stop_requested(); }

  // The environment's thread.
  Napi::Value result(Napi::Env env) override {
    std::vector<napi_value> names;
    names.reserve(entries_.size());
    for (const archive::ListedEntry& entry : entries_) names.push_back(Napi::String::New(env, entry.name));
    void* room = nullptr;
    napi_value buffer = nullptr;
    napi_value numbers = nullptr;
    const std::size_t count = entries_.size() * fields_per_entry;
    if (napi_create_arraybuffer(env, count * sizeof(double), &room, &buffer) != napi_ok ||
        napi_create_typedarray(env, napi_float64_array, count, buffer, 0, &numbers) != napi_ok) {
      throw_host_failure(env);
    }
    double* field = static_cast<double*>(room);
    for (const archive::ListedEntry& entry : entries_) {
      *field++ = static_cast<double>(entry.size);
      *field++ = static_cast<double>(entry.compressed_size);
      *field++ = entry.method;
      *field++ = entry.crc;
      *field++ = entry.time ? static_cast<double>(*entry.time) : std::numeric_limits<double>::quiet_NaN();
      *field++ = (entry.encrypted ? 1 : 0) | (entry.folder ? 2 : 0);
    }
    return make_plain_object(env, {{"names", make_plain_array(env, names)}, {"numbers", numbers}});
  }

  void raise(Napi::Env env, std::exception_ptr failure) override {
    run_extraction_guarded(env, archive_path_, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string archive_path_;
  archive::FixedPath fixed_archive_path_;  // on the environment's thread, when the call is made
  std::vector<archive::ListedEntry> entries_;  // the job's thread's until it is over
};

class ReadJob : public BackgroundJob, private archive::ExtractionWatch {
 public:
  ReadJob(std::string archive_path, std::string name, common::SecretText password, std::uint64_t max_bytes)
      : archive_path_(std::move(archive_path)),
        fixed_archive_path_(archive_path_),
        name_(std::move(name)),
        password_(std::move(password)),
        max_bytes_(max_bytes) {}

 private:
  // The job's thread.
  void run() override {
    try {
      bytes_ = archive::read_entry(fixed_archive_path_, name_, password_, max_bytes_, *this);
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
  archive::FixedPath fixed_archive_path_;  // on the environment's thread, when the call is made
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

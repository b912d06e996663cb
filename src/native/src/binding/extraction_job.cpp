#include "binding/extraction_job.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "archive/extraction.h"
#include "archive/extraction_watch.h"
#include "binding/failures.h"
#include "binding/plain_objects.h"
#include "platform/thread_sync.h"

namespace binding {
namespace {

struct SkippedEntry {
  std::size_t record;
  std::string name;
  archive::PassOverReason reason;
};

class ExtractionJob : public BackgroundJob, private archive::ExtractionWatch {
 public:
  ExtractionJob(std::string archive_path, std::string destination, common::SecretText password,
                archive::ExtractionSettings settings)
      : archive_path_(std::move(archive_path)),
        fixed_archive_path_(archive_path_),
        destination_(destination),
        password_(std::move(password)),
        settings_(settings) {}

  // Deleting a reference is a call into the environment, so the job must be destroyed on that
  // environment's thread.
  ~ExtractionJob() override {
    if (on_progress_ != nullptr) napi_delete_reference(env(), on_progress_);
  }

  // Before the job starts, which sets its environment: the same.
  void watch_progress(Napi::Env env, Napi::Value on_progress) {
    if (!on_progress.IsFunction()) return;
    // A count of one makes the reference strong: the function stays alive until the destructor,
    // even if script drops it.
    if (napi_create_reference(env, on_progress, 1, &on_progress_) != napi_ok) throw_host_failure(env);
  }

 private:
  // The job's thread.
  void run() override {
    try {
      archive::extract_archive(fixed_archive_path_, destination_, std::move(password_), *this, settings_);
    } catch (const archive::ExtractionStopped&) {
      note_stopped();
    }
  }

  void started(std::size_t records, std::uint64_t bytes) override {
    entries_total_.store(records);
    bytes_total_.store(bytes);
    counting_ = true;
    note_progress();
  }
  void entering(const std::string& name) override { show_entry(name); }
  void copied(std::uint64_t bytes) override {
    entry_bytes_ += bytes;
    show_bytes(ended_bytes_ + entry_bytes_);
    note_progress();  // a big entry shows its way too
  }
  void written(std::size_t, const std::string& name, std::uint64_t bytes) override {
    ++written_;
    show_entry(name);
    end_record(bytes);
  }
  void passed_over(std::size_t record, const std::string& name, archive::PassOverReason reason,
                   std::uint64_t bytes) override {
    skipped_.push_back({record, name, reason});
    show_entry(name);
    end_record(bytes);
  }
  // From every thread of the pool at once, as the watch allows: the flag is atomic.
  bool should_stop() const override { return stop_requested(); }

  void end_record(std::uint64_t bytes) {
    ended_bytes_ += bytes;
    entry_bytes_ = 0;
    entries_done_.fetch_add(1);
    show_bytes(ended_bytes_);
    // A record that ends before started() has given the totals is counted but asks for no report,
    // which would show totals of zero.
    if (counting_) note_progress();
  }
  // An entry whose data runs past its declared size fails at its end; until then the count never goes back.
  void show_bytes(std::uint64_t done) {
    if (done > bytes_done_.load()) bytes_done_.store(done);
  }

  void show_entry(const std::string& name) {
    const std::lock_guard<platform::Lock> hold(entry_lock_);
    entry_ = name;
  }

  // The environment's thread.
  std::string entry_in_hand() {
    const std::lock_guard<platform::Lock> hold(entry_lock_);
    return entry_;
  }

  void report_progress(Napi::Env env) override {
    if (on_progress_ == nullptr) return;
    const std::uint64_t counts[] = {entries_done_.load(), entries_total_.load(), bytes_done_.load(),
                                    bytes_total_.load()};
    if (std::equal(std::begin(counts), std::end(counts), std::begin(last_reported_))) return;
    std::copy(std::begin(counts), std::end(counts), std::begin(last_reported_));
    napi_value callback = nullptr;
    if (napi_get_reference_value(env, on_progress_, &callback) != napi_ok || callback == nullptr) return;
    napi_value argument = make_plain_object(env, {{"entriesDone", count_value(env, counts[0])},
                                                  {"entriesTotal", count_value(env, counts[1])},
                                                  {"bytesDone", count_value(env, counts[2])},
                                                  {"bytesTotal", count_value(env, counts[3])},
                                                  {"entry", Napi::String::New(env, entry_in_hand())}});
    // What it throws stays pending for the job to take.
    napi_call_function(env, env.Undefined(), callback, 1, &argument, nullptr);
  }

  static napi_value count_value(Napi::Env env, std::uint64_t count) {
    return Napi::Number::New(env, static_cast<double>(count));
  }

  Napi::Value result(Napi::Env env) override {
    // The last report of progress tells the end, unless the one before already did.
    report_progress(env);
    if (env.IsExceptionPending()) return Napi::Value();
    std::stable_sort(skipped_.begin(), skipped_.end(),
                     [](const SkippedEntry& a, const SkippedEntry& b) { return a.record < b.record; });
    std::vector<napi_value> skipped;
    skipped.reserve(skipped_.size());
    for (const SkippedEntry& entry : skipped_) {
      skipped.push_back(make_plain_object(env, {{"name", Napi::String::New(env, entry.name)},
                                                {"reason", Napi::String::New(env, archive::describe(entry.reason))}}));
    }
    return make_plain_object(env, {{"entries", count_value(env, entries_total_.load())},
                                   {"written", count_value(env, written_)},
                                   {"skipped", make_plain_array(env, skipped)}});
  }

  void raise(Napi::Env env, std::exception_ptr failure) override {
    run_extraction_guarded(env, archive_path_, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string archive_path_;
  // Fixed on the environment's thread, when the call is made.
  archive::FixedPath fixed_archive_path_;
  archive::FixedPath destination_;
  common::SecretText password_;
  archive::ExtractionSettings settings_;
  napi_ref on_progress_ = nullptr;
  // The first value starts at the maximum, which no real count reaches, so even a first report of
  // four zeros differs and goes out.
  std::uint64_t last_reported_[4] = {~std::uint64_t{0}, 0, 0, 0};  // the environment's thread's alone

  // Written by the job's thread, read by the environment's thread for progress.
  std::atomic<std::uint64_t> entries_done_{0};
  std::atomic<std::uint64_t> entries_total_{0};
  std::atomic<std::uint64_t> bytes_done_{0};
  std::atomic<std::uint64_t> bytes_total_{0};
  // The job's thread's alone until the job is over.
  bool counting_ = false;
  std::uint64_t ended_bytes_ = 0;
  std::uint64_t entry_bytes_ = 0;
  std::size_t written_ = 0;
  std::vector<SkippedEntry> skipped_;
  // The name as stored of the entry being copied, else of the last record ended; '' before any. Written by
  // the job's thread, read for progress by the environment's thread, under the lock.
  platform::Lock entry_lock_;
  std::string entry_;
};

}  // namespace

Napi::Value start_extraction_job(Napi::Env env, std::string archive_path, std::string destination,
                                 common::SecretText password, archive::ExtractionSettings settings,
                                 Napi::Value on_progress, Napi::Value settle) {
  auto job = std::make_unique<ExtractionJob>(std::move(archive_path), std::move(destination), std::move(password),
                                             settings);
  job->watch_progress(env, on_progress);
  return BackgroundJob::start(env, std::move(job), settle);
}

}  // namespace binding

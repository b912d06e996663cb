/*
 * Runs an extraction on the job's thread and carries its course back to script. The extraction
 * calls the job through its watch interface, where it updates counters, lists what was passed over
 * and asks for progress. The environment's thread turns the atomic counters into an object for the
 * script's function and, once the run is over, builds the report or raises the failure. The
 * function is referenced before the job starts, and the plain counters and the list are read there
 * only after the job's thread has ended.
 */
#include "binding/extraction_job.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "archive/extraction.h"
#include "archive/extraction_watch.h"
#include "binding/failures.h"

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
        destination_(std::move(destination)),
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
    archive::extract_archive(archive_path_, destination_, std::move(password_), *this, settings_);
  }

  void started(std::size_t records, std::uint64_t bytes) override {
    entries_total_.store(records);
    bytes_total_.store(bytes);
    counting_ = true;
    note_progress();
  }
  // With 100 bytes ended, pieces of 30 and 20 show 130 and 150; the record's end with 50 then
  // keeps 150.
  void copied(std::uint64_t bytes) override {
    entry_bytes_ += bytes;
    show_bytes(ended_bytes_ + entry_bytes_);
    note_progress();  // a big entry shows its way too
  }
  void written(std::size_t, std::uint64_t bytes) override {
    ++written_;
    end_record(bytes);
  }
  void passed_over(std::size_t record, const std::string& name, archive::PassOverReason reason,
                   std::uint64_t bytes) override {
    skipped_.push_back({record, name, reason});
    end_record(bytes);
  }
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

  // The environment's thread.
  void report_progress(Napi::Env env) override {
    if (on_progress_ == nullptr) return;
    // Read one by one while the job may go on, so a record can be counted here before its last
    // bytes are.
    const std::uint64_t counts[] = {entries_done_.load(), entries_total_.load(), bytes_done_.load(),
                                    bytes_total_.load()};
    if (std::equal(std::begin(counts), std::end(counts), std::begin(last_reported_))) return;
    std::copy(std::begin(counts), std::end(counts), std::begin(last_reported_));
    napi_value callback = nullptr;
    if (napi_get_reference_value(env, on_progress_, &callback) != napi_ok || callback == nullptr) return;
    Napi::Object progress = Napi::Object::New(env);
    progress.Set("entriesDone", Napi::Number::New(env, static_cast<double>(counts[0])));
    progress.Set("entriesTotal", Napi::Number::New(env, static_cast<double>(counts[1])));
    progress.Set("bytesDone", Napi::Number::New(env, static_cast<double>(counts[2])));
    progress.Set("bytesTotal", Napi::Number::New(env, static_cast<double>(counts[3])));
    napi_value argument = progress;
    // A throwing function leaves its exception pending, which is why result() tests for one after
    // its own report, before it makes more values.
    napi_call_function(env, env.Undefined(), callback, 1, &argument, nullptr);
  }

  Napi::Value result(Napi::Env env) override {
    // The last report of progress tells the end, unless the one before already did.
    report_progress(env);
    if (env.IsExceptionPending()) return Napi::Value();
    // Puts the list in record order: records passed over as 5, 2 come out as 2, 5, and equal
    // numbers keep the order they were added in.
    std::stable_sort(skipped_.begin(), skipped_.end(),
                     [](const SkippedEntry& a, const SkippedEntry& b) { return a.record < b.record; });
    Napi::Array skipped = Napi::Array::New(env, skipped_.size());
    for (std::size_t index = 0; index < skipped_.size(); ++index) {
      Napi::Object entry = Napi::Object::New(env);
      entry.Set("name", Napi::String::New(env, skipped_[index].name));
      entry.Set("reason", Napi::String::New(env, archive::describe(skipped_[index].reason)));
      skipped.Set(static_cast<std::uint32_t>(index), entry);
    }
    Napi::Object report = Napi::Object::New(env);
    report.Set("entries", Napi::Number::New(env, static_cast<double>(entries_total_.load())));
    report.Set("written", Napi::Number::New(env, static_cast<double>(written_)));
    report.Set("skipped", skipped);
    return report;
  }

  // A stop becomes a plain Error with the abort code; any other failure falls through the empty
  // handler and is thrown again inside the guard, which makes a TypeError of a standard exception.
  void raise(Napi::Env env, std::exception_ptr failure) override {
    try {
      std::rethrow_exception(failure);
    } catch (const archive::ExtractionStopped&) {
      detail::raise_error(env, common::failure_code::aborted, "The operation was aborted");
      return;
    } catch (...) {
    }
    run_extraction_guarded(env, [&]() -> Napi::Value { std::rethrow_exception(failure); });
  }

  std::string archive_path_;
  std::string destination_;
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
  // The job's thread's alone until it has been joined.
  bool counting_ = false;
  std::uint64_t ended_bytes_ = 0;
  std::uint64_t entry_bytes_ = 0;
  std::size_t written_ = 0;
  std::vector<SkippedEntry> skipped_;
};

}  // namespace

BackgroundJob::Started start_extraction_job(Napi::Env env, std::string archive_path, std::string destination,
                                            common::SecretText password, archive::ExtractionSettings settings,
                                            Napi::Value on_progress) {
  auto job = std::make_unique<ExtractionJob>(std::move(archive_path), std::move(destination), std::move(password),
                                             settings);
  // Done before start, which takes the job over and whose thread may ask for progress at once.
  job->watch_progress(env, on_progress);
  return BackgroundJob::start(env, std::move(job));
}

}  // namespace binding

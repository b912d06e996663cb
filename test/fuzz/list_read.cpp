// list_archive and read_entry on mutated archives, against the extraction of the same input. Each run writes
// the input to <root>/input.zip, lists it, extracts it on one thread into <root>/run/dest with the password
// "secret", and reads every listed name with that password and with another one, which reaches the check
// byte both ways. A listing that fails must fail as the extraction does, with the same message; every entry
// that the extraction wrote, within the bound that read is given, must read without failure and with the
// bytes of its file, where no other entry written went to the same path. Failures of the work are
// std::exception; anything else is a finding.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_extractor.h"
#include "archive/archive_listing.h"
#include "archive/entry_reading.h"
#include "archive/extraction_watch.h"
#include "archive/writing/entry_names.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

using fuzzing::fail;

// Small beside what a deflated entry of a 64 KiB input can declare, so that big entries are refused quickly.
constexpr std::uint64_t max_bytes = 1 << 20;

// The records the extraction wrote, by their number.
class WrittenRecords : public archive::ExtractionWatch {
 public:
  void written(std::size_t record, const std::string& name, std::uint64_t) override { names[record] = name; }
  std::map<std::size_t, std::string> names;
};

// Where the extraction puts an entry below its destination: its folders and file, joined by "/".
std::string output_place(const std::string& name) {
  const archive::EntryPath path = archive::split_entry_name(name);
  std::string place;
  for (const std::string& folder : path.folders) place += folder + "/";
  return place + path.file;
}

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The extraction's failure message, or none.
std::optional<std::string> extract(const std::string& input, const fs::path& destination, WrittenRecords& watch) {
  archive::ExtractionSettings settings;
  settings.threads = 1;
  try {
    archive::ArchiveExtractor extractor(input, common::SecretText("secret"), settings);
    if (!extractor.open()) return std::string("Error loading zip file!");
    extractor.extract_all(destination.string(), watch);
  } catch (const std::exception& failure) {
    return std::string(failure.what());
  }
  return std::nullopt;
}

std::optional<std::string> read(const std::string& input, const std::string& name, const char* password) {
  archive::ExtractionWatch unwatched;
  try {
    return archive::read_entry(archive::FixedPath(input), name, common::SecretText(password), max_bytes, unwatched);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::write_input(data, size).string();
  const fs::path run = fuzzing::scratch_root() / "run";
  fs::create_directory(run);
  const fs::path destination = run / "dest";

  std::optional<std::vector<archive::ListedEntry>> listed;
  std::string listing_failure;
  try {
    listed = archive::list_archive(archive::FixedPath(input), archive::ExtractionWatch());
  } catch (const std::exception& failure) {
    listing_failure = failure.what();
  }
  WrittenRecords written;
  const std::optional<std::string> extraction_failure = extract(input, destination, written);
  if (!listed) {
    // Extraction opens and lists the archive before anything else.
    if (extraction_failure != listing_failure) fail("listing failed with '" + listing_failure + "', extraction not so");
    fs::remove_all(run);
    return 0;
  }

  std::map<std::string, int> writers_of_place;
  for (const auto& [record, name] : written.names) ++writers_of_place[output_place(name)];
  for (std::size_t record = 0; record < listed->size(); ++record) {
    const archive::ListedEntry& entry = (*listed)[record];
    const std::optional<std::string> bytes = read(input, entry.name, "secret");
    read(input, entry.name, "other");
    const auto found = written.names.find(record);
    if (found == written.names.end() || entry.folder || entry.size > max_bytes) continue;
    if (!bytes) fail("extraction wrote '" + entry.name + "', which read refuses");
    const std::string place = output_place(entry.name);
    if (writers_of_place[place] == 1 && *bytes != file_bytes(destination / place)) {
      fail("read's bytes of '" + entry.name + "' differ from the file that extraction wrote");
    }
  }
  fs::remove_all(run);
  return 0;
}

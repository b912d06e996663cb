// An entry's data in memory: for reading one entry whole, and for a small entry that the pool reads before it
// makes the entry's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/writing/entry_sink.h"

namespace archive {

// In room that grows as the data comes and never past the declared size, so that a record that declares little
// cannot make it grow, nor one that declares much take room its data never fills. Data past the declared size
// fails as a damaged entry, under the entry's name, which must outlive the sink.
class MemorySink : public EntrySink {
 public:
  MemorySink(std::uint64_t declared_size, const std::string& name) : declared_(declared_size), name_(name) {}

  bool write(const char* data, std::size_t size) override;
  CommitResult commit(std::uint32_t, const ExtractionWatch&) override { return CommitResult::committed; }

  std::string take() { return std::move(bytes_); }

 private:
  std::uint64_t declared_;
  const std::string& name_;
  std::string bytes_;
};

}  // namespace archive

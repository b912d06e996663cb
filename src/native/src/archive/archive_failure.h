// A failure of the archive or of one of its entries. The script error it becomes names the archive and, where
// one entry is the cause, that entry, so that a caller showing them need not parse the message; the name is
// carried here as data for that reason.
#pragma once

#include <memory>
#include <string>

#include "common/coded_failure.h"

namespace archive {

class ArchiveFailure : public common::CodedFailure {
 public:
  ArchiveFailure(const char* code, const std::string& message) : common::CodedFailure(code, message) {}
  ArchiveFailure(const char* code, const std::string& message, const std::string& entry)
      : common::CodedFailure(code, message), entry_(std::make_shared<const std::string>(entry)) {}

  // The entry's name as stored, as the message shows it; null when no one entry is the cause.
  const std::string* entry() const noexcept { return entry_.get(); }

 private:
  // Shared, so that copying the exception (into an exception_ptr, across threads) cannot throw.
  std::shared_ptr<const std::string> entry_;
};

}  // namespace archive

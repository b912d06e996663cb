/*
 * Stands between an entry's writer and the watch, passing progress on as it comes but keeping only
 * the latest outcome until tell_end. After a try, met_a_limit reads that outcome; try_again must
 * come before the next try, and tell_end after the last, once, as it does not clear what it told.
 */
#include "archive/ahead/held_entry_watch.h"

namespace archive {

void HeldEntryWatch::entering(const std::string& name) {
  if (entered_) return;
  entered_ = true;
  watch_.entering(name);
}

void HeldEntryWatch::copied(std::uint64_t bytes) {
  // If a first try told 100 bytes, a second that copies 60 and then 70 tells nothing at 60 and 30
  // at 130.
  copied_ += bytes;
  if (copied_ <= told_) return;
  watch_.copied(copied_ - told_);
  told_ = copied_;
}

void HeldEntryWatch::written(std::size_t record, const std::string& name, std::uint64_t bytes) {
  end_ = End{record, name, std::nullopt, bytes};
}

void HeldEntryWatch::passed_over(std::size_t record, const std::string& name, PassOverReason reason,
                                 std::uint64_t bytes) {
  end_ = End{record, name, reason, bytes};
}

bool HeldEntryWatch::met_a_limit() const {
  if (!end_ || !end_->reason) return false;
  switch (*end_->reason) {
    case PassOverReason::destination_not_folder:
    case PassOverReason::folder_not_made:
    case PassOverReason::file_not_replaceable:
    case PassOverReason::file_not_created:
    case PassOverReason::file_not_placed: return true;
    default: return false;
  }
}

void HeldEntryWatch::try_again() {
  tried_again_ = true;
  copied_ = 0;
  end_.reset();
}

void HeldEntryWatch::tell_end() {
  if (!end_) return;
  if (end_->reason) {
    watch_.passed_over(end_->record, end_->name, *end_->reason, end_->bytes);
  } else {
    watch_.written(end_->record, end_->name, end_->bytes);
  }
}

}  // namespace archive

#include "logscan/list_text_splitter.h"

#include <algorithm>
#include <cstdint>

#include "logscan/group_collection.h"
#include "logscan/name_cursor.h"
#include "logscan/spinner.h"
#include "store/string_store.h"

namespace grpaudit {

void ListTextSplitter::Pending(std::string_view text) { Split(text, false); }

void ListTextSplitter::Counted(std::string_view text) {
  // Most lines come whole: nothing of them was kept before, and nothing is
  // left to reset after.
  const bool whole = !counted_ && names_ == 0 && nameLength_ == 0;
  try {
    if (whole) {
      HandOnAll(text);
    } else {
      if (!counted_) {
        if (names_ != 0) Commit();
        counted_ = true;
      }
      Split(text, true);
    }
  } catch (...) {
    spinner_.Show();  // the failing name's turn, as the error screen finds it
    throw;
  }
  spinner_.Show();
  if (!whole) Reset();
}

void ListTextSplitter::Dropped() { Reset(); }

// With `listEnds` the text ends the list, and so its last name.
void ListTextSplitter::Split(std::string_view text, bool listEnds) {
  if (nameLength_ > 0) {
    // A name begun in earlier text goes on up to the first comma.
    const std::size_t comma = std::min(text.find(','), text.size());
    ContinueName(text.substr(0, comma), comma < text.size() || listEnds);
    if (comma == text.size()) return;
    text.remove_prefix(comma + 1);
  }
  if (counted_ && listEnds) {
    HandOnAll(text);
    return;
  }
  NameCursor names(text, listEnds);
  std::string_view name;
  while (names.Next(name)) HandOn(name, name.size());
  if (!listEnds) ContinueName(names.Rest(), false);
}

// Hands on the names of the text that ends a line that counts. The spinner
// turns once per name, before its look-up: all at once here, up to the
// failing name's turn when a look-up fails.
void ListTextSplitter::HandOnAll(std::string_view text) {
  NameCursor names(text, true);
  GroupCollection& groups = groups_;
  std::uint64_t count = 0;
  try {
    names.ForEach([&](std::string_view name) __attribute__((always_inline)) {
      ++count;
      if (name.size() > kLongestElement) groups.AddUnstorableGroup(name.size());
      groups.FindOrAddGroup(name);
    });
  } catch (...) {
    spinner_.Turn(count);
    throw;
  }
  spinner_.Turn(count);
}

// More of the name being cut, none of it a comma; `ends` when a comma or the
// end of the list follows.
void ListTextSplitter::ContinueName(std::string_view piece, bool ends) {
  if (nameLength_ == 0) {
    const std::size_t first = piece.find_first_not_of(' ');
    piece.remove_prefix(first == std::string_view::npos ? piece.size() : first);
  }
  const std::size_t last = piece.find_last_not_of(' ');
  if (last != std::string_view::npos) {
    // Blanks that came before are inside the name. Characters past the
    // longest an element holds are only counted.
    const std::size_t room = kLongestElement - std::min(name_.size(), kLongestElement);
    const std::size_t blanks = static_cast<std::size_t>(std::min<std::uint64_t>(nameBlanks_, room));
    name_.append(blanks, ' ');
    name_.append(piece.data(), std::min(last + 1, room - blanks));
    nameLength_ += nameBlanks_ + last + 1;
    nameBlanks_ = piece.size() - (last + 1);
  } else if (nameLength_ > 0) {
    nameBlanks_ += piece.size();
  }
  if (ends) {
    if (nameLength_ > 0) HandOn(name_, nameLength_);
    name_.clear();
    nameLength_ = nameBlanks_ = 0;
  }
}

// A name of `length` characters, the first of which are `name` (all of them
// unless it is too long to store).
void ListTextSplitter::HandOn(std::string_view name, std::uint64_t length) {
  if (counted_) {
    spinner_.Turn();
    if (length > kLongestElement) groups_.AddUnstorableGroup(length);
    groups_.FindOrAddGroup(name);
    return;
  }
  ++names_;
  if (!full_) KeepInScratchSet(name, length);
}

// Puts a name of a line that may still count into the scratch set.
void ListTextSplitter::KeepInScratchSet(std::string_view name, std::uint64_t length) {
  const bool storable = length <= kLongestElement;
  if (storable) {
    if (const std::int16_t element = groups_.Find(name)) {
      lastElement_ = element;
      lastNew_ = 0;
      return;
    }
    if (const std::int16_t number = newNames_.Find(name)) {
      lastElement_ = 0;
      lastNew_ = number;
      return;
    }
  }
  const auto number = static_cast<std::int16_t>(metAt_.size() + 1);
  metAt_.push_back(names_);
  lastElement_ = 0;
  lastNew_ = number;
  if (storable) {
    newNames_.Add(name, number);
    newCharacters_ += name.size();
  } else {
    unstorableLength_ = length;
    full_ = true;
  }
  if (groups_.Counts().count + number > kHighestIndexAllowed || newCharacters_ > kLargestBudget) {
    full_ = true;
  }
}

// The line counts: the new names of the scratch set go into the collection,
// and the spinner turns, as if each name had been handed on when met.
void ListTextSplitter::Commit() {
  const std::int16_t before = groups_.Counts().count;
  std::uint64_t turned = 0;
  for (std::size_t i = 0; i < metAt_.size(); ++i) {
    spinner_.Turn(metAt_[i] - turned);
    turned = metAt_[i];
    const auto number = static_cast<std::int16_t>(i + 1);
    if (i + 1 == metAt_.size() && unstorableLength_ != 0) {
      groups_.AddUnstorableGroup(unstorableLength_);
    }
    groups_.FindOrAddGroup(newNames_.Name(number));
  }
  spinner_.Turn(names_ - turned);
  if (lastElement_ != 0) {
    groups_.Repeat(lastElement_);
  } else if (lastNew_ != 0) {
    groups_.Repeat(static_cast<std::int16_t>(before + lastNew_));
  }
}

void ListTextSplitter::Reset() {
  counted_ = false;
  name_.clear();
  nameLength_ = nameBlanks_ = 0;
  names_ = 0;
  if (!metAt_.empty()) newNames_.Clear();
  metAt_.clear();
  newCharacters_ = 0;
  unstorableLength_ = 0;
  full_ = false;
  lastElement_ = lastNew_ = 0;
}

}  // namespace grpaudit

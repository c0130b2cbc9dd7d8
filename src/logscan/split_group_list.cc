#include "logscan/split_group_list.h"

#include <algorithm>
#include <cstdint>

#include "console/spinner.h"
#include "logscan/block_search.h"
#include "logscan/group_collection.h"
#include "logscan/whole_names.h"
#include "store/string_store.h"

namespace grpaudit {

void GroupListSplitter::Pending(std::string_view text) { Split(text, false); }

void GroupListSplitter::Counted(std::string_view text) {
  try {
    if (!counted_) {
      Commit();
      counted_ = true;
    }
    Split(text, true);
    if (pieceLength_ > 0) HandOn(piece_, pieceLength_);
  } catch (...) {
    spinner_.Show();  // the failing name's turn, as the error screen finds it
    throw;
  }
  spinner_.Show();
  Reset();
}

void GroupListSplitter::Dropped() { Reset(); }

void GroupListSplitter::CountedCut(std::string_view text, const char* block,
                                   std::span<const CutName> names) {
  if (counted_ || names_ != 0 || pieceLength_ != 0) {
    Counted(text);  // text came before: the line was not cut whole
    return;
  }
  // The look-ups of the names ahead start while this one is made.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < kAhead && i < names.size(); ++i) groups_.PrefetchHash(names[i].hash);
  // The spinner turns once per name, before its look-up: all at once here,
  // up to the failing name's turn when a look-up fails.
  std::size_t i = 0;
  try {
    for (; i < names.size(); ++i) {
      if (i + kAhead < names.size()) groups_.PrefetchHash(names[i + kAhead].hash);
      groups_.FindOrAddGroup(std::string_view(block + names[i].offset, names[i].length),
                             names[i].hash);
    }
  } catch (...) {
    spinner_.Turn(i + 1);
    spinner_.Show();  // the failing name's turn, as the error screen finds it
    throw;
  }
  spinner_.Turn(names.size());
  spinner_.Show();
  Reset();
}

// Walks the text by index rather than cutting it from the front, so a long
// list costs time in proportion to its length. With `listEnds` the text ends
// the list, and so its last name.
void GroupListSplitter::Split(std::string_view text, bool listEnds) {
  const char* data = text.data();
  std::size_t at = 0;
  if (counted_ && pieceLength_ == 0) at = HandOnWholeNames(text, listEnds);
  while (at < text.size()) {
    if (pieceLength_ == 0) {
      // Between names, blanks and commas make no name.
      at = FindNeither(data, at, text.size(), ' ', ',');
      if (at == text.size()) return;
    }
    const std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) {
      Piece(text.substr(at), listEnds);
      return;
    }
    if (pieceLength_ == 0) {
      // A whole name, as in nearly every line: it begins at `at`.
      std::size_t last = comma;
      while (data[last - 1] == ' ') --last;
      HandOn(text.substr(at, last - at), last - at);
    } else {
      Piece(text.substr(at, comma - at), true);
    }
    at = comma + 1;
  }
}

// Hands on the whole names at the front of the text of a line that counts,
// no name begun before it, in batches whose look-ups start together; gives
// where the rest begins (a name the text may not end, or one too long).
std::size_t GroupListSplitter::HandOnWholeNames(std::string_view text, bool listEnds) {
  constexpr std::size_t kBatch = 8;
  std::string_view names[kBatch];
  std::uint32_t hashes[kBatch];
  WholeNames cut(text, listEnds);
  for (;;) {
    std::size_t count = 0, first = 0, length = 0;
    while (count < kBatch && cut.Next(first, length)) {
      names[count] = text.substr(first, length);
      hashes[count] = groups_.Prefetch(names[count]);
      ++count;
    }
    // The spinner turns once per name, before its look-up.
    std::size_t i = 0;
    try {
      for (; i < count; ++i) groups_.FindOrAddGroup(names[i], hashes[i]);
    } catch (...) {
      spinner_.Turn(i + 1);
      throw;
    }
    spinner_.Turn(count);
    if (count < kBatch) return cut.Rest();
  }
}

// More of the name being cut; `complete` when a comma ends it.
void GroupListSplitter::Piece(std::string_view piece, bool complete) {
  if (pieceLength_ == 0) {
    const std::size_t first = piece.find_first_not_of(' ');
    piece.remove_prefix(first == std::string_view::npos ? piece.size() : first);
  }
  const std::size_t last = piece.find_last_not_of(' ');
  if (last != std::string_view::npos) {
    if (pieceLength_ == 0 && complete) {
      // The whole name in one piece of text, as in nearly every line.
      HandOn(piece.substr(0, last + 1), last + 1);
      return;
    }
    // Blanks that came before are inside the name. Characters past the
    // longest an element holds are only counted.
    const std::size_t room = kLongestElement - std::min(piece_.size(), kLongestElement);
    const std::size_t blanks =
        static_cast<std::size_t>(std::min<std::uint64_t>(pieceBlanks_, room));
    piece_.append(blanks, ' ');
    piece_.append(piece.data(), std::min(last + 1, room - blanks));
    pieceLength_ += pieceBlanks_ + last + 1;
    pieceBlanks_ = piece.size() - (last + 1);
  } else if (pieceLength_ > 0) {
    pieceBlanks_ += piece.size();
  }
  if (complete) {
    if (pieceLength_ > 0) HandOn(piece_, pieceLength_);
    piece_.clear();
    pieceLength_ = pieceBlanks_ = 0;
  }
}

// A name of `length` characters, the first of which are `name` (all of them
// unless it is too long to store).
void GroupListSplitter::HandOn(std::string_view name, std::uint64_t length) {
  if (counted_) {
    spinner_.Turn();
    if (length > kLongestElement) groups_.AddUnstorableGroup(length);
    groups_.FindOrAddGroup(name);
    return;
  }
  ++names_;
  if (!full_) Keep(name, length);
}

// Puts a name of a line that may still count into the scratch set.
void GroupListSplitter::Keep(std::string_view name, std::uint64_t length) {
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
  if (groups_.List().count + number > kHighestIndexAllowed || newCharacters_ > kLargestBudget) {
    full_ = true;
  }
}

// The line counts: the new names of the scratch set go into the collection,
// and the spinner turns, as if each name had been handed on when met.
void GroupListSplitter::Commit() {
  const std::int16_t before = groups_.List().count;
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

void GroupListSplitter::Reset() {
  counted_ = false;
  piece_.clear();
  pieceLength_ = pieceBlanks_ = 0;
  names_ = 0;
  if (!metAt_.empty()) newNames_.Clear();
  metAt_.clear();
  newCharacters_ = 0;
  unstorableLength_ = 0;
  full_ = false;
  lastElement_ = lastNew_ = 0;
}

void SplitGroupList(std::string_view list, GroupCollection& groups, Spinner& spinner) {
  GroupListSplitter splitter(groups, spinner);
  splitter.Counted(list);
}

}  // namespace grpaudit

#pragma once
// Splitting the list text of counting lines into names (name_cursor.h), and
// handing each on to the collection.
//
// Each name handed on turns the spinner one step, before its look-up; the
// spinner is shown at the end of each counting line, and at a failure.
//
// The text of a line too long to hold whole comes before the line is known
// to count. Its names are kept in a scratch set: those already in the
// collection by their element, the new ones once each, in first-met order,
// with the step of the spinner at which each was met. When the line counts,
// the new names go into the collection in that order, the spinner turning up
// to each one's step first, so that the elements, the spinner and the
// failures are those of handing every name on one by one. When it does not
// count, the set is dropped. A name longer than any element can hold is kept
// by its length alone, and once the set holds more names or characters than
// any store takes, a failure is sure to come at or before the last one kept,
// so nothing more of the line is kept. So memory stays bounded however long
// a line is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logscan/group_index.h"
#include "logscan/list_text_sink.h"
#include "logscan/name_cursor.h"

namespace grpaudit {

class GroupCollection;
class Spinner;

class ListTextSplitter : public ListTextSink {
 public:
  ListTextSplitter(GroupCollection& groups, Spinner& spinner)
      : groups_(groups), spinner_(spinner) {}

  void Pending(std::string_view text) override;
  void Counted(std::string_view text) override;
  void Dropped() override;

 private:
  void Split(std::string_view text, bool listEnds);
  void HandOnAll(std::string_view text);
  void ContinueName(std::string_view text, bool ends);
  void HandOn(std::string_view name, std::uint64_t length);
  void KeepInScratchSet(std::string_view name, std::uint64_t length);
  void Commit();
  void Reset();

  GroupCollection& groups_;
  Spinner& spinner_;
  bool counted_ = false;  // the line in hand counts: names go straight on

  // The name being cut, when the text so far ended inside it: its characters
  // (up to the longest an element holds), its length from its first to its
  // last character other than a blank, and the blanks after that.
  std::string name_;
  std::uint64_t nameLength_ = 0;
  std::uint64_t nameBlanks_ = 0;

  // The scratch set of the line in hand.
  std::uint64_t names_ = 0;           // names met in the line
  GroupIndex newNames_;               // the new ones, numbered from 1 in first-met order
  std::vector<std::uint64_t> metAt_;  // by number: the names met up to it
  std::size_t newCharacters_ = 0;
  std::uint64_t unstorableLength_ = 0;  // the last new name's, when it is too long
  bool full_ = false;                   // a failure is sure: keep nothing more
  std::int16_t lastElement_ = 0;        // the last name's element, when it was known
  std::int16_t lastNew_ = 0;            // or its number among the new ones
};

}  // namespace grpaudit

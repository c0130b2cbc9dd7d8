#pragma once
// The framed screen's side of the scan's spinner: the glyph of each step in
// its cell of text memory, page 0, leaving the cell's colours alone. Off the
// full screen, or with its cell off the screen, it has no steps.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/scan_progress.h"

namespace grpaudit {

class Console;

class SpinnerCell final : public ScanProgress {
 public:
  // `glyphs` are the steps of a round, shown at `row`, `column`.
  SpinnerCell(Console& console, std::string_view glyphs, int row, int column);

  bool OnFullScreen() const override;
  std::size_t Round() const override { return round_; }
  void Show(std::size_t step) override;
  double ShowIfDue() override;

 private:
  Console& console_;
  std::string glyphs_;
  int row_;
  int column_;
  std::size_t round_;
};

// Plain mode's side: nothing is shown, and the scan need not wait for it.
class NoScanProgress final : public ScanProgress {
 public:
  bool OnFullScreen() const override { return false; }
  std::size_t Round() const override { return 0; }
  void Show(std::size_t) override {}
  double ShowIfDue() override { return 0; }
};

}  // namespace grpaudit

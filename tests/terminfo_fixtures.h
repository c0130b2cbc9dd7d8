#pragma once
// Crafted terminal descriptions, compiled with tic into a directory that
// TERMINFO can name: what a hostile or broken entry can hold.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace grpaudit::testing {

// A cursor movement that takes its numbers as text, and a scroll region
// that reads a ninth parameter and takes a length: parameters tiparm would
// read as pointers, or from beyond the arguments given.
inline constexpr char kTextParameters[] =
    "crafted|parameters taken as text,\n"
    "\tcols#80, lines#25, colors#8,\n"
    "\tclear=\\E[H\\E[2J, cup=%p1%s%p2%s, sgr0=\\E[m,\n"
    "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, csr=%p9%d%p2%l,\n";

// Fifty seconds of padding after every colour reset, and sane padding after
// the foreground colour, on a terminal that pads at every speed.
inline constexpr char kAbsurdPadding[] =
    "padded|absurd padding,\n"
    "\tcols#80, lines#25, colors#8, pb#0,\n"
    "\tclear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m$<50000/>,\n"
    "\tsetaf=\\E[3%p1%dm$<5/>, setab=\\E[4%p1%dm,\n";

// Compiles `source` into `directory` (made if missing); false when tic fails.
inline bool CompileTerminfo(const std::filesystem::path& directory, const std::string& source) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path file = directory / "entries.src";
  std::ofstream(file) << source;
  const std::string command =
      "tic -o '" + directory.string() + "' '" + file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace grpaudit::testing

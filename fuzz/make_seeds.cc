// Writes the seed corpora of the fuzz targets: make_seeds DIR fills
// DIR/log_scan, DIR/makewild and DIR/store_ops. Everything is built here, so
// no binary input is kept in the repository.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "makewild_builder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

void LogSeeds(const fs::path& dir) {
  using namespace std::string_literals;
  const std::string marker = " do(es) not exist in NEWSGROUPS.DAT";
  const std::vector<std::string> seeds = {
      "",
      "* alt.test, ,Comp.Misc,alt.test ," + marker + "\r\n",
      "xx alt.a do(es) not exist in x do(es) not exist in y\r\n",
      "abc do(es) not exist in X\rabcd do(es) not exist in X\r",
      "* a.b" + marker + "\n* c.d" + marker + "\n",  // LF only: one line
      "* a\n\r.b" + marker + "\r\n\r\n",
      "* al\0t.test do(es)\0 not exist in N\r\n\x1a* after.eof"s + marker,
      "*   alt.test  ,\talt.tab\t, a b ,,," + marker + "\r\n* alt.test" + marker,
      "Jan 01 12:00 uucico: news batch imported\r\n* comp.lang.c" + marker +
          "\r\n* comp.lang.c,ALT.TEST" + marker + "\r\n",
  };
  // The log target takes its reading set-up from four leading bytes: block
  // size (two), hold limit, and seekability with a cap on each read.
  const std::vector<std::string> setups = {
      "\xFF\x1F\xFF\x01"s,  // 8,192-byte blocks, the default hold limit, seekable
      "\x02\x00\x00\x01"s,  // 3-byte blocks, the shortest hold limit
      "\x0F\x00\x05\x0E"s,  // 16-byte blocks, a pipe that gives 7 bytes a read
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    for (std::size_t k = 0; k < setups.size(); ++k) {
      Write(dir, "seed" + std::to_string(i) + "-" + std::to_string(k), setups[k] + seeds[i]);
    }
  }
}

void MakewildSeeds(const fs::path& dir) {
  using grpaudit::testing::Makewild;
  std::vector<Makewild> files;
  files.emplace_back();
  Makewild v3;
  v3.layout = 3;
  v3.version = "3.90";
  files.push_back(v3);
  for (std::size_t size : {0, 1, 100, 700, 1000, 1106, 1279, 1281, 2048}) {
    Makewild m;
    m.size = size;
    files.push_back(m);
    v3.size = size;
    files.push_back(v3);
  }
  Makewild m;
  m.versionLength = 6;
  files.push_back(m);
  m = Makewild{};
  m.boardName = std::string(30, 'B');
  m.maxConferences = m.maxFileAreas = 32760;
  files.push_back(m);
  v3 = files[1];
  v3.maxConferences = 1001;
  files.push_back(v3);
  for (std::size_t i = 0; i < files.size(); ++i)
    Write(dir, "seed" + std::to_string(i), files[i].Bytes());
}

// The store target reads its operations from any bytes; varied lengths of
// fixed pseudo-random bytes start it off.
void StoreSeeds(const fs::path& dir) {
  std::mt19937 random(8);
  for (std::size_t length : {16, 64, 256, 1024, 4096}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Write(dir, "seed" + std::to_string(length), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_seeds DIR\n", stderr);
    return 2;
  }
  const fs::path root = argv[1];
  LogSeeds(root / "log_scan");
  MakewildSeeds(root / "makewild");
  StoreSeeds(root / "store_ops");
  return 0;
}

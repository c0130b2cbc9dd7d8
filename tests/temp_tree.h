#pragma once
// A scratch directory tree for tests, removed again afterwards, and a guard
// that works from inside it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace grpaudit::testing {

class TempTree {
 public:
  TempTree() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      root_ = std::filesystem::temp_directory_path() / ("grpaudit." + std::to_string(random()));
      // False when the name is taken: another tree has it.
      if (std::filesystem::create_directory(root_)) return;
    }
    std::abort();
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // Creates the file `relative` (and the directories above it) holding `bytes`.
  std::filesystem::path File(const std::string& relative, std::string_view bytes = {}) const {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return path;
  }
  // The bytes of the file `relative`; empty when it cannot be read.
  std::string Read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names of the entries in the tree's root, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path Dir(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }

  // `relative` (empty: the tree's root) as an absolute DOS path: "C:\tmp\...";
  // on Windows the path's own drive.
  std::string Dos(const std::string& relative = {}) const {
    const std::filesystem::path path = relative.empty() ? root_ : root_ / relative;
    std::string text = (path.has_root_name() ? "" : "C:") + path.string();
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }

 private:
  std::filesystem::path root_;
};

// Makes `directory` the current directory until the guard goes.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace grpaudit::testing

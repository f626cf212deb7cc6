// A folder of a test's own, removed with everything in it when the test is done: TScratchFolder
// where a test or a helper holds one, TScratchFolderTest as the fixture of a test suite.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "roundbench-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder in " + pattern);
    dir_ = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string operator/(const std::string& name) const { return Path(name); }
  // Writes `text` as it stands (no line-end translation) to the file `name`; returns its path.
  std::string Put(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // What the file at `path` holds (empty when there is none).
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The files and folders in the folder itself.
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path dir_;
};

class TScratchFolderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::string Put(const std::string& name, const std::string& text) const { return scratch_.Put(name, text); }
  static std::string Read(const std::string& path) { return TScratchFolder::Read(path); }
  std::size_t Entries() const { return scratch_.Entries(); }

  TScratchFolder scratch_;
  const std::filesystem::path& dir_ = scratch_.Dir();
};

// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wordlark::test {

// Owns its directory for the object's lifetime; the name joins the running test, some address bits
// and a counter, so two in one test differ.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "wordlark-test-";
    leaf += info ? info->name() : "x";
    leaf += "-" + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xffffff);
    leaf += "-" + std::to_string(counter++);
    // A parameterized test's name such as "Reads/0" would otherwise become nested directories, and
    // the destructor would remove only the inner one.
    for (char& c : leaf)
      if (c == '/' || c == '\\') c = '_';
    path_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With an error code, a failed removal doesn't throw out of the destructor, which would end
    // the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the directory still used by the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An unopenable file reads as empty.
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace wordlark::test

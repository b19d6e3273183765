// Runs a fuzz target without libFuzzer, for the ordinary test run: every
// file given (or found in a folder given), then for each file of at most
// kMutateMax bytes every single-byte change to a handful of telling values
// and every truncation.
//
// Usage: <target>_replay PATH...   (a folder without files is an error)
//
// On a failure the input at fault is written to replay-failure.bin in the
// current directory and named on stderr, so that it can be run again
// alone, or under the libFuzzer build, and kept in the corpus.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present when built with a sanitizer: called before it ends the process.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

constexpr size_t kMutateMax = 4096;
constexpr uint8_t kValues[] = {0x00, 0x01, 0xCC, 0xFF, '0', '9', '=', '\n', '['};

// What runs now, for the report of a failure.
const std::string* g_file = nullptr;
const std::string* g_input = nullptr;
char g_change[96] = "as it is";

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void report_failure() {
  static bool reported = false;
  if (reported || !g_file || !g_input) return;
  reported = true;
  const int fd = ::open("replay-failure.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    write_all(fd, g_input->data(), g_input->size());
    ::close(fd);
  }
  char msg[512];
  const int n = std::snprintf(msg, sizeof msg,
                              "replay: failed on %s, %s; the input is in replay-failure.bin\n",
                              g_file->c_str(), g_change);
  if (n > 0) write_all(2, msg, std::min(sizeof msg - 1, static_cast<size_t>(n)));
}

void on_abort(int sig) {
  report_failure();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void run(const std::string& input) {
  g_input = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

bool read_whole(const std::filesystem::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  ::signal(SIGABRT, on_abort);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(report_failure);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      size_t found = 0;
      for (const auto& e : std::filesystem::recursive_directory_iterator(arg, ec))
        if (e.is_regular_file()) {
          files.push_back(e.path());
          ++found;
        }
      if (found == 0) {
        std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
        return 2;
      }
    } else {
      files.push_back(arg);
    }
  }
  std::sort(files.begin(), files.end());

  const auto start = std::chrono::steady_clock::now();
  uint64_t whole = 0, changed = 0, cut = 0;
  for (const auto& path : files) {
    std::string seed;
    if (!read_whole(path, &seed)) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 2;
    }
    const std::string name = path.string();
    g_file = &name;
    std::snprintf(g_change, sizeof g_change, "as it is");
    run(seed);
    ++whole;
    if (seed.size() > kMutateMax) continue;

    std::string input = seed;
    for (size_t i = 0; i < seed.size(); ++i) {
      const uint8_t was = static_cast<uint8_t>(seed[i]);
      uint8_t values[sizeof kValues + 1];
      std::copy(std::begin(kValues), std::end(kValues), values);
      values[sizeof kValues] = static_cast<uint8_t>(was + 1);
      for (size_t k = 0; k < sizeof values; ++k) {
        const uint8_t v = values[k];
        // Each distinct change once.
        if (v == was || std::find(values, values + k, v) != values + k) continue;
        std::snprintf(g_change, sizeof g_change, "byte %zu set to 0x%02x", i, v);
        input[i] = static_cast<char>(v);
        run(input);
        ++changed;
      }
      input[i] = seed[i];
    }
    for (size_t n = 0; n < seed.size(); ++n) {
      std::snprintf(g_change, sizeof g_change, "cut to %zu bytes", n);
      run(seed.substr(0, n));
      ++cut;
    }
  }
  // Past here a sanitizer's end (a leak found at exit) is no input's fault.
  g_file = nullptr;
  g_input = nullptr;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("replay: %llu inputs (%llu files, %llu single-byte changes, %llu truncations) in "
              "%.2f s\n",
              static_cast<unsigned long long>(whole + changed + cut),
              static_cast<unsigned long long>(whole), static_cast<unsigned long long>(changed),
              static_cast<unsigned long long>(cut), seconds);
  return 0;
}

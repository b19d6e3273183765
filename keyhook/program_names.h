// The foreground program's file name, asked of the system again only when
// the foreground window or its process changes. The desktop gives the
// window's process and asks a process's name.
#pragma once

#include <cstdint>

namespace wordlark {

class ProgramNames {
 public:
  static constexpr uint32_t kNameMax = 260;  // the system's longest path

  // The name of process `pid`, owner of `window`, into name (size bytes,
  // zero-terminated; empty on failure). ask(pid, found, kNameMax): the
  // length of the name written to found, 0 when it cannot be found. False
  // for no window or process, a name not found, or one longer than size.
  template <typename Ask>
  bool name_of(uint32_t window, uint32_t pid, char* name, int size, Ask&& ask) {
    if (!name || size <= 0) return false;
    name[0] = '\0';
    if (!window || !pid) return false;
    if (window != window_ || pid != pid_) {
      window_ = 0;
      char found[kNameMax];
      const uint32_t n = ask(pid, static_cast<char*>(found), kNameMax);
      if (n == 0 || n >= kNameMax) return false;
      found[n] = '\0';
      keep(window, pid, found);
    }
    return copy_out(name, size);
  }

 private:
  void keep(uint32_t window, uint32_t pid, const char* found);
  bool copy_out(char* name, int size) const;

  uint32_t window_ = 0;  // 0: nothing kept
  uint32_t pid_ = 0;
  char name_[kNameMax] = {};
};

}  // namespace wordlark

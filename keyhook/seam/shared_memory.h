// The desktop seam's shared memory: the named blocks the popups' contents
// go through to the application.
#pragma once

#include <cstdint>

namespace wordlark {

// A named block of shared memory: the real size of the view, which may be
// smaller than asked when another holder created the name first.
struct SharedBlock {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  intptr_t handle = 0;
};

class SharedMemory {
 public:
  // Page-file-backed named shared memory: create (read/write) and close.
  virtual bool shared_create(const char* name, uint32_t size, SharedBlock* out) = 0;
  virtual void shared_close(SharedBlock* block) = 0;

 protected:
  ~SharedMemory() = default;
};

}  // namespace wordlark

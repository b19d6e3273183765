// In-memory side of the file seam (see memory_files.h). One process, one
// thread: the fuzz targets. Locks always succeed; a view is a snapshot of
// the file when it was mapped, which is all one process needs.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/file_map.h"
#include "platform/memory_files.h"

namespace wordlark {
namespace {

// Keeps files as byte strings in maps and serves the file seam from them. A path leads to a shared
// node, and an open file, a mapping or a writable view holds the same node, so its bytes outlive
// the removal of the path. Handles are keys looked up again on each call, so a closed or unknown
// one is simply not found. Write calls change the bytes at once, while changes made through a
// writable view arrive only when view_unmap copies the block back.
struct Node {
  std::string bytes;
};

struct Open {
  std::shared_ptr<Node> node;
  bool writable;
};

struct Mapping {
  std::shared_ptr<Node> node;
  uint32_t capacity;
  bool writable;
};

struct View {
  std::shared_ptr<Node> node;  // null: a private copy
  uint32_t capacity;
};

struct Files {
  std::map<std::string, std::shared_ptr<Node>> by_path;
  std::map<intptr_t, Open> open;
  std::map<intptr_t, Mapping> mappings;
  std::map<void*, View> views;
  // One counter numbers both open files and mappings. It starts at 1, so no handle equals kNoFile
  // or kNoMapping, and a file handle is not found among the mappings.
  intptr_t next = 1;
};

Files& files() {
  static Files* f = new Files;  // never destroyed: views may outlive main
  return *f;
}

void set_status(FileStatus* status, FileStatus value) {
  if (status) *status = value;
}

// The pointer stays good until that handle is closed, since adding other entries to a std::map
// does not move this one.
Open* open_of(FileHandle h) {
  auto it = files().open.find(h);
  return it == files().open.end() ? nullptr : &it->second;
}

FileHandle add_open(std::shared_ptr<Node> node, bool writable) {
  Files& f = files();
  const intptr_t h = f.next++;
  f.open[h] = Open{std::move(node), writable};
  return h;
}

void* new_view(const std::string& bytes, uint32_t capacity) {
  // An exact heap block; bytes past the file's end read as zeros, as a
  // mapping's would.
  auto* base = static_cast<uint8_t*>(std::malloc(capacity));
  if (!base) return nullptr;
  const size_t n = bytes.size() < capacity ? bytes.size() : capacity;
  std::memcpy(base, bytes.data(), n);
  std::memset(base + n, 0, capacity - n);
  return base;
}

}  // namespace

bool files_in_memory() { return true; }

// Puts a fresh node in place of the old one: handles opened earlier keep the old bytes, unlike
// file_create, which empties the node they share.
void memory_file_put(const std::string& path, const std::string& bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = bytes;
  files().by_path[path] = std::move(node);
}

bool memory_file_get(const std::string& path, std::string* bytes) {
  auto it = files().by_path.find(path);
  if (it == files().by_path.end()) return false;
  *bytes = it->second->bytes;
  return true;
}

void memory_files_clear() { files().by_path.clear(); }

FileStatus file_probe(const char* path, uint64_t* length) {
  if (!path || !*path) return FileStatus::not_found;
  auto it = files().by_path.find(path);
  if (it == files().by_path.end()) return FileStatus::not_found;
  if (length) *length = it->second->bytes.size();
  return FileStatus::ok;
}

FileHandle file_open_existing(const char* path, bool writable, FileStatus* status) {
  auto it = path ? files().by_path.find(path) : files().by_path.end();
  if (it == files().by_path.end()) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  set_status(status, FileStatus::ok);
  return add_open(it->second, writable);
}

FileHandle file_open_shared(const char* path, bool writable, FileStatus* status) {
  return file_open_existing(path, writable, status);
}

FileHandle file_create(const char* path, bool must_be_new, FileStatus* status) {
  if (!path || !*path) {
    set_status(status, FileStatus::not_found);
    return kNoFile;
  }
  // operator[] adds an empty slot for a path not seen before, so a null slot means that the file
  // is new.
  auto& slot = files().by_path[path];
  if (slot && must_be_new) {
    set_status(status, FileStatus::exists);
    return kNoFile;
  }
  if (!slot) slot = std::make_shared<Node>();
  slot->bytes.clear();
  set_status(status, FileStatus::ok);
  return add_open(slot, true);
}

bool file_length(FileHandle file, uint64_t* length) {
  const Open* o = open_of(file);
  if (!o) return false;
  *length = o->node->bytes.size();
  return true;
}

bool file_write(FileHandle file, const void* data, uint32_t length) {
  const Open* o = open_of(file);
  if (!o || !o->writable) return false;
  // Appends at the end, whatever was read or written before; an open file has no position of its
  // own here.
  o->node->bytes.append(static_cast<const char*>(data), length);
  return true;
}

void file_close(FileHandle file) { files().open.erase(file); }

bool file_write_at(FileHandle file, uint64_t offset, const void* data, uint32_t length) {
  const Open* o = open_of(file);
  // The bound on the offset keeps offset + length from wrapping in 64 bits.
  if (!o || !o->writable || offset > 0xFFFFFFFFull) return false;
  std::string& b = o->node->bytes;
  // Writing past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make it 8
  // bytes long, with bytes 4 and 5 zero.
  if (b.size() < offset + length) b.resize(offset + length, '\0');
  std::memcpy(&b[offset], data, length);
  return true;
}

bool file_read_at(FileHandle file, uint64_t offset, void* data, uint32_t length) {
  const Open* o = open_of(file);
  // Comparing the offset first keeps the subtraction from wrapping. With 10 bytes, a read of 3 at
  // offset 8 finds 2 left and fails, leaving data untouched.
  if (!o || offset > o->node->bytes.size() || o->node->bytes.size() - offset < length) return false;
  std::memcpy(data, o->node->bytes.data() + offset, length);
  return true;
}

bool file_set_length(FileHandle file, uint64_t length) {
  const Open* o = open_of(file);
  if (!o || !o->writable || length > 0xFFFFFFFFull) return false;
  o->node->bytes.resize(length, '\0');
  return true;
}

bool file_lock(FileHandle file, bool, uint32_t) { return open_of(file) != nullptr; }
void file_unlock(FileHandle) {}
bool file_flush(FileHandle file) { return open_of(file) != nullptr; }

bool file_replace(const char* from, const char* to) {
  if (!from || !to) return false;
  auto it = files().by_path.find(from);
  if (it == files().by_path.end()) return false;
  // Holding the node before the erase keeps the bytes alive, and lets a file replace itself
  // without being lost.
  auto node = it->second;
  files().by_path.erase(it);
  files().by_path[to] = std::move(node);
  return true;
}

bool file_remove(const char* path) { return path && files().by_path.erase(path) > 0; }

uint32_t process_id() { return 1; }

void pause_ms(uint32_t) {}

MappingHandle mapping_create(FileHandle file, uint32_t capacity, bool writable) {
  const Open* o = open_of(file);
  if (!o || capacity == 0 || (writable && !o->writable)) return kNoMapping;
  // A writable mapping larger than the file lengthens it, as on disk.
  if (writable && o->node->bytes.size() < capacity) o->node->bytes.resize(capacity, '\0');
  Files& f = files();
  const intptr_t h = f.next++;
  f.mappings[h] = Mapping{o->node, capacity, writable};
  return h;
}

void* mapping_view(MappingHandle mapping, uint32_t capacity, bool writable) {
  auto it = files().mappings.find(mapping);
  if (it == files().mappings.end() || capacity == 0 || capacity > it->second.capacity ||
      (writable && !it->second.writable))
    return nullptr;
  void* base = new_view(it->second.node->bytes, capacity);
  // Only a writable view remembers the node; a null node tells view_unmap to drop the block
  // without copying it back.
  if (base) files().views[base] = View{writable ? it->second.node : nullptr, capacity};
  return base;
}

void mapping_close(MappingHandle mapping) { files().mappings.erase(mapping); }

void* file_map_private(FileHandle file, uint32_t capacity) {
  const Open* o = open_of(file);
  if (!o || capacity == 0) return nullptr;
  void* base = new_view(o->node->bytes, capacity);
  if (base) files().views[base] = View{nullptr, capacity};
  return base;
}

void view_unmap(void* base, uint32_t capacity) {
  auto it = files().views.find(base);
  if (it == files().views.end()) return;
  // What a writable view changed reaches the file now.
  if (it->second.node) {
    std::string& b = it->second.node->bytes;
    // The smaller of the two sizes bounds the copy, so a larger capacity from the caller cannot
    // read past the block. The whole range is copied, so of two writable views of one file the one
    // unmapped last decides the bytes they share.
    const uint32_t n = capacity < it->second.capacity ? capacity : it->second.capacity;
    if (b.size() < n) b.resize(n, '\0');
    std::memcpy(&b[0], base, n);
  }
  files().views.erase(it);
  std::free(base);
}

}  // namespace wordlark

#include "keyhook/win32/shared_view.h"

namespace wordlark {
namespace {

SharedMapping* map_checked(HANDLE mapping) {
  // A view of exactly the layout's size: a smaller mapping fails here
  // rather than being read past its end.
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedMapping));
  if (!view) return nullptr;
  auto* m = static_cast<SharedMapping*>(view);
  if (shared_mapping_valid(m, sizeof(SharedMapping))) return m;
  UnmapViewOfFile(view);
  return nullptr;
}

}  // namespace

SharedMapping* open_shared_view() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kSharedMappingName);
  if (!mapping) return nullptr;
  SharedMapping* view = map_checked(mapping);
  // The view keeps the mapping alive by itself.
  CloseHandle(mapping);
  return view;
}

void close_shared_view(SharedMapping* view) {
  if (view) UnmapViewOfFile(view);
}

SharedMapping* create_shared_mapping(HANDLE* handle) {
  *handle = nullptr;
  // The default security of the user's token: no other user opens it.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(SharedMapping), kSharedMappingName);
  if (!mapping) return nullptr;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedMapping));
  if (!view) {
    CloseHandle(mapping);
    return nullptr;
  }
  auto* m = static_cast<SharedMapping*>(view);
  if (!existed) {
    // Fresh pages are zero: the header goes last, so that no library takes
    // the data before it is whole.
    m->header.size = sizeof(SharedMapping);
    m->header.version = kSharedVersion;
    __atomic_store_n(&m->header.magic, kSharedMagic, __ATOMIC_RELEASE);
  } else if (!shared_mapping_valid(m, sizeof(SharedMapping))) {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return nullptr;
  }
  *handle = mapping;
  return m;
}

}  // namespace wordlark

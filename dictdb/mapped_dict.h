// The owner of one DictFile: initialised when made, unmapped and released
// when it goes, on every path.
#pragma once

#include <cstdint>

#include "dictdb/dict_file.h"

namespace wordlark {

class MappedDict {
 public:
  // edits: the file's shared edit count (DictFile::edits); may be null.
  explicit MappedDict(RecordSink* default_sink = nullptr, uint32_t* edits = nullptr) {
    dict_init(&d_, default_sink);
    d_.edits = edits;
  }
  ~MappedDict() {
    dict_unmap(&d_);
    dict_release(&d_);
  }
  MappedDict(const MappedDict&) = delete;
  MappedDict& operator=(const MappedDict&) = delete;

  // dict_open_read / dict_open on the owned file.
  bool open_read(const char* path) { return dict_open_read(&d_, path) != 0; }
  bool open(const char* path, uint32_t extra_room) { return dict_open(&d_, path, extra_room) != 0; }

  DictFile* get() { return &d_; }
  const DictFile* get() const { return &d_; }
  DictFile* operator->() { return &d_; }
  const DictFile* operator->() const { return &d_; }

 private:
  DictFile d_;
};

}  // namespace wordlark

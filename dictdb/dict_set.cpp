#include "dictdb/dict_set.h"

#include <cstring>
#include <new>

namespace wordlark {

std::vector<std::string> split_list(const char* text, char separator) {
  std::vector<std::string> names;
  if (separator == '\0' || !text) return names;
  const char* p = text;
  while (*p) {
    while (*p == separator) ++p;
    const char* start = p;
    while (*p && *p != separator) ++p;
    names.emplace_back(start, static_cast<size_t>(p - start));
    if (!*p) break;
  }
  return names;
}

int dictset_open(DictSet* set, const Config& config, RecordSink* sink) {
  dict_init(&set->temp, sink);
  // The shared record's texts may lack their zero when filled carelessly;
  // such a text names no file.
  if (!field_is_text(config.tmp_db) || !dict_open_read(&set->temp, config.tmp_db)) {
    dict_release(&set->temp);
    return 0;
  }
  if (!field_is_text(config.db_list) || config.db_list[0] == '\0') return 1;
  try {
    std::string list(config.db_list, strnlen(config.db_list, sizeof(config.db_list)));
    for (const std::string& name : split_list(list.c_str(), ',')) {
      DictFile d;
      dict_init(&d, sink);
      if (dict_open_read(&d, name.c_str())) {
        try {
          set->list.push_back(d);
        } catch (const std::bad_alloc&) {
          dict_unmap(&d);
          dict_release(&d);
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
  }
  try {
    set->list_shapes.resize(set->list.size());
  } catch (const std::bad_alloc&) {
    // Without shapes the dictionaries are walked.
  }
  return 1;
}

void dictset_close(DictSet* set) {
  for (DictFile& d : set->list) {
    dict_unmap(&d);
    dict_release(&d);
  }
  set->list.clear();
  set->list_shapes.clear();
  set->temp_shape = DictShape{};
  dict_unmap(&set->temp);
  dict_release(&set->temp);
}

}  // namespace wordlark

#include "app/settings/ini_portable.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "app/settings/ini_text.h"
#include "platform/file_map.h"

namespace wordlark {
namespace ini_lines {

enum class LineKind : uint8_t { blank, other, section, key };

// One line of the file as a place in its text, and what the line is, found
// once when the line is made. Positions past `begin` count from it.
struct Line {
  uint32_t begin = 0;
  uint32_t size = 0;      // without its line end
  uint32_t eol_size = 0;  // "\r\n", "\n" or none (the last line of a file may have none)
  LineKind kind = LineKind::blank;
  uint32_t name_at = 0, name_size = 0;  // the section's or the key's name
  uint32_t eq = 0;                      // a key line's '='
};

}  // namespace ini_lines

namespace {

using ini_lines::Line;
using ini_lines::LineKind;


bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The whole file through the file seam into *all; a missing or unreadable
// file reads as an empty one.
void read_all(const std::string& path, std::string* all) {
  all->clear();
  const FileHandle f = file_open_existing(path.c_str(), false);
  uint64_t length = 0;
  if (f != kNoFile && file_length(f, &length) && length > 0 && length < 0x7FFFFFFF) {
    all->resize(static_cast<size_t>(length));
    if (!file_read_at(f, 0, all->data(), static_cast<uint32_t>(length))) all->clear();
  }
  file_close(f);
}

// The file's text with its lines; the lines cover the text end to end.
struct Lines {
  std::string text;
  std::vector<Line> lines;

  std::string_view text_of(const Line& l) const {
    return std::string_view(text).substr(l.begin, l.size);
  }
  std::string_view name_of(const Line& l) const {
    return text_of(l).substr(l.name_at, l.name_size);
  }
  std::string_view value_of(const Line& l) const {
    return trim_blanks(text_of(l).substr(l.eq + 1));
  }
  std::string_view eol_of(const Line& l) const {
    return std::string_view(text).substr(l.begin + l.size, l.eol_size);
  }
};

// "[name]", white space allowed around it but, as with the system, taken as
// part of the name inside the brackets; otherwise "key=value" when the line
// has a '='.
void classify(std::string_view text, Line* line) {
  const std::string_view trimmed = trim_blanks(text);
  line->kind = LineKind::blank;
  if (trimmed.empty()) return;
  line->kind = LineKind::other;
  const size_t close = trimmed.find(']');
  if (trimmed.front() == '[' && close != std::string_view::npos) {
    line->kind = LineKind::section;
    line->name_at = static_cast<uint32_t>(trimmed.data() + 1 - text.data());
    line->name_size = static_cast<uint32_t>(close - 1);
    return;
  }
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = trim_blanks(text.substr(0, eq));
  line->kind = LineKind::key;
  line->name_at = key.empty() ? 0 : static_cast<uint32_t>(key.data() - text.data());
  line->name_size = static_cast<uint32_t>(key.size());
  line->eq = static_cast<uint32_t>(eq);
}

void split_lines(Lines* f) {
  f->lines.clear();
  const std::string& all = f->text;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    const size_t stop = nl == std::string::npos ? all.size() : nl;
    size_t end = stop;
    if (nl != std::string::npos && end > pos && all[end - 1] == '\r') --end;
    Line line;
    line.begin = static_cast<uint32_t>(pos);
    line.size = static_cast<uint32_t>(end - pos);
    line.eol_size = static_cast<uint32_t>(nl == std::string::npos ? 0 : nl + 1 - end);
    classify(f->text_of(line), &line);
    f->lines.push_back(line);
    pos = stop + 1;
  }
}

struct Place {
  bool section_found = false;
  size_t insert_at = 0;  // where a new key of the section goes
  const Line* key = nullptr;
  size_t key_index = 0;
};

// Only the first section of a name counts, as with the system's functions.
Place locate(const Lines& f, std::string_view section, std::string_view key) {
  const std::vector<Line>& lines = f.lines;
  Place p;
  size_t i = 0;
  for (; i < lines.size(); ++i)
    if (lines[i].kind == LineKind::section && same_name(f.name_of(lines[i]), section)) break;
  if (i == lines.size()) return p;
  p.section_found = true;
  p.insert_at = i + 1;
  for (size_t j = i + 1; j < lines.size(); ++j) {
    const Line& line = lines[j];
    if (line.kind == LineKind::section) break;
    // A new key goes after the section's last non-blank line, so that blank
    // lines separating it from the next section stay where they are.
    if (line.kind != LineKind::blank) p.insert_at = j + 1;
    if (!p.key && line.kind == LineKind::key && same_name(f.name_of(line), key)) {
      p.key = &line;
      p.key_index = j;
    }
  }
  return p;
}

// The system drops trailing spaces of the default (keeping its first character).
std::string_view trim_default(const char* def) {
  std::string_view d = def ? def : "";
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return d;
}

std::string_view value_or_default(const Lines& f, const char* section, const char* key,
                                  const char* def) {
  if (section && key) {
    Place p = locate(f, section, key);
    if (p.key) return unquote(f.value_of(*p.key));
  }
  return unquote(trim_default(def));
}

// Moves the lines from `from` on by `delta` bytes of text put in before them.
void shift_lines(std::vector<Line>* lines, size_t from, int64_t delta) {
  for (size_t i = from; i < lines->size(); ++i)
    (*lines)[i].begin = static_cast<uint32_t>((*lines)[i].begin + delta);
}

// Puts `text` into the file at line index `at` as a new line ending in `eol`.
void insert_line(Lines* f, size_t at, std::string_view text, std::string_view eol) {
  const size_t pos = at == 0 ? 0
                             : f->lines[at - 1].begin + f->lines[at - 1].size +
                                   f->lines[at - 1].eol_size;
  std::string made(text);
  made += eol;
  f->text.insert(pos, made);
  Line line;
  line.begin = static_cast<uint32_t>(pos);
  line.size = static_cast<uint32_t>(text.size());
  line.eol_size = static_cast<uint32_t>(eol.size());
  classify(text, &line);
  f->lines.insert(f->lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  shift_lines(&f->lines, at + 1, static_cast<int64_t>(made.size()));
}

// One write into the file's text, as the system makes it.
void put_value(Lines* f, const char* section, const char* key, const char* value) {
  Place p = locate(*f, section, key);
  if (p.key) {
    // Keeps the line as it was up to where the old value began.
    Line& line = f->lines[p.key_index];
    size_t start = line.eq + 1;
    while (start < line.size && is_profile_blank(f->text[line.begin + start])) ++start;
    const std::string_view v = value;
    f->text.replace(line.begin + start, line.size - start, v);
    const int64_t delta = static_cast<int64_t>(start + v.size()) - line.size;
    line.size = static_cast<uint32_t>(start + v.size());
    classify(f->text_of(line), &line);  // the value may have made it another kind of line
    shift_lines(&f->lines, p.key_index + 1, delta);
    return;
  }
  size_t at = p.section_found ? p.insert_at : f->lines.size();
  // New lines end as the lines before them do; the file's last line may
  // have had no end at all.
  std::string eol = "\r\n";
  for (size_t i = at; i > 0; --i)
    if (f->lines[i - 1].eol_size != 0) {
      eol = f->eol_of(f->lines[i - 1]);
      break;
    }
  if (at > 0 && f->lines[at - 1].eol_size == 0) {
    Line& last = f->lines[at - 1];
    f->text.insert(last.begin + last.size, eol);
    last.eol_size = static_cast<uint32_t>(eol.size());
    shift_lines(&f->lines, at, static_cast<int64_t>(eol.size()));
  }
  if (!p.section_found) insert_line(f, at++, "[" + std::string(section) + "]", eol);
  insert_line(f, at, std::string(key) + "=" + value, eol);
}

}  // namespace

struct PortableIni::Parsed : Lines {};

PortableIni::PortableIni(std::string path) : path_(std::move(path)) {}
PortableIni::~PortableIni() = default;

const PortableIni::Parsed& PortableIni::read() const {
  read_all(path_, &read_buffer_);
  if (!parsed_) {
    parsed_ = std::make_unique<Parsed>();
    parsed_->text.swap(read_buffer_);
    split_lines(parsed_.get());
  } else if (parsed_->text != read_buffer_) {
    parsed_->text.swap(read_buffer_);
    split_lines(parsed_.get());
  }
  return *parsed_;
}

int parse_profile_int(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  uint32_t base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
    base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
    p += 2;
  }
  uint32_t total = 0;  // unsigned: an over-long number wraps, as the system's does
  for (;; ++p) {
    uint32_t digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<uint32_t>(*p - '0');
    else if (*p >= 'a' && *p <= 'z') digit = static_cast<uint32_t>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'Z') digit = static_cast<uint32_t>(*p - 'A' + 10);
    else break;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return static_cast<int>(minus ? 0u - total : total);
}

int PortableIni::get_int(const char* section, const char* key, int default_value) const {
  if (!section || !key) return default_value;
  const Parsed& parsed = read();
  Place p = locate(parsed, section, key);
  if (!p.key) return default_value;
  // The system reads the number through a 30-character buffer.
  std::string value(unquote(parsed.value_of(*p.key)).substr(0, 29));
  if (value.empty()) return default_value;
  return parse_profile_int(value.c_str());
}

void PortableIni::get_string(const char* section, const char* key, const char* default_value,
                             char* buf, uint32_t size) const {
  if (!buf || size == 0) return;
  const std::string_view value = value_or_default(read(), section, key, default_value);
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
}

void PortableIni::write_string(const char* section, const char* key, const char* value) {
  write_strings({{section, key, value ? value : ""}});
}

void PortableIni::write_strings(const std::vector<IniWrite>& writes) {
  Lines file = read();
  bool changed = false;
  for (const IniWrite& w : writes) {
    if (!w.section || !w.key) continue;
    put_value(&file, w.section, w.key, w.value.c_str());
    changed = true;
  }
  if (!changed) return;

  // The new text goes whole beside the file, then takes its place in one
  // step (the seam's replace also replaces on Windows).
  const std::string& all = file.text;
  const std::string tmp = path_ + ".tmp";
  const FileHandle out = file_create(tmp.c_str(), false);
  const bool written = out != kNoFile && all.size() < 0x7FFFFFFF &&
                       file_write(out, all.data(), static_cast<uint32_t>(all.size()));
  file_close(out);
  if (!written || !file_replace(tmp.c_str(), path_.c_str())) {
    file_remove(tmp.c_str());
    return;
  }
  // What was written is what the next read finds, unless someone else
  // writes meanwhile: then its text differs and it is parsed anew.
  static_cast<Lines&>(*parsed_) = std::move(file);
}

std::unique_ptr<IniFile> open_portable_ini(const char* path) {
  return std::make_unique<PortableIni>(path ? path : "");
}

}  // namespace wordlark

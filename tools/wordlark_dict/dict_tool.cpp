/*
 * Carries out one dictionary command and turns its outcome into an exit code. dict_tool_main picks
 * a cmd_ function by command name and argument count; results go to out and complaints to err.
 * create and build assemble a whole image in memory and pass it to write_new_file, while the other
 * commands map an existing file through open_dict and work on it with the dictdb functions. add
 * and import-words check their texts before they map the file, and repair writes a copy of the
 * original before it changes anything.
 */
#include "tools/wordlark_dict/dict_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "dictdb/dict_check.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "dictdb/mapped_dict.h"
#include "platform/file_map.h"
#include "tools/wordlark_dict/dict_build.h"

namespace wordlark {
namespace {

constexpr const char kProgram[] = "wordlark-dict";
// Sizes inside a dictionary are 32-bit.
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull;
// A badly broken file could yield a problem per record; the first ones tell enough.
constexpr size_t kMaxProblemLines = 100;

// These values become the exit status of the program, so scripts depend on them, and usage()
// spells out some of them. Keep them non-negative: dict_tool_main uses a negative result for a
// command line that matched nothing.
enum ExitCode { kDone = 0, kFailed = 1, kBroken = 2, kNothing = 3 };

void usage(std::ostream& err) {
  err << "usage: " << kProgram << " COMMAND ARGUMENTS\n"
      << "  create PATH                 make an empty dictionary\n"
      << "  build PATH [WORDLIST|-]     make a dictionary of a word list, one word a line\n"
      << "  list PATH                   print every record as KEY<TAB>VALUE (exit 2: not\n"
      << "                              a well-formed dictionary)\n"
      << "  find PATH PREFIX [--case]   print the records whose key begins with PREFIX\n"
      << "  add PATH KEY VALUE          add a record (exit 3: the key is present)\n"
      << "  delete PATH KEY             delete the record of KEY (exit 3: none)\n"
      << "  import-words PATH [TEXT|-]  add every word of a text; prints how many were new\n"
      << "  check PATH                  validate a dictionary (exit 2: problems found)\n"
      << "  repair PATH                 mend a dictionary, keeping every whole record; a copy of\n"
      << "                              the original goes first beside it (exit 3: nothing wrong)\n"
      << "create and build never replace an existing PATH.\n";
}

void complain(std::ostream& err, const std::string& path, const std::string& cause) {
  err << kProgram << ": " << path << ": " << cause << '\n';
}

// other_error leaves the switch and gets the general text after it, as would a value that has no
// case here, so the result is never null.
const char* status_text(FileStatus s) {
  switch (s) {
    case FileStatus::ok: return "ok";
    case FileStatus::not_found: return "no such file";
    case FileStatus::is_directory: return "is a directory";
    case FileStatus::access_denied: return "permission denied";
    case FileStatus::in_use: return "in use by another program";
    case FileStatus::exists: return "file exists";
    case FileStatus::other_error: break;
  }
  return "cannot open";
}

// An empty name counts as standard input just as "-" does, which lets callers pass on an omitted
// argument without a special case.
bool is_stdin(const std::string& name) { return name.empty() || name == "-"; }

// The whole of a word list or text: a file, or the input stream for "-".
bool read_input(const std::string& name, std::istream& in, std::ostream& err, std::string* text) {
  if (is_stdin(name)) {
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      complain(err, "standard input", "read error");
      return false;
    }
    return true;
  }
  // Probing first gives an exact cause, such as a directory or a denied permission, where the
  // stream below could only say that it did not open. It also yields the length, so an oversized
  // file is refused before any of it is read into memory.
  uint64_t length = 0;
  const FileStatus s = file_probe(name.c_str(), &length);
  if (s != FileStatus::ok) {
    complain(err, name, status_text(s));
    return false;
  }
  if (length > kMaxBytes) {
    complain(err, name, "too large (4 GiB or more)");
    return false;
  }
  // Binary, so that line ends and control bytes arrive as they are in the file; cmd_build splits
  // at CR and LF itself.
  std::ifstream f(name, std::ios::binary);
  if (!f) {
    complain(err, name, "cannot open");
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    complain(err, name, "read error");
    return false;
  }
  return true;
}

// Returns false in every case, so that open_dict can report a cause and leave in one statement.
bool refuse(std::ostream& err, const std::string& path, const char* cause) {
  complain(err, path, cause);
  return false;
}

// Maps PATH read-only for the length of a command; on failure tells why on
// err. need_records: also refuse a file whose records cannot be reached (no
// region marker or end mark); *no_dictionary then says that it was that,
// a file read well that is no dictionary, rather than one not read at all.
bool open_dict(MappedDict* m, const std::string& path, std::ostream& err, bool need_records,
               bool* no_dictionary = nullptr) {
  // Cleared before the first test, so that each early refusal below leaves it false and only the
  // missing marker or end mark sets it.
  if (no_dictionary) *no_dictionary = false;
  uint64_t length = 0;
  const FileStatus s = file_probe(path.c_str(), &length);
  if (s != FileStatus::ok) return refuse(err, path, status_text(s));
  // A file of no bytes cannot be mapped, so it gets its own message here instead of a vague
  // mapping failure.
  if (length == 0) return refuse(err, path, "empty file");
  if (length > kMaxBytes) return refuse(err, path, "too large (4 GiB or more)");
  // The path has to fit the name field together with its terminating zero, so a length equal to
  // the size of the field is already one too many.
  if (path.size() >= sizeof(m->get()->name)) return refuse(err, path, "path too long");
  // open_read tells only that it failed. Opening the file once more finds the reason: if that
  // works, the mapping was at fault, otherwise the status of the open is reported.
  if (!m->open_read(path.c_str())) {
    FileStatus why = FileStatus::other_error;
    const FileHandle h = file_open_existing(path.c_str(), false, &why);
    if (h != kNoFile) {
      file_close(h);
      return refuse(err, path, "cannot map the file");
    }
    return refuse(err, path, status_text(why));
  }
  const DictFile* d = m->get();
  // The same search is made twice with different limits. Failing within size but succeeding within
  // capacity means that the marker is there and the end mark is not; failing in both means that
  // there is no marker.
  if (need_records && dict_first_record_offset(d->base, d->size) == kNoOffset) {
    if (no_dictionary) *no_dictionary = true;
    // The read-only size ends at the last 0xCC; when that is the
    // marker's own, the marker is there but no end mark.
    if (dict_first_record_offset(d->base, d->capacity) != kNoOffset)
      return refuse(err, path, "not a dictionary (no end mark)");
    return refuse(err, path, "not a dictionary (no region marker)");
  }
  return true;
}

// After a failed edit: the cause when the file cannot be written at all.
std::string write_failure(const std::string& path, const char* otherwise) {
  // Opens the file for writing only to learn whether that is possible, and closes it again without
  // writing. When the open succeeds, the cause lies elsewhere and the caller's own text is
  // returned.
  FileStatus why = FileStatus::other_error;
  const FileHandle h = file_open_existing(path.c_str(), true, &why);
  if (h == kNoFile) return std::string("cannot write: ") + status_text(why);
  file_close(h);
  return otherwise;
}

// Keeps each record on one line with a single bare tab between key and value. The backslash is
// doubled so that the output stays unambiguous: a real tab prints as \t, while a backslash
// followed by the letter t prints as \\t. Other bytes pass through unchanged.
void append_escaped(std::string& out, const char* text, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) {
    switch (text[i]) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(text[i]);
    }
  }
}

// Record lines, written out in large pieces.
class LinePrinter {
 public:
  explicit LinePrinter(std::ostream& out) : out_(out) {}
  // Writes what is left below the size limit, so a command that simply returns loses no lines. The
  // stream must outlive the printer.
  ~LinePrinter() { flush(); }
  void print(const DictRecord& r) {
    append_escaped(buffer_, r.key, r.key_len);
    buffer_.push_back('\t');
    append_escaped(buffer_, r.value, r.value_len);
    buffer_.push_back('\n');
    // Tested after a whole record is appended, so the buffer may pass 65536 bytes by part of a
    // record and a line is never split between two writes.
    if (buffer_.size() >= (1u << 16)) flush();
  }
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  std::ostream& out_;
  std::string buffer_;
};

class PrintSink : public RecordSink {
 public:
  explicit PrintSink(std::ostream& out) : printer_(out) {}
  // Nothing is collected here: records go to the printer as they arrive, and lines already written
  // could not be taken back.
  void clear() override {}
  int add(const DictRecord& r) override {
    printer_.print(r);
    return 1;
  }

 private:
  // Flushed by its destructor when the sink goes out of scope at the end of cmd_find, which comes
  // before dict_tool_main flushes the stream itself.
  LinePrinter printer_;
};

// Takes the one record whose key is exactly the wanted one; the walk must
// be a case-exact prefix walk, so a match of the same length is that key.
class ExactKeySink : public RecordSink {
 public:
  explicit ExactKeySink(size_t len) : len_(len) {}
  void clear() override { found = nullptr; }
  int add(const DictRecord& r) override {
    // Longer keys that merely begin with the wanted one are passed over. With the key "cat", the
    // record "catalog" has length 7 rather than 3 and is skipped.
    if (r.key_len != len_) return 1;
    found = r.at;
    return 0;
  }
  // Still null after the walk when no record had the key; cmd_delete turns that into kNothing.
  const uint8_t* found = nullptr;

 private:
  size_t len_;
};

// The word test handed to dict_insert_words, using the same character set as build. Negative
// values are refused before the cast, which would otherwise turn -1 into 255 and look up a
// character that was never there.
int word_char(int c) { return c >= 0 && is_default_word_char(static_cast<unsigned char>(c)); }

// ---- commands ----

int write_new_file(const std::string& path, const std::string& bytes, std::ostream& err) {
  // This probe serves only to give a clear message early. What really protects an existing file is
  // must_be_new below, since a file can appear between the probe and the creation; that case is
  // reported as "file exists" too.
  const FileStatus s = file_probe(path.c_str(), nullptr);
  if (s == FileStatus::ok) {
    complain(err, path, "file exists");
    return kFailed;
  }
  if (s == FileStatus::is_directory) {
    complain(err, path, "is a directory");
    return kFailed;
  }
  // The write takes a 32-bit length. Without this test an image of 0x100000005 bytes would be cut
  // to a length of 5 by the cast.
  if (bytes.size() > kMaxBytes) {
    complain(err, path, "the dictionary would be 4 GiB or more");
    return kFailed;
  }
  FileStatus why = FileStatus::other_error;
  const FileHandle h = file_create(path.c_str(), /*must_be_new=*/true, &why);
  if (h == kNoFile) {
    complain(err, path,
             why == FileStatus::exists      ? "file exists"
             : why == FileStatus::not_found ? "cannot create (no such directory)"
                                            : std::string("cannot create: ") + status_text(why));
    return kFailed;
  }
  const bool written = file_write(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Closed before the result is looked at, because the removal of a half-written file can fail on
  // Windows while a handle to it is open.
  file_close(h);
  if (!written) {
    std::remove(path.c_str());  // ours, and no dictionary
    complain(err, path, "write error");
    return kFailed;
  }
  return kDone;
}

int cmd_create(const std::string& path, std::ostream& err) {
  return write_new_file(path, dict_empty_image(), err);
}

int cmd_build(const std::string& path, const std::string& list_name, std::istream& in,
              std::ostream& out, std::ostream& err) {
  // Refused before the list is read: a long list is no reason to wait.
  const FileStatus s = file_probe(path.c_str(), nullptr);
  // write_new_file tests the path again after the image is built, as a file may have been made
  // there while the list was being read.
  if (s == FileStatus::ok || s == FileStatus::is_directory) {
    complain(err, path, s == FileStatus::ok ? "file exists" : "is a directory");
    return kFailed;
  }
  std::string text;
  if (!read_input(list_name, in, err, &text)) return kFailed;

  std::vector<std::string> words;
  size_t skipped = 0;
  size_t start = 0;
  // Splits at every CR or LF and drops empty pieces, so all line-end styles work. For "ab\r\ncd"
  // the first piece is 0 to 2, the piece between CR and LF is empty, and the last runs from 4 to
  // 6. The loop admits start equal to the size, which a text ending in a line break reaches; that
  // piece is empty as well.
  while (start <= text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string::npos) stop = text.size();
    if (stop > start) {
      words.emplace_back(text, start, stop - start);
      // Counts a line once, however many bad characters it holds. The line stays in the list,
      // since dict_build_image drops it by the same character test; change the two together or the
      // count will be wrong.
      for (char c : words.back()) {
        if (!is_default_word_char(static_cast<unsigned char>(c))) {
          ++skipped;
          break;
        }
      }
    }
    start = stop + 1;
  }
  const std::string image = dict_build_image(std::move(words));
  const int r = write_new_file(path, image, err);
  if (r != kDone) return r;
  size_t records = 0;
  // Counted in the finished image rather than in the list, so a word given twice counts once. The
  // skipped lines are counted before that, each time they occur.
  for (char c : image) records += c == static_cast<char>(kRecordMarker);
  out << records << " words";
  if (skipped) out << " (" << skipped << " skipped: not a word)";
  out << '\n';
  return kDone;
}

int cmd_list(const std::string& path, std::ostream& out, std::ostream& err) {
  MappedDict m;
  // A file that is no dictionary at all is not well-formed, as check says.
  bool no_dictionary = false;
  if (!open_dict(&m, path, err, true, &no_dictionary)) return no_dictionary ? kBroken : kFailed;
  const DictFile* d = m.get();
  LinePrinter printer(out);
  uint32_t offset = dict_first_record_offset(d->base, d->size);
  // Walks from record to record until no further one is found, which is the only successful end. A
  // record that cannot be parsed or a next offset of 0 ends the walk with kBroken, after the good
  // records before it have been printed.
  for (;;) {
    const uint32_t at = dict_record_at(d->base, d->size, offset);
    if (at == kNoOffset) return kDone;
    DictRecord r;
    if (!dict_parse_record(d->base, d->size, at, &r)) {
      // Hands the buffered lines to the stream before the complaint is made, so that the listing
      // does not trail behind the message about where it stopped.
      printer.flush();
      complain(err, path, "no well-formed record at offset " + std::to_string(at));
      return kBroken;
    }
    printer.print(r);
    offset = dict_next_offset(d->base, d->size, at);
    if (offset == 0) {
      printer.flush();
      complain(err, path, "empty value at offset " + std::to_string(at) + "; the walk ends there");
      return kBroken;
    }
  }
}

int cmd_find(const std::string& path, const std::string& prefix, bool exact, std::ostream& out,
             std::ostream& err) {
  MappedDict m;
  if (!open_dict(&m, path, err, true)) return kFailed;
  PrintSink sink(out);
  // Letter case is ignored unless --case was given. A prefix that matches nothing is no failure:
  // the output is empty and the exit code is 0.
  dict_enumerate(m.get(), prefix.c_str(), &sink, exact ? prefix_match_case : prefix_match_nocase);
  return kDone;
}

int cmd_add(const std::string& path, const std::string& key, const std::string& value,
            std::ostream& err) {
  const uint32_t kl = static_cast<uint32_t>(key.size());
  const uint32_t vl = static_cast<uint32_t>(value.size());
  // No prefix reaches an empty key, so neither find nor delete could.
  if (key.empty() || value.empty()) {
    complain(err, path, key.empty() ? "an empty key cannot be stored"
                                    : "an empty value cannot be stored");
    return kFailed;
  }
  // Both texts are tested before the file is mapped, so an unusable key or value is refused
  // without touching the dictionary.
  if (!dict_text_storable(key.data(), kl) || !dict_text_storable(value.data(), vl)) {
    complain(err, path, "texts holding a 0x01 or 0xCC byte cannot be stored");
    return kFailed;
  }
  MappedDict m;
  if (!open_dict(&m, path, err, true)) return kFailed;
  // A key that is present already is reported by the exit code alone, with no message, so that a
  // script can tell it from a failure.
  switch (dict_insert(m.get(), key.c_str(), value.c_str()).outcome) {
    case InsertOutcome::inserted: return kDone;
    case InsertOutcome::present: return kNothing;
    case InsertOutcome::failed: break;
  }
  complain(err, path, write_failure(path, "cannot add the record (see check)"));
  return kFailed;
}

int cmd_delete(const std::string& path, const std::string& key, std::ostream& err) {
  MappedDict m;
  if (!open_dict(&m, path, err, true)) return kFailed;
  ExactKeySink sink(key.size());
  // Uses the key as a prefix, because the walk is by prefix, and lets the sink pick the exact
  // match. The case-exact matcher is required: the sink compares lengths only, so a walk that
  // ignores case could choose "Cat" when "cat" was asked for.
  dict_enumerate(m.get(), key.c_str(), &sink, prefix_match_case);
  if (!sink.found) return kNothing;
  // found comes from the walk over this mapping, so nothing may change the dictionary between the
  // walk and this call.
  if (dict_delete(m.get(), sink.found)) return kDone;
  complain(err, path, write_failure(path, "cannot delete the record"));
  return kFailed;
}

int cmd_import_words(const std::string& path, const std::string& text_name, std::istream& in,
                     std::ostream& out, std::ostream& err) {
  std::string text;
  if (!read_input(text_name, in, err, &text)) return kFailed;
  // Stricter by one than the limit in read_input, because the terminating zero is still to be
  // added: 0xFFFFFFFF bytes and the zero would wrap to a 32-bit size of 0. It also covers standard
  // input, which read_input takes without a limit.
  if (text.size() >= kMaxBytes) {
    complain(err, is_stdin(text_name) ? "standard input" : text_name, "too large (4 GiB or more)");
    return kFailed;
  }
  // The library reads a zero-terminated text: a zero byte inside would
  // hide the words after it, though it only separates words like any other.
  std::vector<char> buffer(text.begin(), text.end());
  for (char& c : buffer)
    if (c == '\0') c = ' ';
  buffer.push_back('\0');
  text.clear();

  MappedDict m;
  if (!open_dict(&m, path, err, true)) return kFailed;
  DictFile* d = m.get();
  // The size passed on includes the terminating zero.
  const uint32_t added =
      dict_insert_words(d, buffer.data(), static_cast<uint32_t>(buffer.size()), word_char);
  // Adding no words is a normal result when they are all present already. It counts as a failure
  // only when the dictionary is no longer open afterwards.
  if (added == 0 && !dict_is_open(d)) {
    complain(err, path, write_failure(path, "cannot write"));
    return kFailed;
  }
  // The words went in before the first damaged record; say that the file
  // is damaged rather than let the count pass for all there is.
  const std::string problem = dict_first_problem(d);
  // A warning only: the count is still printed and the exit code stays 0, as the import itself was
  // carried out.
  if (!problem.empty())
    complain(err, path, "not well-formed (" + problem + "); see check, and repair mends it");
  out << added << '\n';
  return kDone;
}

int cmd_check(const std::string& path, std::ostream& out, std::ostream& err) {
  MappedDict m;
  // Opened without the demand for a marker and end mark, so that their absence can be listed as a
  // problem with exit code 2 instead of ending the command here with 1.
  if (!open_dict(&m, path, err, false)) return kFailed;
  const DictFile* d = m.get();
  uint32_t records = 0;
  // The whole mapping: the read-only size stops at the last 0xCC, and a
  // file without an end mark must be seen to its end.
  const std::vector<DictProblem> problems = dict_check_view(d->base, d->capacity, &records);
  for (size_t i = 0; i < problems.size() && i < kMaxProblemLines; ++i)
    out << "offset " << problems[i].offset << ": " << problems[i].what << '\n';
  // With 150 problems, 100 are listed and this line says that 50 more were found.
  if (problems.size() > kMaxProblemLines)
    out << (problems.size() - kMaxProblemLines) << " more problems\n";
  out << records << " records\n";
  return problems.empty() ? kDone : kBroken;
}

// Where a copy of a file goes when its own folder takes no new file: the
// user's data folder.
std::string user_data_folder() {
#ifdef _WIN32
  // A variable that is set but empty is treated like one that is not set.
  const char* local = std::getenv("LOCALAPPDATA");
  if (local && *local) return std::string(local) + "\\Wordlark";
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/wordlark";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/wordlark";
#endif
  // An empty result means that no folder is known; copy_of_original then gives up, and cmd_repair
  // refuses to go on.
  return std::string();
}

// A new file NAME.damaged (or NAME.damaged.2, ...) in `folder` holding
// `bytes`; its path, or empty when none could be made there.
std::string write_copy(const std::string& folder, const std::string& name, const std::string& bytes) {
  // Earlier copies are kept: only a name that is taken leads to the next number, up to
  // ".damaged.99". Any other failure ends the search at once, since another name in the same
  // folder would hardly fare better, and the caller can try a different folder.
  for (int n = 1; n < 100; ++n) {
    std::string path = folder + name + ".damaged";
    if (n > 1) path += "." + std::to_string(n);
    FileStatus why = FileStatus::ok;
    const FileHandle h = file_create(path.c_str(), /*must_be_new=*/true, &why);
    if (h == kNoFile) {
      if (why == FileStatus::exists) continue;
      return std::string();
    }
    // The flush is part of success, because cmd_repair starts to change the original as soon as a
    // path is returned.
    const bool written = file_write(h, bytes.data(), static_cast<uint32_t>(bytes.size())) &&
                         file_flush(h);
    file_close(h);
    if (written) return path;
    // A partial copy is removed, so that it cannot be mistaken for a whole one.
    std::remove(path.c_str());
    return std::string();
  }
  return std::string();
}

std::string copy_of_original(const std::string& path, const DictFile* d) {
  // Takes capacity rather than size, so that bytes after the last 0xCC are in the copy too.
  const std::string bytes(reinterpret_cast<const char*>(d->base), d->capacity);
  const size_t slash = path.find_last_of("/\\");
  // The folder keeps its closing slash: "/tmp/a.dic" gives "/tmp/" and "a.dic", and the first name
  // tried is "/tmp/a.dic.damaged". Without a slash the folder is empty and the copy goes to the
  // current directory.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string copy = write_copy(folder, name, bytes);
  if (!copy.empty()) return copy;
  const std::string data = user_data_folder();
  if (data.empty()) return std::string();
  std::error_code ec;
  // The error code is not looked at, only kept from becoming an exception: if the folder could not
  // be made, write_copy fails in it and returns an empty path.
  std::filesystem::create_directories(data, ec);
#ifdef _WIN32
  return write_copy(data + "\\", name, bytes);
#else
  return write_copy(data + "/", name, bytes);
#endif
}

// The order matters: check, look for the region marker, copy, then mend. A file that is in order
// or has no marker therefore leaves no copy behind, and no mending starts until a copy has been
// written.
int cmd_repair(const std::string& path, std::ostream& out, std::ostream& err) {
  MappedDict m;
  if (!open_dict(&m, path, err, false)) return kFailed;
  DictFile* d = m.get();
  uint32_t records = 0;
  // The same check over the whole capacity as in cmd_check, so the two commands agree on whether a
  // file needs mending.
  const std::vector<DictProblem> problems = dict_check_view(d->base, d->capacity, &records);
  if (problems.empty()) {
    out << records << " records, nothing to mend\n";
    return kNothing;
  }
  if (dict_first_record_offset(d->base, d->capacity) == kNoOffset) {
    complain(err, path, "not a dictionary (no region marker): nothing to mend it from");
    return kFailed;
  }
  // The original first, whatever happens next.
  const std::string copy = copy_of_original(path, d);
  if (copy.empty()) {
    complain(err, path, "cannot write a copy of the original, beside it or in " +
                            (user_data_folder().empty() ? std::string("a data folder")
                                                        : user_data_folder()));
    return kFailed;
  }
  DictRepair report;
  // A negative result means failure. The message names the copy, so the user knows of the extra
  // file even though the repair did not take place.
  if (dict_repair(d, &report) < 0) {
    complain(err, path, write_failure(path, "cannot write the mended records") +
                            "; the original is unchanged, a copy is at " + copy);
    return kFailed;
  }
  out << "kept " << report.kept << " records; left out " << report.dropped
      << " with an empty value or a 0x01 or 0xCC byte in a text, " << report.duplicates
      << " with a key met before, and " << report.skipped_bytes
      << " bytes that were no record; the original is at " << copy << '\n';
  return kDone;
}

}  // namespace

int dict_tool_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<std::string> a;
  // A null argument becomes an empty one, as a string must not be built from a null pointer.
  for (int i = 1; i < argc; ++i) a.emplace_back(argv[i] ? argv[i] : "");
  const size_t n = a.size();
  const std::string cmd = n ? a[0] : "";

  // Stays negative when no branch matches, be it an unknown command or a wrong number of
  // arguments. Both cases print the usage text and exit with 1.
  int r = -1;
  if (cmd == "create" && n == 2) {
    r = cmd_create(a[1], err);
  } else if (cmd == "build" && (n == 2 || n == 3)) {
    r = cmd_build(a[1], n == 3 ? a[2] : "", in, out, err);
  } else if (cmd == "list" && n == 2) {
    r = cmd_list(a[1], out, err);
  } else if (cmd == "find" && (n == 3 || (n == 4 && a[3] == "--case"))) {
    // A fourth argument is accepted only if it is --case, so the count alone tells cmd_find
    // whether to respect case.
    r = cmd_find(a[1], a[2], n == 4, out, err);
  } else if (cmd == "add" && n == 4) {
    r = cmd_add(a[1], a[2], a[3], err);
  } else if (cmd == "delete" && n == 3) {
    r = cmd_delete(a[1], a[2], err);
  } else if (cmd == "import-words" && (n == 2 || n == 3)) {
    r = cmd_import_words(a[1], n == 3 ? a[2] : "", in, out, err);
  } else if (cmd == "check" && n == 2) {
    r = cmd_check(a[1], out, err);
  } else if (cmd == "repair" && n == 2) {
    r = cmd_repair(a[1], out, err);
  }
  if (r < 0) {
    usage(err);
    return kFailed;
  }
  // Pushes out the results before the exit code is returned, once for all commands.
  out.flush();
  return r;
}

}  // namespace wordlark

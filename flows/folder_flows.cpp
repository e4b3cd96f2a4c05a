// The patch set's flows: a set made from two folders, applied to a folder
// in place or into another, and checked against a folder, with every line
// they log. Files are read, patched and written on several threads; the
// lines come in the set's order.
#include "flows/flow_lines.h"
#include "flows/flows.h"
#include "flows/in_order.h"
#include "flows/staged_output.h"
#include "flows/texts.h"

#include "engine/crc32_fold.h"
#include "engine/format.h"
#include "engine/patch_info.h"
#include "engine/patch_set.h"
#include "engine/stream_apply.h"
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/folder.h"
#include "system/shared_extents.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace flow_text;
using patch_set::Entry;

// The journal of a run that updates a folder: the set's manifest checksum and
// the version the run goes to, in the folder's root while the run writes.
const char journal_prefix[] = ".kvt-set";
const char journal_suffix[] = ".ktj";
const uint8 journal_magic[4] = {'K', 'V', 'T', 'J'};

bool is_journal_name(const char *name) {
  size_t n = strlen(name), prefix = sizeof journal_prefix - 1, suffix = sizeof journal_suffix - 1;
  return n == prefix + 6 + suffix && !strncmp(name, journal_prefix, prefix) &&
         !strcmp(name + n - suffix, journal_suffix);
}

// The folder flows work on many files at once, one on each thread of the
// pool: each file is read, scanned and written in chunks of this size, so
// that the memory stays a MiB or so for each thread of the pool whatever the
// sizes of the files. A create of a file over a MiB keeps its scanning
// threads, so that a set whose work is one large file is not made on one
// core; a smaller one is scanned on its pool thread, as starting threads for
// each of many small files costs more than their scans. An apply checksums a
// clone's input on its own thread, as the pool's others apply other files.
constexpr size_t pool_chunk_size = 128 << 10;

// How many threads flush `flushes` files or folders at once. Each waits on
// the disk, not the processor, and the file system writes the flushes that
// wait together in one go, so that many at once take a fraction of the
// time of a few.
unsigned flush_threads(size_t flushes) {
  return unsigned(std::min<size_t>(flushes, 128));
}

std::string number(uint64 value) {
  return std::to_string(value);
}

// A path inside a folder; the set's paths use '/', which every system takes.
std::string inside(const std::string &folder, const std::string &path) {
  if (path.empty()) return folder;
  if (folder.empty()) return path;
  char last = folder.back();
  return last == '/' || last == '\\' ? folder + path : folder + "/" + path;
}

// A folder as the start of the paths in it, its separator at its end.
std::string folder_path(const std::string &folder) {
  if (folder.empty()) return folder;
  char last = folder.back();
  return last == '/' || last == '\\' ? folder : folder + "/";
}

// The folder part of a set path, "" for one at the root.
std::string parent_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Progress over many files, added to from any thread and told to the sink on
// the flow's thread.
struct Progress {
  std::atomic<uint64> done{0};
  uint64 total = 0;
  void tell(FlowSink &sink) const { sink.progress(done.load(), total); }
};

// A file's share of a whole run's progress: the engine tells how far it is
// through one file, in its own units, and the file weighs `weight` bytes.
ProgressFunction share_of(Progress &progress, uint64 weight) {
  auto told = std::make_shared<uint64>(0);
  return [&progress, weight, told](uint64 done, uint64 total) {
    uint64 now = total ? uint64(double(done) / double(total) * double(weight)) : weight;
    if (now > *told) {
      progress.done += now - *told;
      *told = now;
    }
  };
}

// The set's bytes through the reader.
class FileSource final : public patch_set::ByteSource {
public:
  explicit FileSource(InputFile &file) : file_(file) {}
  uint64 size() const override { return file_.size(); }
  bool read_at(uint64 offset, uint8 *data, size_t n) override {
    return file_.read_at(offset, data, n);
  }

private:
  InputFile &file_;
};

// The set written in order; every patch's size is known before its bytes.
class FileSink final : public patch_set::ByteSink {
public:
  explicit FileSink(OutputFile &file) : file_(file) {}
  bool write(const uint8 *data, size_t n) override { return file_.write(data, n); }
  bool write_at(uint64, const uint8 *, size_t) override { return false; }

private:
  OutputFile &file_;
};

// Reads the whole file into its CRC-32; false when it cannot be read to the
// size it had when opened.
bool file_checksum(InputFile &file, uint32 *crc, Progress &progress) {
  // A file of one chunk or less is read on this thread: for the many small
  // files of a folder, a reading thread of each one's own costs more than
  // the reads.
  if (file.size() <= ChunkReader::default_chunk_size) {
    uint8 buffer[64 * 1024];
    uint32 reg = 0xFFFFFFFF;
    for (uint64 at = 0; at < file.size();) {
      size_t n = size_t(std::min<uint64>(sizeof buffer, file.size() - at));
      if (!file.read_at(at, buffer, n)) return false;
      reg = crc32_fold(reg, buffer, n);
      at += n;
      progress.done += n;
    }
    *crc = ~reg;
    return true;
  }
  ChunkReader reader(file, pool_chunk_size);
  if (!reader.start()) return false;
  uint32 reg = 0xFFFFFFFF;
  uint64 read = 0;
  uint8 *data;
  size_t size;
  while (reader.next(data, size)) {
    reg = crc32_fold(reg, data, size);
    read += size;
    progress.done += size;
  }
  if (reader.failed() || read != file.size()) return false;
  *crc = ~reg;
  return true;
}

// Compares two files of one size byte for byte, taking the checksum of the
// first; *same says whether they are equal. False when either cannot be read.
bool compare_files(InputFile &a, InputFile &b, bool *same, uint32 *crc, Progress &progress) {
  ChunkReader read_a(a, pool_chunk_size), read_b(b, pool_chunk_size);
  if (!read_a.start() || !read_b.start()) return false;
  uint32 reg = 0xFFFFFFFF;
  *same = true;
  uint64 read = 0;
  uint8 *data_a, *data_b;
  size_t size_a, size_b;
  for (;;) {
    bool more_a = read_a.next(data_a, size_a), more_b = read_b.next(data_b, size_b);
    if (more_a != more_b || (more_a && size_a != size_b)) return false;
    if (!more_a) break;
    reg = crc32_fold(reg, data_a, size_a);
    if (*same && memcmp(data_a, data_b, size_a) != 0) *same = false;
    read += size_a;
    progress.done += size_a;
  }
  if (read_a.failed() || read_b.failed() || read != a.size()) return false;
  *crc = ~reg;
  return true;
}

// ---------------------------------------------------------------- create

// One path of either folder, as the walk found it on each side.
struct Found {
  std::string path;
  PathInfo a, b;
};

// Walks a folder into `found` (side b or a), every path relative with '/';
// links and special files go to `skipped` with the path on the disk.
bool walk(const std::string &root, bool side_b, std::vector<Found> &found,
          std::vector<std::string> &skipped, std::string *unlisted) {
  std::vector<std::string> folders{std::string()};
  while (!folders.empty()) {
    std::string folder = folders.back();
    folders.pop_back();
    std::vector<FolderEntry> entries;
    std::string where = inside(root, folder);
    if (!list_folder(where.c_str(), entries)) {
      *unlisted = where;
      return false;
    }
    for (FolderEntry &entry : entries) {
      std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
      if (entry.info.kind == PathKind::link || entry.info.kind == PathKind::other) {
        skipped.push_back(inside(root, path) +
                          (entry.info.kind == PathKind::link ? "\x01" : "\x02"));
        continue;
      }
      // Staged files of a run in this folder are no part of it.
      if (entry.info.kind == PathKind::file &&
          (StagedOutput::is_temporary_name(entry.name.c_str()) ||
           is_journal_name(entry.name.c_str())))
        continue;
      if (entry.info.kind == PathKind::folder) folders.push_back(path);
      Found item;
      item.path = path;
      (side_b ? item.b : item.a) = entry.info;
      found.push_back(std::move(item));
    }
  }
  return true;
}

// Both walks as one list in ascending byte order of the paths, a path on
// both sides once.
std::vector<Found> merge(std::vector<Found> a, std::vector<Found> b) {
  auto by_path = [](const Found &x, const Found &y) { return x.path < y.path; };
  std::sort(a.begin(), a.end(), by_path);
  std::sort(b.begin(), b.end(), by_path);
  std::vector<Found> all;
  all.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].path < b[j].path)) {
      all.push_back(std::move(a[i++]));
    } else if (i == a.size() || b[j].path < a[i].path) {
      all.push_back(std::move(b[j++]));
    } else {
      a[i].b = b[j++].b;
      all.push_back(std::move(a[i++]));
    }
  }
  return all;
}

// What a worker made of one path: the entry, and the patch in a file of
// its own when the entry carries one.
struct Made {
  Entry entry;
  orva::string patch_path;
  FileLock lock;
  bool skipped[2] = {false, false};        // a side's special file, passed over
  bool failed = false, unreadable = false; // an input, not the patch, is at fault
  const char *cause = nullptr;             // the line that says why, when failed
};

// The entry's line, or null for one that does not change.
const char *change_line(const Entry &entry, bool to_b) {
  bool has_from = entry.has(!to_b), has_to = entry.has(to_b);
  bool folder_from = entry.is_folder(!to_b), folder_to = entry.is_folder(to_b);
  if (has_to && folder_to) {
    if (has_from && folder_from) return nullptr;
    return added_folder;
  }
  if (has_to) {
    if (!has_from || folder_from) return added_file;
    if (entry.unchanged_file()) return nullptr;
    return changed_file;
  }
  return folder_from ? removed_folder : removed_file;
}

class SetCreate {
public:
  SetCreate(FlowSink &sink, const char *set_path, const char *a_root, const char *b_root)
      : sink_(sink), set_path_(set_path), a_root_(a_root), b_root_(b_root) {}

  FlowOutcome run();

private:
  void make(size_t index);
  bool take(size_t index);

  FlowSink &sink_;
  std::string set_path_, a_root_, b_root_, scratch_folder_;
  std::vector<Found> found_;
  std::vector<Made> made_;
  Progress progress_;
  OutputFile out_;
  std::unique_ptr<FileSink> set_sink_;
  std::unique_ptr<patch_set::Writer> writer_;
  uint64 changed_ = 0, added_ = 0, removed_ = 0, unchanged_ = 0;
  bool failed_ = false;
};

void SetCreate::make(size_t index) {
  Made &made = made_[index];
  const Found &found = found_[index];
  Entry &entry = made.entry;
  entry.path = found.path;
  const PathInfo *sides[2] = {&found.a, &found.b};
  for (int side = 0; side < 2; ++side) {
    const PathInfo &info = *sides[side];
    if (info.kind == PathKind::missing) continue;
    entry.flags |= side ? patch_set::on_b : patch_set::on_a;
    if (info.kind == PathKind::folder)
      entry.flags |= side ? patch_set::folder_b : patch_set::folder_a;
    if (info.kind == PathKind::file && info.executable)
      entry.flags |= side ? patch_set::executable_b : patch_set::executable_a;
  }
  // A name the listing took for a file that is none when opened (a pipe
  // under a system that lists it so) is passed over as special files are.
  std::string paths[2] = {inside(a_root_, found.path), inside(b_root_, found.path)};
  InputFile files[2];
  InputFile &a = files[0], &b = files[1];
  for (int side = 0; side < 2; ++side) {
    if (!entry.is_file(side)) continue;
    if (files[side].open(paths[side].c_str())) continue;
    if (files[side].last_fault() == filemap::fault::not_regular) {
      made.skipped[side] = true;
      entry.flags &= uint8(~(side ? patch_set::on_b | patch_set::executable_b
                                  : patch_set::on_a | patch_set::executable_a));
      continue;
    }
    made.failed = made.unreadable = true;
    made.cause = open_fault_text(files[side].last_fault());
    return;
  }
  if (!entry.has_file()) return;
  // A side without the file counts as an empty file: an empty part of the other.
  for (int side = 0; side < 2; ++side) {
    if (entry.is_file(side)) continue;
    if (!files[side].open_part(paths[1 - side].c_str(), 0, 0)) {
      made.failed = made.unreadable = true;
      made.cause = open_fault_text(files[side].last_fault());
      return;
    }
  }
  entry.size_a = a.size();
  entry.size_b = b.size();
  uint64 weight = std::max(a.size(), b.size());
  if (entry.is_file(false) && entry.is_file(true) && a.size() == b.size()) {
    bool same = false;
    uint32 crc = 0;
    Progress ignored;
    if (!compare_files(a, b, &same, &crc, ignored)) {
      made.failed = made.unreadable = true;
      made.cause = input_changed;
      return;
    }
    if (same) {
      entry.crc_a = entry.crc_b = crc;
      progress_.done += weight;
      return;
    }
  }
  write_fault fault = write_fault::none;
  if (!StagedOutput::make_temporary(scratch_folder_, made.patch_path, made.lock, &fault)) {
    made.failed = true;
    made.cause = write_fault_text(fault);
    return;
  }
  PatchEngine engine;
  engine.stream_chunk_size = pool_chunk_size;
  if (std::max(a.size(), b.size()) <= 8 * pool_chunk_size) engine.stream_threads = 0;
  Outcome created = engine.create(made.patch_path, a, b, share_of(progress_, weight));
  InputFile patch;
  uint8 trailer[patch_format::trailer_size];
  if (created.result != PatchResult::ok || !patch.open(made.patch_path) ||
      patch.size() < patch_format::minimum_size ||
      !patch.read_at(patch.size() - sizeof trailer, trailer, sizeof trailer)) {
    made.failed = true;
    made.unreadable = created.trouble.kind == FileTrouble::Kind::input_unreadable;
    made.cause = made.unreadable ? input_changed : write_fault_text(created.trouble.cause);
    return;
  }
  patch_format::Trailer stored = patch_format::read_trailer(trailer);
  entry.crc_a = stored.crc_a;
  entry.crc_b = stored.crc_b;
  entry.patch_size = patch.size();
}

// Writes one entry into the set, with its patch, and logs its line.
bool SetCreate::take(size_t index) {
  Made &made = made_[index];
  const Entry &entry = made.entry;
  for (int side = 0; side < 2; ++side)
    if (made.skipped[side])
      log_filled(sink_, skipped_special, {inside(side ? b_root_ : a_root_, entry.path)});
  // Passed over on every side it was on: no entry at all.
  if (entry.flags == 0 && !made.failed) {
    made = Made();
    return true;
  }
  bool ok = !made.failed && !interrupt_requested();
  if (made.failed) {
    if (made.unreadable) {
      log_filled(sink_, reading_file, {entry.path});
      sink_.log_line(cannot_read);
    } else {
      sink_.log_line("Failed! Patch file could not be opened for writing.");
    }
    sink_.log_line(made.cause);
  }
  if (ok && !writer_->add(entry)) ok = false;
  if (ok && entry.patch_size) {
    InputFile patch;
    ok = patch.open(made.patch_path);
    std::vector<uint8> buffer(1 << 20);
    for (uint64 at = 0; ok && at < entry.patch_size;) {
      size_t n = size_t(std::min<uint64>(buffer.size(), entry.patch_size - at));
      ok = patch.read_at(at, buffer.data(), n) && writer_->patch_bytes(buffer.data(), n);
      at += n;
    }
  }
  if (made.patch_path.data[0]) {
    unlock_file(made.lock);
    remove_file(made.patch_path);
  }
  if (!ok) {
    if (!made.failed && !interrupt_requested()) {
      sink_.log_line("Failed! Patch file could not be opened for writing.");
      sink_.log_line(write_fault_text(out_.last_fault()));
    }
    failed_ = true;
    return false;
  }
  if (const char *line = change_line(entry, true)) log_filled(sink_, line, {entry.path});
  if (entry.has_file()) {
    if (!entry.is_file(false))
      ++added_;
    else if (!entry.is_file(true))
      ++removed_;
    else if (entry.unchanged_file())
      ++unchanged_;
    else
      ++changed_;
  }
  made = Made();
  return true;
}

FlowOutcome SetCreate::run() {
  sink_.begin("KVT : Create patch");
  log_filled(sink_, creating_set, {set_path_, a_root_, b_root_});
  std::vector<Found> a, b;
  std::vector<std::string> skipped;
  std::string unlisted;
  if (!walk(a_root_, false, a, skipped, &unlisted) || !walk(b_root_, true, b, skipped, &unlisted)) {
    log_filled(sink_, cannot_list, {unlisted});
    return FlowOutcome::failure;
  }
  std::sort(skipped.begin(), skipped.end());
  for (const std::string &name : skipped)
    log_filled(sink_, name.back() == '\x01' ? skipped_link : skipped_special,
               {name.substr(0, name.size() - 1)});
  found_ = merge(std::move(a), std::move(b));
  for (const Found &found : found_) {
    patch_set::NameFault fault = patch_set::check_path(found.path, false);
    if (fault != patch_set::NameFault::none) {
      log_filled(sink_, unstorable_name, {shown_path(found.path), name_fault_text(fault)});
      return FlowOutcome::failure;
    }
  }
  uint64 larger = 0;
  for (const Found &found : found_) {
    larger += std::max(found.a.kind == PathKind::file ? found.a.size : 0,
                       found.b.kind == PathKind::file ? found.b.size : 0);
  }
  progress_.total = larger;
  log_estimate(sink_, "Patch creation", larger);

  InterruptsHeld held;
  StagedOutput staged;
  if (!staged.reserve(set_path_.c_str()) || !out_.open(staged.path())) {
    sink_.log_line("Failed! Patch file could not be opened for writing.");
    sink_.log_line(
        write_fault_text(staged.fault() != write_fault::none ? staged.fault() : out_.last_fault()));
    return FlowOutcome::failure;
  }
  scratch_folder_ = folder_of(staged.path());
  set_sink_.reset(new FileSink(out_));
  writer_.reset(new patch_set::Writer(*set_sink_));
  made_.resize(found_.size());
  unsigned threads = worker_threads();
  bool begun = writer_->begin();
  if (begun)
    run_in_order(
        found_.size(), threads, 2 * threads, [this](size_t i) { make(i); },
        [this](size_t i) { return take(i); }, [this] { progress_.tell(sink_); });
  // Patches made ahead of a failure are removed with the set.
  for (Made &made : made_) {
    if (made.patch_path.data[0]) {
      unlock_file(made.lock);
      remove_file(made.patch_path);
    }
  }
  if (interrupt_requested()) return FlowOutcome::failure;
  if (!begun || failed_) {
    if (!begun) {
      sink_.log_line("Failed! Patch file could not be opened for writing.");
      sink_.log_line(write_fault_text(out_.last_fault()));
    }
    return FlowOutcome::failure;
  }
  bool written = writer_->finish() && out_.close();
  uint64 set_size_bytes = 0;
  if (written) {
    InputFile made_set;
    if (made_set.open(staged.path())) set_size_bytes = made_set.size();
  }
  if (!written || !staged.commit()) {
    sink_.log_line("Failed! Patch file could not be opened for writing.");
    sink_.log_line(write_fault_text(written ? staged.fault() : out_.last_fault()));
    return FlowOutcome::failure;
  }
  sink_.log_line(set_created);
  log_filled(sink_, set_counts,
             {number(changed_), number(added_), number(removed_), number(unchanged_)});
  log_filled(sink_, set_size, {size_text(set_size_bytes).data});
  return FlowOutcome::success;
}

} // namespace

namespace {

// ---------------------------------------------------------------- apply and check

// The manifest checksum of a set, its last four bytes; false when the file
// is too short to be one.
bool read_manifest_checksum(InputFile &set, uint32 *checksum) {
  uint8 last[4];
  if (set.size() < 4 || !set.read_at(set.size() - 4, last, 4)) return false;
  *checksum = patch_format::le32(last);
  return true;
}

// The journal's bytes: its magic, the manifest checksum and 'A' or 'B'.
bool read_journal(const char *path, uint32 manifest, bool *to_b) {
  InputFile file;
  uint8 bytes[9];
  if (!file.open(path) || file.size() != 9 || !file.read_at(0, bytes, 9)) return false;
  if (memcmp(bytes, journal_magic, 4) != 0 || patch_format::le32(bytes + 4) != manifest ||
      (bytes[8] != 'A' && bytes[8] != 'B'))
    return false;
  *to_b = bytes[8] == 'B';
  return true;
}

// True when the folder holds a journal of a run of this set.
bool holds_journal_of(const char *set_path, const char *folder) {
  InputFile set;
  uint32 manifest;
  if (!set.open(set_path) || !read_manifest_checksum(set, &manifest)) return false;
  std::vector<FolderEntry> entries;
  list_folder(folder, entries);
  bool to_b;
  for (const FolderEntry &entry : entries)
    if (is_journal_name(entry.name.c_str()) &&
        read_journal(inside(folder, entry.name).c_str(), manifest, &to_b))
      return true;
  return false;
}

// A path's state in one folder, in one byte: what is there, whether it is a
// file of either side's size, and what its checksum made of it.
struct Look {
  uint8 kind_ : 3;              // a PathKind
  uint8 size_a : 1, size_b : 1; // a file of the entry's size on that side
  uint8 unreadable : 1, at_a : 1, at_b : 1;

  Look() : kind_(0), size_a(0), size_b(0), unreadable(0), at_a(0), at_b(0) {}
  PathKind kind() const { return PathKind(kind_); }
  void take(const Entry &entry, const PathInfo &info) {
    kind_ = uint8(info.kind) & 7;
    size_a = info.kind == PathKind::file && entry.is_file(false) && info.size == entry.size_a;
    size_b = info.kind == PathKind::file && entry.is_file(true) && info.size == entry.size_b;
  }
  // Its checksum tells the side only when its size is one of the files'.
  bool needs_checksum() const { return size_a || size_b; }
  uint64 size(const Entry &entry) const { return size_a ? entry.size_a : entry.size_b; }
  // Whether what is there is the entry on each side, a file by its checksum.
  void judge(const Entry &entry, uint32 crc) {
    at_a = !unreadable && holds(entry, false, crc);
    at_b = !unreadable && holds(entry, true, crc);
  }
  bool holds(const Entry &entry, bool side_b, uint32 crc) const {
    switch (kind()) {
    case PathKind::missing: return !entry.has(side_b);
    case PathKind::folder: return entry.is_folder(side_b);
    case PathKind::file:
      return (side_b ? size_b : size_a) && crc == (side_b ? entry.crc_b : entry.crc_a);
    default: return false;
    }
  }
  bool neither() const { return !at_a && !at_b; }
  bool at(bool side_b) const { return side_b ? at_b : at_a; }
};

// What an entry's staged file came to: the six letters of its temporary
// name, beside its place or (deferred) in the target's root.
struct Stage {
  char letters[6];
  uint8 staged : 1;   // its temporary file exists
  uint8 deferred : 1; // its folder is made only once a file in its way is removed
  uint8 failed : 1;
  uint8 warned : 1; // written though its input matched neither version (bypass)
  Stage() : letters(), staged(0), deferred(0), failed(0), warned(0) {}
};

// An entry as the apply holds it, a few dozen bytes: its path in the run's
// arena of paths, its fixed fields packed, its state in each folder and its
// staged file. A set of many entries is held in bounded memory.
struct Item {
  uint64 path_at = 0;
  uint64 size_a = 0, size_b = 0, patch_offset = 0, patch_size = 0;
  uint32 crc_a = 0, crc_b = 0;
  uint16_t path_size = 0; // a path has at most patch_set::longest_path bytes
  uint8 flags = 0;
  Look source, target; // target is source's in place
  Stage stage;
};
static_assert(sizeof(Item) <= 64, "an entry held takes at most 64 bytes beside its path");

// "1 entry matches neither", "3 entries match neither".
std::string neither_count(uint64 count) {
  return count == 1 ? std::string(one_matches_neither)
                    : filled(some_match_neither, {number(count)});
}

// Why an entry matches neither version, for its line.
const char *neither_reason(const Entry &entry, const Look &look) {
  switch (look.kind()) {
  case PathKind::missing: return neither_missing;
  case PathKind::folder: return neither_folder_there;
  default:
    if (!entry.is_file(false) && !entry.is_file(true)) return neither_file_there;
    return look.needs_checksum() ? neither_checksum : neither_size;
  }
}

class SetApply {
public:
  // A null target: the folder itself. check: tells what the folder is and writes nothing.
  SetApply(FlowSink &sink, const char *set_path, const char *folder, const char *target,
           bool bypass, bool check)
      : sink_(sink), set_path_(set_path), source_(folder), target_(target ? target : folder),
        in_place_(!target || !strcmp(target, folder)), bypass_(bypass), check_(check) {}
  ~SetApply();

  FlowOutcome run();

private:
  bool read_set();
  // Reads every patch the set carries for its own checksum, and its sizes and
  // checksums against its entry's, on several threads: a damaged patch is
  // refused before anything is written.
  bool check_patches();
  // Looks at every path in one folder, reading on several threads the files
  // whose size is one of their entry's; false when it found a link on the way.
  bool look_at(const std::string &root, bool target);
  bool find_journal(bool *another_run);
  bool write_journal();
  void remove_journal();
  void stage(size_t index);
  bool stage_done(size_t index);
  bool make_output(size_t index, const orva::string &temporary, const char **cause);
  // The entry as the set has it, its path out of the arena.
  Entry entry_of(const Item &item) const;
  std::string path_of(const Item &item) const {
    return paths_.substr(item.path_at, item.path_size);
  }
  // The folder an entry's staged file is in, and the file's path.
  std::string stage_folder(const Item &item) const;
  orva::string temporary_of(const Item &item) const;
  // Marks an entry's staged file failed; the cause of the first in the set's
  // order is the one the run logs, as it stops there.
  void stage_failed(size_t index, const char *cause);
  // Flushes every staged file to the disk, on many threads at once; false,
  // having logged the first that failed, when any did.
  bool flush_staged();
  bool move_staged(bool deferred);
  void discard_staged();
  void log_failure_with(const char *line, const std::string &path, const char *cause);

  FlowSink &sink_;
  std::string set_path_, source_, target_;
  bool in_place_, bypass_, check_;
  InputFile set_;
  uint32 manifest_ = 0;
  std::vector<Item> items_;
  std::string paths_; // every entry's path, one after another
  std::mutex failure_mutex_;
  size_t first_failure_ = SIZE_MAX;
  const char *failure_cause_ = nullptr;
  Progress progress_;
  bool to_b_ = true;
  bool warned_ = false, failed_ = false;
  std::vector<std::string> made_folders_;
  std::map<std::string, bool> touched_folders_;
  // The journal this run keeps: one it made, or a stale one of this set it took over.
  orva::string journal_path_;
  FileLock journal_lock_;
  bool journal_found_ = false, journal_to_b_ = true, journal_ours_ = false;
};

SetApply::~SetApply() {
  unlock_file(journal_lock_);
}

bool SetApply::read_set() {
  log_filled(sink_, reading_set, {set_path_});
  if (!set_.open(set_path_.c_str())) {
    sink_.log_line(cannot_read);
    sink_.log_line(open_fault_text(set_.last_fault()));
    return false;
  }
  FileSource source(set_);
  const bool windows_rules = system_keeps_windows_names();
  const bool fold_case = folder_folds_case(target_.c_str());
  Entry entry;
  // The entries and their paths' bytes are counted first, so that their
  // lists are made once at their sizes: grown as they are filled, they
  // would be held twice while they move.
  {
    patch_set::Reader counting(source, windows_rules, fold_case);
    size_t count = 0, path_bytes = 0;
    if (counting.open())
      for (; counting.next(entry); ++count) path_bytes += entry.path.size();
    items_.reserve(count);
    paths_.reserve(path_bytes);
  }
  patch_set::Reader reader(source, windows_rules, fold_case);
  bool opened = reader.open();
  while (opened && reader.next(entry)) {
    items_.emplace_back();
    Item &item = items_.back();
    item.path_at = paths_.size();
    item.path_size = uint16_t(entry.path.size());
    paths_ += entry.path;
    item.flags = entry.flags;
    item.size_a = entry.size_a;
    item.size_b = entry.size_b;
    item.crc_a = entry.crc_a;
    item.crc_b = entry.crc_b;
    item.patch_offset = entry.patch_offset;
    item.patch_size = entry.patch_size;
  }
  if (reader.fault() != patch_set::SetFault::none) {
    sink_.log_line(set_invalid);
    std::string why = set_fault_text(reader.fault());
    if (reader.fault() == patch_set::SetFault::bad_name)
      why += std::string(": ") + name_fault_text(reader.name_fault());
    if (!reader.fault_path().empty())
      log_filled(sink_, set_fault_at, {shown_path(reader.fault_path()), why});
    else
      log_filled(sink_, set_fault, {why});
    items_.clear();
    paths_.clear();
    return false;
  }
  if (!read_manifest_checksum(set_, &manifest_)) {
    sink_.log_line(cannot_read);
    return false;
  }
  return check_patches();
}

// The patch's own checksum, of every byte before its last four, and the
// sizes and checksums it records, which must be its entry's.
bool patch_holds(const char *set_path, const Entry &entry) {
  InputFile patch;
  if (entry.patch_size < patch_format::minimum_size ||
      !patch.open_part(set_path, entry.patch_offset, entry.patch_size))
    return false;
  ChunkReader reader(patch, pool_chunk_size);
  if (!reader.start()) return false;
  uint32 reg = 0xFFFFFFFF;
  uint64 read = 0, before_checksum = entry.patch_size - 4;
  uint8 head[2 * patch_format::longest_varint + 4], tail[patch_format::trailer_size];
  size_t head_size = 0;
  uint8 *data;
  size_t size;
  while (reader.next(data, size)) {
    for (size_t i = 0; i < size && head_size < sizeof head; ++i) head[head_size++] = data[i];
    uint64 folded = read >= before_checksum ? 0 : std::min<uint64>(size, before_checksum - read);
    reg = crc32_fold(reg, data, size_t(folded));
    // The trailer's twelve bytes, wherever the chunks end.
    for (size_t i = 0; i < size; ++i) {
      uint64 at = read + i;
      if (at >= entry.patch_size - sizeof tail)
        tail[at - (entry.patch_size - sizeof tail)] = data[i];
    }
    read += size;
  }
  if (reader.failed() || read != entry.patch_size) return false;
  patch_format::Header header;
  size_t next = 0, end = size_t(std::min<uint64>(head_size, entry.patch_size - sizeof tail));
  if (patch_format::read_header(
          entry.patch_size, [&]() -> int { return next < end ? head[next++] : -1; }, header) !=
      PatchResult::ok)
    return false;
  patch_format::Trailer trailer = patch_format::read_trailer(tail);
  return ~reg == trailer.crc_patch && header.size_a == entry.size_a &&
         header.size_b == entry.size_b && trailer.crc_a == entry.crc_a &&
         trailer.crc_b == entry.crc_b;
}

bool SetApply::check_patches() {
  std::vector<char> held(items_.size(), 1);
  run_in_order(
      items_.size(), worker_threads(), 64,
      [&](size_t i) {
        if (items_[i].patch_size) held[i] = patch_holds(set_path_.c_str(), entry_of(items_[i]));
      },
      [](size_t) { return true; }, [] {});
  for (size_t i = 0; i < items_.size(); ++i) {
    if (held[i]) continue;
    sink_.log_line(set_invalid);
    log_filled(sink_, patch_damaged_at, {path_of(items_[i])});
    return false;
  }
  return true;
}

bool SetApply::look_at(const std::string &root, bool target) {
  bool linked = false;
  uint64 to_read = 0;
  for (Item &item : items_) {
    Look &look = target ? item.target : item.source;
    Entry entry = entry_of(item);
    look.take(entry, path_info(inside(root, entry.path).c_str()));
    if (look.kind() == PathKind::link || look.kind() == PathKind::other) {
      if (!linked) log_filled(sink_, folder_unsafe, {root});
      log_filled(sink_, look.kind() == PathKind::link ? folder_is_link : folder_is_special,
                 {inside(root, entry.path)});
      linked = true;
    }
    if (look.needs_checksum()) to_read += look.size(entry);
  }
  if (linked) return false;
  progress_.done = 0;
  progress_.total = to_read;
  run_in_order(
      items_.size(), worker_threads(), 64,
      [&](size_t i) {
        Item &item = items_[i];
        Look &look = target ? item.target : item.source;
        Entry entry = entry_of(item);
        uint32 crc = 0;
        if (look.needs_checksum()) {
          InputFile file;
          look.unreadable = !file.open(inside(root, entry.path).c_str()) ||
                            file.size() != look.size(entry) ||
                            !file_checksum(file, &crc, progress_);
        }
        look.judge(entry, crc);
      },
      [&](size_t) { return !interrupt_requested(); }, [&] { progress_.tell(sink_); });
  progress_.tell(sink_);
  return true;
}

// A journal of a run still going is held: the folder is another run's now.
bool SetApply::find_journal(bool *another_run) {
  *another_run = false;
  std::vector<FolderEntry> entries;
  if (!list_folder(target_.c_str(), entries)) return true;
  for (const FolderEntry &found : entries) {
    if (found.info.kind != PathKind::file || !is_journal_name(found.name.c_str())) continue;
    std::string path = inside(target_, found.name);
    FileLock lock;
    write_fault fault;
    if (!lock_file(path.c_str(), lock, &fault)) {
      if (fault == write_fault::in_use) *another_run = true;
      continue;
    }
    bool to_b = true;
    if (journal_found_ || !read_journal(path.c_str(), manifest_, &to_b)) {
      // One of another set is that set's; one cut short while it was
      // written, before any change, is nobody's.
      InputFile file;
      uint8 magic[4];
      bool journal = file.open(path.c_str()) && file.size() == 9 && file.read_at(0, magic, 4) &&
                     !memcmp(magic, journal_magic, 4);
      file.close();
      unlock_file(lock);
      if (!journal && !check_) remove_file(path.c_str());
      continue;
    }
    journal_found_ = true;
    journal_to_b_ = to_b;
    journal_path_ = path.c_str();
    journal_lock_ = lock;
  }
  return true;
}

bool SetApply::write_journal() {
  if (journal_found_) return true;
  write_fault fault = write_fault::none;
  if (!StagedOutput::make_temporary(folder_path(target_), journal_path_, journal_lock_, &fault,
                                    journal_prefix, journal_suffix)) {
    log_failure_with(folder_unwritten, target_, write_fault_text(fault));
    return false;
  }
  journal_ours_ = true;
  uint8 bytes[9];
  memcpy(bytes, journal_magic, 4);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8(manifest_ >> (8 * i));
  bytes[8] = to_b_ ? 'B' : 'A';
  OutputFile out;
  bool written = out.open(journal_path_) && out.write(bytes, sizeof bytes) && out.close() &&
                 flush_to_disk(journal_path_, &fault);
  if (!written) {
    log_failure_with(folder_unwritten, target_,
                     write_fault_text(out.failed() ? out.last_fault() : fault));
    remove_journal();
    return false;
  }
  flush_folder(target_.c_str());
  return true;
}

void SetApply::remove_journal() {
  if (!journal_path_.data[0]) return;
  unlock_file(journal_lock_);
  remove_file(journal_path_);
  flush_folder(target_.c_str());
  journal_path_ = "";
}

void SetApply::log_failure_with(const char *line, const std::string &path, const char *cause) {
  log_filled(sink_, line, {path});
  if (cause) sink_.log_line(cause);
}

// The output of one entry, written whole into its staged file: the source's
// own file when it is at the version the run goes to already, otherwise the
// entry's patch applied to it.
bool SetApply::make_output(size_t index, const orva::string &temporary, const char **cause) {
  Item &item = items_[index];
  const Entry entry = entry_of(item);
  std::string source_path = inside(source_, entry.path);
  uint64 weight = entry.is_file(to_b_) ? (to_b_ ? entry.size_b : entry.size_a) : 0;
  InputFile input;
  if (item.source.at(to_b_)) {
    // A copy: a clone where the file system shares extents, otherwise written.
    if (!input.open(source_path.c_str())) {
      *cause = open_fault_text(input.last_fault());
      return false;
    }
    CloneOutput clone;
    Sharing shared = clone.open(temporary, input.native_handle(), true);
    if (shared != Sharing::none) {
      progress_.done += weight;
      if (clone.close()) return true;
      *cause = write_fault_text(clone.last_fault());
      return false;
    }
    OutputFile out;
    ChunkReader reader(input, pool_chunk_size);
    if (!out.open(temporary) || !reader.start()) {
      *cause = write_fault_text(out.last_fault());
      return false;
    }
    uint8 *data;
    size_t size;
    while (reader.next(data, size) && !interrupt_requested()) {
      out.write(data, size);
      progress_.done += size;
    }
    if (reader.failed()) {
      *cause = input_changed;
      return false;
    }
    if (!out.close() || interrupt_requested()) {
      *cause = write_fault_text(out.last_fault());
      return false;
    }
    return true;
  }
  InputFile patch;
  bool opened = patch.open_part(set_path_.c_str(), entry.patch_offset, entry.patch_size) &&
                (item.source.kind() == PathKind::file ? input.open(source_path.c_str())
                                                      : input.open_part(set_path_.c_str(), 0, 0));
  if (!opened) {
    *cause = open_fault_text(patch.last_fault() != filemap::fault::none ? patch.last_fault()
                                                                        : input.last_fault());
    return false;
  }
  StreamApply stream;
  stream.chunk_size = pool_chunk_size;
  stream.checksum_threads = 0;
  PatchResult begun = stream.begin(patch, input);
  if (begun != PatchResult::ok) {
    *cause = apply_verdict(begun, false).line;
    return false;
  }
  ProgressFunction progress = share_of(progress_, weight);
  ApplyOutcome applied;
  bool written = false;
  write_fault fault = write_fault::none;
  if (!input.is_part()) {
    CloneOutput clone;
    if (clone.open(temporary, input.native_handle(), false) == Sharing::cloned) {
      applied = stream.run(clone, progress);
      written = clone.close() && applied.trouble.kind != FileTrouble::Kind::output_unwritten;
    }
  }
  if (!written && applied.trouble.kind != FileTrouble::Kind::patch_unreadable &&
      applied.trouble.kind != FileTrouble::Kind::input_unreadable) {
    OutputFile out;
    written = out.open(temporary);
    if (written) {
      applied =
          stream.run([&out](const uint8 *data,
                            size_t n) { return !interrupt_requested() && out.write(data, n); },
                     progress);
      written = out.close() && !interrupt_requested();
    }
    fault = out.last_fault();
  }
  if (applied.trouble.kind == FileTrouble::Kind::patch_unreadable ||
      applied.trouble.kind == FileTrouble::Kind::input_unreadable) {
    *cause = input_changed;
    return false;
  }
  if (!written) {
    *cause = write_fault_text(fault);
    return false;
  }
  // The input was checked against its entry before: a checksum that
  // disagrees now is the set's fault, or the file changed meanwhile.
  bool bypassed = bypass_ && item.source.neither();
  Verdict verdict = apply_verdict(applied.result, bypassed);
  if (!applied.patch_checksum_held && applied.result != PatchResult::ok)
    verdict = apply_verdict(PatchResult::patch_crc32_invalid, false);
  if (verdict.outcome == FlowOutcome::failure) {
    *cause = verdict.line;
    return false;
  }
  item.stage.warned = verdict.outcome == FlowOutcome::warning;
  return true;
}

Entry SetApply::entry_of(const Item &item) const {
  Entry entry;
  entry.path = path_of(item);
  entry.flags = item.flags;
  entry.size_a = item.size_a;
  entry.size_b = item.size_b;
  entry.crc_a = item.crc_a;
  entry.crc_b = item.crc_b;
  entry.patch_offset = item.patch_offset;
  entry.patch_size = item.patch_size;
  return entry;
}

std::string SetApply::stage_folder(const Item &item) const {
  return item.stage.deferred ? folder_path(target_)
                             : folder_of(inside(target_, path_of(item)).c_str());
}

orva::string SetApply::temporary_of(const Item &item) const {
  std::string name = stage_folder(item) + ".kvt" + std::string(item.stage.letters, 6);
  return orva::string(name.c_str());
}

void SetApply::stage_failed(size_t index, const char *cause) {
  items_[index].stage.failed = true;
  std::lock_guard<std::mutex> lock(failure_mutex_);
  if (index < first_failure_) {
    first_failure_ = index;
    failure_cause_ = cause;
  }
}

// A worker's part: the staged file of one entry, written whole and given its
// bits. Its flush comes after every file is written, with the others'.
void SetApply::stage(size_t index) {
  Item &item = items_[index];
  const Entry entry = entry_of(item);
  if (!entry.is_file(to_b_) || item.target.at(to_b_) || interrupt_requested()) return;
  std::string destination = inside(target_, entry.path);
  orva::string temporary;
  FileLock lock;
  write_fault fault = write_fault::none;
  if (!StagedOutput::make_temporary(stage_folder(item), temporary, lock, &fault)) {
    stage_failed(index, write_fault_text(fault));
    return;
  }
  size_t name_size = strlen(temporary.data);
  memcpy(item.stage.letters, temporary.data + name_size - 6, 6);
  item.stage.staged = true;
  const char *cause = nullptr;
  if (make_output(index, temporary, &cause)) {
    if (item.target.kind() == PathKind::file) take_on_attributes(temporary, destination.c_str());
    set_executable(temporary, entry.executable(to_b_));
  } else {
    stage_failed(index, cause);
  }
  // Written whole: the lock's work is done, and a run holds many such files
  // until it moves them.
  unlock_file(lock);
}

bool SetApply::flush_staged() {
  size_t count = 0;
  for (const Item &item : items_) count += item.stage.staged;
  if (count == 0) return true;
  run_in_order(
      items_.size(), flush_threads(count), items_.size(),
      [this](size_t i) {
        write_fault fault = write_fault::none;
        if (items_[i].stage.staged && !flush_to_disk(temporary_of(items_[i]), &fault))
          stage_failed(i, write_fault_text(fault));
      },
      [](size_t) { return true; }, [this] { progress_.tell(sink_); });
  if (first_failure_ == SIZE_MAX) return true;
  log_failure_with(path_unwritten, path_of(items_[first_failure_]), failure_cause_);
  return false;
}

bool SetApply::stage_done(size_t index) {
  Item &item = items_[index];
  const Entry entry = entry_of(item);
  if (interrupt_requested()) return false;
  if (item.stage.failed) {
    log_failure_with(path_unwritten, entry.path, failure_cause_);
    failed_ = true;
    return false;
  }
  if (item.stage.warned) {
    log_filled(sink_, neither_bypassed, {entry.path});
    warned_ = true;
  }
  if (!item.target.at(to_b_)) {
    // The line of what the update does to this path in the target.
    const char *line = nullptr;
    bool has_to = entry.has(to_b_), folder_to = entry.is_folder(to_b_);
    PathKind now = item.target.kind();
    if (has_to && folder_to)
      line = added_folder;
    else if (has_to)
      line = now == PathKind::file ? changed_file : added_file;
    else
      line = now == PathKind::folder ? removed_folder : removed_file;
    log_filled(sink_, line, {entry.path});
  }
  return true;
}

void SetApply::discard_staged() {
  for (Item &item : items_) {
    if (!item.stage.staged) continue;
    remove_file(temporary_of(item));
    item.stage.staged = false;
  }
}

// Moves the staged files into place: those whose folder stands now, or
// (deferred) those whose folder was made once a file in its way was removed.
bool SetApply::move_staged(bool deferred) {
  for (Item &item : items_) {
    if (!item.stage.staged || item.stage.deferred != deferred) continue;
    if (interrupt_requested()) return false;
    std::string path = path_of(item), destination = inside(target_, path);
    // A folder in the file's way is removed first, with what is in it.
    if (path_info(destination.c_str()).kind == PathKind::folder) continue;
    write_fault fault = write_fault::none;
    if (!move_unflushed(temporary_of(item), destination.c_str(), &fault)) {
      log_failure_with(path_unwritten, path, write_fault_text(fault));
      return false;
    }
    item.stage.staged = false;
    touched_folders_[folder_of(destination.c_str())] = true;
  }
  return true;
}

FlowOutcome SetApply::run() {
  sink_.begin(check_ ? "KVT : Check patch" : "KVT : Apply patch");
  if (!read_set()) return FlowOutcome::failure;
  log_filled(sink_, checking_folder, {source_});
  if (!is_folder(source_.c_str())) {
    log_filled(sink_, cannot_list, {source_});
    return FlowOutcome::failure;
  }
  if (!look_at(source_, false)) return FlowOutcome::failure;
  if (interrupt_requested()) return FlowOutcome::failure;
  for (Item &item : items_) {
    if (item.source.unreadable) {
      log_filled(sink_, reading_file, {inside(source_, path_of(item))});
      sink_.log_line(cannot_read);
      sink_.log_line(input_changed);
      return FlowOutcome::failure;
    }
  }
  if (in_place_) {
    for (Item &item : items_) item.target = item.source;
  } else {
    log_filled(sink_, target_folder_is, {target_});
    if (!look_at(target_, true)) return FlowOutcome::failure;
    for (Item &item : items_)
      if (item.target.unreadable) item.target.at_a = item.target.at_b = false;
  }

  // Which version the folder is, and so which way the update goes.
  bool other_run_live = false;
  if (is_folder(target_.c_str())) find_journal(&other_run_live);
  if (other_run_live && !check_) {
    log_filled(sink_, another_run, {target_});
    return FlowOutcome::failure;
  }
  uint64 only_a = 0, only_b = 0, neither = 0;
  for (const Item &item : items_) {
    const Look &look = item.source;
    if (look.neither())
      ++neither;
    else if (look.at_a && !look.at_b)
      ++only_a;
    else if (look.at_b && !look.at_a)
      ++only_b;
  }
  const bool mix = only_a > 0 && only_b > 0;
  to_b_ = journal_found_ ? journal_to_b_ : (only_b == 0 || mix);
  uint64 changing = 0, already = 0;
  for (const Item &item : items_) {
    Entry entry = entry_of(item);
    if (!entry.has_file() || entry.unchanged_file()) continue;
    ++changing;
    if (item.target.at(to_b_)) ++already;
  }

  for (const Item &item : items_)
    if (item.source.neither())
      log_filled(sink_, matches_neither,
                 {path_of(item), neither_reason(entry_of(item), item.source)});
  if (check_) {
    if (neither) {
      log_filled(sink_, check_neither, {source_, neither_count(neither)});
      return FlowOutcome::failure;
    }
    if (mix || journal_found_)
      log_filled(sink_, check_mix,
                 {source_, number(already), number(changing), to_b_ ? "new" : "old",
                  to_b_ ? "new" : "old"});
    else if (only_a == 0 && only_b == 0)
      log_filled(sink_, check_both, {source_});
    else
      log_filled(sink_, to_b_ ? check_old : check_new, {source_});
    return FlowOutcome::success;
  }
  if (neither) {
    bool writable = bypass_;
    for (const Item &item : items_) {
      if (!item.source.neither()) continue;
      const Entry entry = entry_of(item);
      bool patchable = entry.is_file(to_b_) && entry.is_file(!to_b_) &&
                       (to_b_ ? item.source.size_a : item.source.size_b);
      if (bypass_ && !patchable) {
        log_filled(sink_, cannot_bypass, {entry.path});
        writable = false;
      }
    }
    if (!writable) {
      log_filled(sink_, neither_version, {source_, neither_count(neither)});
      return FlowOutcome::failure;
    }
  }
  if (mix || journal_found_)
    sink_.log_line(to_b_ ? is_mix_to_new : is_mix_to_old);
  else if (only_a == 0 && only_b == 0)
    sink_.log_line(is_both_versions);
  else if (in_place_)
    sink_.log_line(to_b_ ? is_old_version : is_new_version);
  else
    sink_.log_line(to_b_ ? writes_new : writes_old);
  if (mix || journal_found_)
    log_filled(sink_, to_b_ ? already_new : already_old, {number(already), number(changing)});

  // The space the staged files take: each is beside the file it replaces
  // until the moves at the end.
  uint64 needed = 0, written_total = 0;
  for (const Item &item : items_) {
    const Entry entry = entry_of(item);
    if (!entry.is_file(to_b_) || item.target.at(to_b_)) continue;
    uint64 size = to_b_ ? entry.size_b : entry.size_a;
    needed += size;
    written_total += size;
  }
  std::string probe = inside(
      is_folder(target_.c_str()) ? target_ : std::string(folder_of(target_.c_str())), ".kvt");
  uint64 free_bytes = 0;
  if (needed > 0 && free_space_for(probe.c_str(), &free_bytes) && needed > free_bytes &&
      free_space_for(probe.c_str(), &free_bytes, true) && needed > free_bytes) {
    log_filled(sink_, folder_unwritten, {target_});
    log_filled(sink_, folder_space, {size_text(needed).data, unit_size_text(free_bytes).data});
    return FlowOutcome::failure;
  }
  log_estimate(sink_, "Patch application", written_total);

  bool any_change = false;
  for (const Item &item : items_)
    if (!item.target.at(to_b_)) any_change = true;

  InterruptsHeld held;
  // From here on the folder changes: first the journal says which way.
  write_fault fault = write_fault::none;
  if (!is_folder(target_.c_str())) {
    if (!make_folder(target_.c_str(), &fault)) {
      log_failure_with(folder_unwritten, target_, write_fault_text(fault));
      return FlowOutcome::failure;
    }
    made_folders_.push_back(target_);
  }
  // Temporary files that an earlier run left in the folders are removed.
  remove_abandoned_files(folder_path(target_), StagedOutput::is_temporary_name);
  for (const Item &item : items_)
    if (item.target.kind() == PathKind::folder)
      remove_abandoned_files(folder_path(inside(target_, path_of(item))),
                             StagedOutput::is_temporary_name);
  if (any_change && !write_journal()) return FlowOutcome::failure;

  // New folders where nothing is in their way now; the others once the
  // files in their way are gone, with the files staged for them deferred.
  std::map<std::string, bool> deferred_folders;
  bool made = true;
  for (size_t i = 0; i < items_.size() && made; ++i) {
    Item &item = items_[i];
    const Entry entry = entry_of(item);
    std::string parent = parent_of(entry.path);
    bool blocked = !parent.empty() && deferred_folders.count(parent);
    if (entry.is_file(to_b_)) item.stage.deferred = blocked;
    if (!entry.is_folder(to_b_) || item.target.kind() == PathKind::folder) continue;
    if (blocked || item.target.kind() != PathKind::missing) {
      deferred_folders[entry.path] = true;
      continue;
    }
    std::string path = inside(target_, entry.path);
    made = make_folder(path.c_str(), &fault);
    if (made) {
      made_folders_.push_back(path);
      touched_folders_[folder_of(path.c_str())] = true;
    } else {
      log_failure_with(folder_unwritten, path, write_fault_text(fault));
    }
  }

  // Every output staged beside its place, on several threads, its line
  // logged in the set's order as it is done; then all of them flushed at
  // once, never one after another.
  progress_.done = 0;
  progress_.total = written_total;
  bool staged = false;
  if (made) {
    unsigned threads = worker_threads();
    staged = run_in_order(
                 items_.size(), threads, 2 * threads, [this](size_t i) { stage(i); },
                 [this](size_t i) { return stage_done(i); },
                 [this] { progress_.tell(sink_); }) == items_.size();
    progress_.tell(sink_);
    staged = staged && !interrupt_requested() && flush_staged();
  }
  if (!made || !staged || interrupt_requested()) {
    // Nothing is moved yet: the folder is as it was.
    discard_staged();
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder)
      remove_folder(folder->c_str());
    if (journal_ours_) remove_journal();
    set_interrupt_line("Interrupted: nothing was written.");
    if (!interrupt_requested()) sink_.log_line(nothing_written);
    return FlowOutcome::failure;
  }

  // The moves: files into place, then the files and folders that go, then
  // the folders that were in the way of files and those files.
  set_interrupt_line(interrupted_partly);
  bool moved = move_staged(false);
  for (size_t i = items_.size(); moved && i-- > 0;) {
    const Item &item = items_[i];
    const Entry entry = entry_of(item);
    if (item.target.at(to_b_)) continue;
    std::string path = inside(target_, entry.path);
    PathKind now = item.target.kind();
    if (now == PathKind::file && !entry.is_file(to_b_)) {
      remove_file(path.c_str());
      touched_folders_[folder_of(path.c_str())] = true;
    } else if (now == PathKind::folder && !entry.is_folder(to_b_)) {
      // Temporary files of this run's own in a folder that goes are gone
      // already; a folder that holds files no version has is left.
      if (!remove_folder(path.c_str())) {
        log_failure_with(folder_unwritten, path, nullptr);
        moved = false;
      }
      touched_folders_[folder_of(path.c_str())] = true;
    }
  }
  for (size_t i = 0; moved && i < items_.size(); ++i) {
    const Entry entry = entry_of(items_[i]);
    if (!deferred_folders.count(entry.path)) continue;
    std::string path = inside(target_, entry.path);
    if (!make_folder(path.c_str(), &fault)) {
      log_failure_with(folder_unwritten, path, write_fault_text(fault));
      moved = false;
    }
    touched_folders_[folder_of(path.c_str())] = true;
  }
  if (moved) moved = move_staged(true);
  if (moved) moved = move_staged(false); // those that waited for a folder to go
  // The executable bit of a file whose bytes are the same in both versions.
  for (const Item &item : items_) {
    const Entry entry = entry_of(item);
    if (moved && entry.is_file(to_b_) && item.target.at(to_b_) &&
        entry.executable(false) != entry.executable(true))
      set_executable(inside(target_, entry.path).c_str(), entry.executable(to_b_));
  }
  // Each folder flushed once, all at once.
  std::vector<std::string> folders;
  for (const auto &folder : touched_folders_) folders.push_back(folder.first);
  run_in_order(
      folders.size(), flush_threads(folders.size()), folders.size(),
      [&folders](size_t i) { flush_folder(folders[i].c_str()); }, [](size_t) { return true; },
      [] {});
  if (!moved) {
    discard_staged();
    if (!interrupt_requested()) sink_.log_line(partly_updated);
    return FlowOutcome::failure;
  }
  // The journal goes last: a run ended after it is gone has finished, and
  // the same command again would take the folder back.
  set_interrupt_line("Interrupted: the folder was already updated.");
  if (warned_)
    sink_.log_line(set_warning);
  else
    sink_.log_line(set_applied);
  if (!warned_) log_filled(sink_, to_b_ ? now_new : now_old, {target_});
  remove_journal();
  return warned_ ? FlowOutcome::warning : FlowOutcome::success;
}

} // namespace

orva::string unasked_set_replacement(const char *set_path, const char *target) {
  orva::string replacement;
  PathInfo info = path_info(target);
  if (info.kind == PathKind::missing) return replacement;
  if (info.kind != PathKind::folder) {
    replacement.append("the target '").append(target).append("' exists already");
    return replacement;
  }
  std::vector<FolderEntry> entries;
  list_folder(target, entries);
  bool only_own = true; // nothing but a journal and staged files of an interrupted run
  bool journal = false;
  for (const FolderEntry &entry : entries) {
    if (is_journal_name(entry.name.c_str()))
      journal = true;
    else if (!StagedOutput::is_temporary_name(entry.name.c_str()))
      only_own = false;
  }
  if (entries.empty() || only_own) return replacement;
  // A run of this set into the folder that was cut short is finished by the
  // same command, as an update in place is.
  if (journal && holds_journal_of(set_path, target)) return replacement;
  replacement.append(filled(target_not_empty, {target}).c_str());
  return replacement;
}

bool is_patch_set(const char *path) {
  InputFile file;
  uint8 magic[4];
  return file.open(path) && file.size() >= 4 && file.read_at(0, magic, 4) &&
         patch_set::is_set(magic, 4);
}

FlowOutcome create_patch_set(FlowSink &sink, const char *set_path, const char *old_folder,
                             const char *new_folder) {
  SetCreate create(sink, set_path, old_folder, new_folder);
  FlowOutcome outcome = create.run();
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch_set(FlowSink &sink, const char *set_path, const char *folder,
                            const char *target_folder, bool bypass) {
  SetApply apply(sink, set_path, folder, target_folder, bypass, false);
  FlowOutcome outcome = apply.run();
  sink.finish();
  return outcome;
}

FlowOutcome check_patch_set(FlowSink &sink, const char *set_path, const char *folder) {
  SetApply check(sink, set_path, folder, nullptr, false, true);
  FlowOutcome outcome = check.run();
  sink.finish();
  return outcome;
}

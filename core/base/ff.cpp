/*
 * Opens game data files by name through roots, falling back to members of a directory's
 * FASTFILE.DAT archive. ff_init builds the three registry lists and the two base directories with
 * their empty-named roots. ff_fopen walks each directory of a root with each_root_dir, trying the
 * plain file and then ff_open_member_in_root, which loads and caches the archive with
 * ff_load_archive and opens it again at the member. Streams, roots and base directories are pool
 * blocks registered in global lists, so ff_close_all and ff_shutdown can find and free them. The
 * archive cache outlives ff_shutdown; only ff_archives_reset_for_tests empties it.
 */
#include "core/base/ff.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/base/pool.h"
#include "platform/plat_files.h"

// ---- packed-file state -------------------------------------------------------------------
sList *ff_base_dirs = nullptr;
sList *ff_roots = nullptr;
sList *ff_open_streams = nullptr;
sList *ff_archives = nullptr;
sFFBaseDir *ff_program_dir = nullptr;
sFFBaseDir *ff_cwd_dir = nullptr;
sFFRoot *ff_program_root = nullptr;
sFFRoot *ff_cwd_root = nullptr;

// The first eight header bytes of an accepted archive, compared with memcmp, so there is no
// terminator.
static const char FF_MAGIC[8] = {'F', 'A', 'S', 'T', 'F', '1', '0', '1'};
static const char FF_ARCHIVE_NAME[] = "FASTFILE.DAT";

static bool is_sep(char c) { return c == '\\' || c == '/'; }

// Returns null when the pool is exhausted, and every caller checks for it.
static char *pool_strdup(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(pool_alloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The freed size is recomputed from strlen, so a pooled string must keep its length until it is
// freed; null is ignored.
static void pool_strfree(char *text) {
  if (text) pool_free(text, std::strlen(text) + 1);
}

// List data holds object addresses stored as uintptr_t by append or list_push_front; this casts
// one back.
template <typename T>
static T *list_item(const sListNode *n) {
  return reinterpret_cast<T *>(n->data);
}

// Inserting before the head puts the item at the end, so list order is creation order. A null list
// adds nothing.
static void append(sList *list, void *item) {
  if (list) list_insert_before(reinterpret_cast<uintptr_t>(item), list);
}

// name with a trailing "\" unless it is empty or already ends in a separator.
static std::string with_separator(const char *name) {
  std::string s = name;
  // "data" becomes "data\", "data/" stays as it is, and "" stays empty, so an empty-named root
  // adds no separator.
  if (!s.empty() && !is_sep(s.back())) s += '\\';
  return s;
}

// Little-endian: bytes 01 00 00 00 give 1 and 00 01 00 00 give 256.
static uint32_t get_u32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Only a plain read mode may reach an archive: a write or update mode must never open one.
static bool is_read_mode(const char *mode) { return mode && mode[0] == 'r' && !std::strchr(mode, '+'); }

// ---- start-up and tidy-up ----------------------------------------------------------------

int ff_init() {
  // A second ff_init first tears down the previous lists, roots and base directories; the archive
  // cache is not touched.
  if (ff_base_dirs || ff_roots || ff_open_streams) ff_shutdown();
  ff_base_dirs = list_new();
  ff_roots = list_new();
  ff_open_streams = list_new();
  char dir[FF_PATH_MAX];
  ff_program_dir = plat_program_dir(dir, sizeof dir) ? ff_add_base_dir(dir, nullptr) : nullptr;
  if (plat_current_dir(dir, sizeof dir)) {
    // A one-character path ("/") already ends in its separator.
    std::string cwd = std::strlen(dir) == 1 ? std::string(dir) : with_separator(dir);
    ff_cwd_dir = ff_add_base_dir(cwd.c_str(), nullptr);
  }
  // An empty root name stays empty after with_separator, so each_root_dir yields the base path
  // itself and files are looked up directly in that base directory.
  ff_program_root = ff_program_dir ? ff_open_root("", ff_program_dir) : nullptr;
  ff_cwd_root = ff_cwd_dir ? ff_open_root("", ff_cwd_dir) : nullptr;
  // Returns 1 even when neither base directory could be added; the globals are then null.
  return 1;
}

void ff_shutdown() {
  if (ff_base_dirs) {
    while (ff_base_dirs->next != ff_base_dirs) ff_remove_base_dir(list_item<sFFBaseDir>(ff_base_dirs->next));
  }
  if (ff_roots) {
    while (ff_roots->next != ff_roots) ff_close_root(list_item<sFFRoot>(ff_roots->next));
  }
  ff_close_all();
  list_destroy(ff_base_dirs);
  list_destroy(ff_roots);
  list_destroy(ff_open_streams);
  // Nulled so that a later ff_close_all or ff_init sees no lists.
  ff_base_dirs = ff_roots = ff_open_streams = nullptr;
  ff_program_dir = ff_cwd_dir = nullptr;
  ff_program_root = ff_cwd_root = nullptr;
}

// ---- base directories and roots ----------------------------------------------------------

sFFBaseDir *ff_add_base_dir(const char *name, sFFBaseDir *base) {
  if (!name) return nullptr;
  // The name is appended raw, for example "C:\game\" + "data" gives "C:\game\data", which relies
  // on base paths ending in a separator.
  std::string joined = base ? std::string(base->path) + name : std::string(name);
  char full[FF_PATH_MAX];
  if (!plat_full_path(joined.c_str(), full, sizeof full)) return nullptr;
  if (!ff_dir_exists(full)) return nullptr;
  auto *dir = static_cast<sFFBaseDir *>(pool_alloc_zeroed(sizeof(sFFBaseDir)));
  if (!dir) return nullptr;
  // A one-character path such as "/" is kept as it is rather than becoming "/\".
  std::string path = std::strlen(full) == 1 ? std::string(full) : with_separator(full);
  dir->path = pool_strdup(path.c_str());
  if (!dir->path) {
    // Nothing partial is registered: the struct is freed before it is appended.
    pool_free(dir, sizeof(sFFBaseDir));
    return nullptr;
  }
  append(ff_base_dirs, dir);
  return dir;
}

void ff_remove_base_dir(sFFBaseDir *base) {
  if (!base) return;
  if (ff_base_dirs) list_remove(reinterpret_cast<uintptr_t>(base), ff_base_dirs);
  if (base == ff_program_dir) ff_program_dir = nullptr;
  if (base == ff_cwd_dir) ff_cwd_dir = nullptr;
  pool_strfree(base->path);
  pool_free(base, sizeof(sFFBaseDir));
}

sFFRoot *ff_open_root(const char *name, sFFBaseDir *base) {
  if (!name) return nullptr;
  if (base) {
    // With a base, an absolute name is refused because it would be concatenated onto the base
    // path.
    if (ff_is_absolute(name)) return nullptr;
    std::string path = std::string(base->path) + name;
    if (!ff_dir_exists(path.c_str())) return nullptr;
  } else {
    if (!ff_is_absolute(name) || !ff_dir_exists(name)) return nullptr;
  }
  auto *root = static_cast<sFFRoot *>(pool_alloc_zeroed(sizeof(sFFRoot)));
  if (!root) return nullptr;
  // For example "data" is stored as "data\", so each_root_dir can append file names directly.
  root->name = pool_strdup(with_separator(name).c_str());
  if (base) {
    root->bases = list_new();
    if (root->bases) list_push_front(reinterpret_cast<uintptr_t>(base), root->bases);
  }
  // pool_strfree and list_destroy both do nothing on null, so this cleans up whichever allocation
  // failed.
  if (!root->name || (base && !root->bases)) {
    pool_strfree(root->name);
    list_destroy(root->bases);
    pool_free(root, sizeof(sFFRoot));
    return nullptr;
  }
  append(ff_roots, root);
  return root;
}

void ff_close_root(sFFRoot *root) {
  if (!root) return;
  if (ff_roots) list_remove(reinterpret_cast<uintptr_t>(root), ff_roots);
  if (root == ff_program_root) ff_program_root = nullptr;
  if (root == ff_cwd_root) ff_cwd_root = nullptr;
  pool_strfree(root->name);
  // Only the list is freed; the base directories it names belong to ff_base_dirs.
  list_destroy(root->bases);
  pool_free(root, sizeof(sFFRoot));
}

// Calls fn with each directory of root (base path + root name), in list order; stops at the first
// that returns a stream.
template <typename F>
static sFFStream *each_root_dir(sFFRoot *root, F &&fn) {
  // A root without bases is absolute, so its name alone is the directory.
  if (!root->bases) return fn(std::string(root->name));
  for (sListNode *n = root->bases->next; n != root->bases; n = n->next) {
    auto *base = list_item<sFFBaseDir>(n);
    if (!base) continue;
    if (sFFStream *s = fn(std::string(base->path) + root->name)) return s;
  }
  return nullptr;
}

// ---- streams -----------------------------------------------------------------------------

static sFFStream *stream_new(std::FILE *file, const char *path, const sFFEntry *entry, const char *mode) {
  // The stream takes ownership of file: every failure path closes it.
  auto *s = static_cast<sFFStream *>(pool_alloc_zeroed(sizeof(sFFStream)));
  if (!s) {
    std::fclose(file);
    return nullptr;
  }
  s->file = file;
  s->entry = entry;
  if (path) {
    s->path = pool_strdup(path);
    if (!s->path) {
      std::fclose(file);
      pool_free(s, sizeof(sFFStream));
      return nullptr;
    }
    // A plain file starts with line_pos at the position the file has right after opening.
    s->line_pos = static_cast<int32_t>(std::ftell(file));
  } else {
    s->line_pos = 0;
    // A member starts at its entry offset, where ff_open_member left the archive file.
    s->pos = entry->offset;
  }
  append(ff_open_streams, s);
  ff_set_mode(s, mode);
  return s;
}

sFFStream *ff_fopen(sFFRoot *root, const char *name, const char *mode) {
  if (!root || !name || !mode) return nullptr;
  // The C library here opens every file in binary; text handling is ours (stream.cpp).
  return each_root_dir(root, [&](const std::string &dir) -> sFFStream * {
    std::string joined = dir + name;
    char full[FF_PATH_MAX];
    if (plat_full_path(joined.c_str(), full, sizeof full)) {
      char disk[FF_PATH_MAX * 2];
      // disk is only recorded as the stream's path; the open itself uses the full path.
      plat_resolve_path(full, disk, sizeof disk, mode[0] != 'r');
      if (std::FILE *f = plat_fopen(full, mode)) return stream_new(f, disk, nullptr, mode);
    }
    // If the plain file is missing from this directory, every directory of the root is searched
    // for an archive member before the next directory's plain file is tried. Non-read modes get
    // null here, and the search moves on.
    return ff_open_member_in_root(root, name, mode);
  });
}

int ff_fclose(sFFStream *stream) {
  if (!stream) return 0;
  // Unlinked before it is freed, so ff_close_all never meets a freed stream.
  if (ff_open_streams) list_remove(reinterpret_cast<uintptr_t>(stream), ff_open_streams);
  std::FILE *file = stream->file;
  pool_strfree(stream->path);
  pool_free(stream, sizeof(sFFStream));
  return file && std::fclose(file) == 0 ? 1 : 0;
}

int ff_fseek(sFFStream *stream, int whence, long offset) {
  if (!stream || !stream->file) return 0;
  if (!stream->entry) {
    // A plain file seeks with the C library directly; success clears end_flag.
    if (std::fseek(stream->file, offset, whence) != 0) return 0;
    stream->end_flag = 0;
    return 1;
  }
  const int64_t start = stream->entry->offset;
  int64_t target;
  switch (whence) {
    // For an entry at offset 1000 with size 50: SEEK_SET 10 gives 1010, SEEK_END -5 gives 1045,
    // and SEEK_CUR adds to pos.
    case SEEK_SET: target = start + offset; break;
    case SEEK_END: target = start + stream->entry->size + offset; break;
    case SEEK_CUR: target = stream->pos + offset; break;
    default: return 0;
  }
  // A member is a file of its own: there is nothing before its first byte.
  if (target < start) return 0;
  if (std::fseek(stream->file, static_cast<long>(target), SEEK_SET) != 0) return 0;
  stream->pos = target;
  stream->end_flag = 0;
  return 1;
}

void ff_close_all() {
  if (!ff_open_streams) return;
  // Always takes the first node, because ff_fclose unlinks it. A node without data is unlinked
  // directly so the loop still ends.
  while (ff_open_streams->next != ff_open_streams) {
    auto *s = list_item<sFFStream>(ff_open_streams->next);
    if (!s) {
      list_unlink(ff_open_streams->next);
      continue;
    }
    ff_fclose(s);
  }
}

void ff_set_mode(sFFStream *stream, const char *mode) {
  if (!stream) return;
  // Binary by default, and the first B/b or T/t decides: "rt" is text, while "rb" and "r" are
  // binary.
  stream->binary = 1;
  for (const char *m = mode; m && *m; m++) {
    if (*m == 'B' || *m == 'b') return;
    if (*m == 'T' || *m == 't') {
      stream->binary = 0;
      return;
    }
  }
}

// ---- paths -------------------------------------------------------------------------------

int ff_is_absolute(const char *path) {
  if (!path) return 0;
  if (path[0] == '/') return 1;
  // "/x" and "\\server" count as absolute, and so does "C:foo", since only a letter and a colon
  // are checked.
  if (path[0] == '\\' && path[1] == '\\') return 1;
  const char c = path[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

int ff_dir_exists(const char *path) { return plat_dir_exists(path); }

void ff_file_extension(const char *name, char *out) {
  if (!out) return;
  out[0] = 0;
  if (!name) return;
  size_t len = std::strlen(name);
  // For "map.lvl" (length 7) the tail is "lvl", which gives "LVL"; "ab" gives "AB". out needs room
  // for three characters and a terminator.
  const char *tail = name + (len > 3 ? len - 3 : 0);
  int i = 0;
  for (; tail[i]; i++) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i])));
  out[i] = 0;
}

// ---- archives ----------------------------------------------------------------------------

static void archive_drop(std::FILE *file, uint8_t *image, uint32_t bytes) {
  if (image) pool_free(image, bytes);
  if (file) std::fclose(file);
}

sFFArchive *ff_load_archive(const char *path) {
  // Bounding the length here lets the copy into a->path at the end fit with its terminator.
  if (!path || std::strlen(path) >= FF_ARCHIVE_PATH_SIZE) return nullptr;
  if (ff_archives) {
    for (sListNode *n = ff_archives->next; n != ff_archives; n = n->next) {
      auto *a = list_item<sFFArchive>(n);
      // Cache hits compare the requested path exactly and with case, so two spellings of one file
      // load it twice.
      if (std::strcmp(a->path, path) == 0) return a;
    }
  }
  char disk[FF_PATH_MAX * 2];
  if (!plat_resolve_path(path, disk, sizeof disk, 0)) return nullptr;
  std::FILE *f = plat_fopen(disk, "rb");
  if (!f) return nullptr;
  uint8_t head[16];
  // Refused when the header is short, the magic differs, or bit 0 of the word at offset 12 is set.
  if (std::fread(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, FF_MAGIC, 8) != 0 ||
      (get_u32(head + 12) & 1)) {
    archive_drop(f, nullptr, 0);
    return nullptr;
  }
  // The directory is checked against the file before anything in it is trusted: the header and
  // every searched entry lie inside the directory image, every member inside the file.
  if (std::fseek(f, 0, SEEK_END) != 0) {
    archive_drop(f, nullptr, 0);
    return nullptr;
  }
  const long file_size = std::ftell(f);
  const uint32_t dir_bytes = get_u32(head + 8);
  // The directory image must hold the whole header and fit inside the file.
  if (file_size < FF_HEADER_BYTES || dir_bytes < FF_HEADER_BYTES ||
      dir_bytes > static_cast<uint64_t>(file_size)) {
    archive_drop(f, nullptr, 0);
    return nullptr;
  }
  auto *image = static_cast<uint8_t *>(pool_alloc(dir_bytes));
  if (!image || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(image, 1, dir_bytes, f) != dir_bytes) {
    archive_drop(f, image, dir_bytes);
    return nullptr;
  }
  // Offsets 20 and 24 lie inside the 28 header bytes, which dir_bytes is known to cover.
  const uint32_t first = get_u32(image + 20);
  const int32_t count = static_cast<int32_t>(get_u32(image + 24));
  const int32_t searched = count > 0 ? count : 0;  // a count of 0 or less yields no members
  if (searched > 0) {
    // With first 2 and count 3, end = 28 + 24 * 5 = 148, so dir_bytes must be at least 148. 64-bit
    // math keeps a huge first from wrapping.
    const uint64_t end =
        FF_HEADER_BYTES + static_cast<uint64_t>(FF_ENTRY_BYTES) * (uint64_t{first} + searched);
    if (end > dir_bytes) {
      archive_drop(f, image, dir_bytes);
      return nullptr;
    }
  }
  auto *a = static_cast<sFFArchive *>(pool_alloc_zeroed(sizeof(sFFArchive)));
  sFFEntry *entries =
      searched > 0 ? static_cast<sFFEntry *>(pool_alloc_zeroed(sizeof(sFFEntry) * searched)) : nullptr;
  char *disk_copy = pool_strdup(disk);
  if (!a || (searched > 0 && !entries) || !disk_copy) {
    if (a) pool_free(a, sizeof(sFFArchive));
    if (entries) pool_free(entries, sizeof(sFFEntry) * searched);
    pool_strfree(disk_copy);
    archive_drop(f, image, dir_bytes);
    return nullptr;
  }
  for (int32_t i = 0; i < searched; i++) {
    const uint8_t *p = image + FF_HEADER_BYTES + static_cast<size_t>(FF_ENTRY_BYTES) * (first + i);
    sFFEntry &e = entries[i];
    std::memcpy(e.name, p, FF_NAME_SIZE);
    e.offset = get_u32(p + 12);
    e.size = get_u32(p + 16);
    e.reserved = get_u32(p + 20);
    // Each member must end inside the file: offset 100 with size 50 needs a file of at least 150
    // bytes. One bad entry rejects the whole archive.
    if (uint64_t{e.offset} + e.size > static_cast<uint64_t>(file_size)) {
      pool_free(a, sizeof(sFFArchive));
      pool_free(entries, sizeof(sFFEntry) * searched);
      pool_strfree(disk_copy);
      archive_drop(f, image, dir_bytes);
      return nullptr;
    }
  }
  std::memcpy(a->path, path, std::strlen(path) + 1);
  a->disk_path = disk_copy;
  // The cached file stays open; members are read through separate handles opened by
  // ff_open_member.
  a->file = f;
  a->dir_bytes = dir_bytes;
  a->image = image;
  a->count = searched;
  a->entries = entries;
  if (!ff_archives) ff_archives = list_new();
  // Pushed at the front, so the newest archive is found first.
  if (ff_archives) list_push_front(reinterpret_cast<uintptr_t>(a), ff_archives);
  return a;
}

const sFFEntry *ff_open_member(std::FILE **file, int n, const char *path, const char *mode) {
  if (!file || !path || !is_read_mode(mode)) return nullptr;
  const size_t len = std::strlen(path);
  // n is the index of the separator that ends the directory. For "data\MAP.LVL" with n = 4, the
  // archive is "data\FASTFILE.DAT" and the member is "MAP.LVL".
  if (n < 0 || static_cast<size_t>(n) + 1 > len) return nullptr;
  // The directory keeps its spelling (the path helper finds it without regard to case, and an
  // upper-cased copy could name another folder on a case-sensitive disk); the member name is
  // compared upper-cased with the entries.
  const std::string archive_path = std::string(path, static_cast<size_t>(n) + 1) + FF_ARCHIVE_NAME;
  sFFArchive *a = ff_load_archive(archive_path.c_str());
  if (!a) return nullptr;
  std::string member(path + n + 1);
  for (char &c : member) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A name longer than the 12-byte field cannot match any entry.
  if (member.size() > FF_NAME_SIZE || a->count <= 0) return nullptr;
  // Entries are tried in directory order, and the first that compares equal is opened.
  for (int32_t i = 0; i < a->count; i++) {
    const sFFEntry &e = a->entries[i];
    if (std::memcmp(e.name, member.data(), member.size()) != 0) continue;
    // Each member gets its own handle, so its position is independent of other streams and of the
    // cached file.
    std::FILE *f = plat_fopen(a->disk_path, "rb");
    if (!f) return nullptr;
    if (std::fseek(f, static_cast<long>(e.offset), SEEK_SET) != 0) {
      std::fclose(f);
      return nullptr;
    }
    *file = f;
    return &e;
  }
  return nullptr;
}

sFFStream *ff_open_member_in_root(sFFRoot *root, const char *name, const char *mode) {
  if (!root || !name || !is_read_mode(mode)) return nullptr;
  return each_root_dir(root, [&](const std::string &dir) -> sFFStream * {
    // An empty directory has no trailing separator to split at.
    if (dir.empty()) return nullptr;
    std::string path = dir + name;
    std::FILE *f = nullptr;
    // dir.size() - 1 is the index of the directory's trailing separator, as ff_open_member
    // expects.
    const sFFEntry *e = ff_open_member(&f, static_cast<int>(dir.size()) - 1, path.c_str(), mode);
    return e ? stream_new(f, nullptr, e, mode) : nullptr;
  });
}

void ff_archives_reset_for_tests() {
  ff_close_all();
  if (!ff_archives) return;
  // Each record is unlinked, then its entries, disk path, image and kept-open file are freed.
  while (ff_archives->next != ff_archives) {
    auto *a = list_item<sFFArchive>(ff_archives->next);
    list_unlink(ff_archives->next);
    // The size is recomputed from count, which equals the searched count used when the entries
    // were allocated.
    if (a->entries) pool_free(a->entries, sizeof(sFFEntry) * static_cast<size_t>(a->count));
    pool_strfree(a->disk_path);
    archive_drop(a->file, a->image, a->dir_bytes);
    pool_free(a, sizeof(sFFArchive));
  }
  list_destroy(ff_archives);
  ff_archives = nullptr;
}

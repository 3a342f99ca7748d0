/*
 * Binds libarchive at run time and hands out its functions as one table of pointers. The first
 * request opens the shared object and looks up each symbol the table needs; the outcome, good or
 * bad, is stored in a function-local static and answers later requests too. The table is given out
 * only when every lookup succeeded, so a caller that gets a non-null pointer need not test single
 * entries.
 */
#include "viewer/archivelib.h"

#include <dlfcn.h>

namespace viewer {

namespace {

struct Loaded {
  ArchiveLib lib{};
  bool ok = false;
  std::string why;
};

// Leaves `into` untouched when the symbol is missing, so the entry keeps the null it got from
// `lib{}`.
template <typename F>
bool Resolve(void* handle, const char* name, F& into, std::string& why) {
  void* p = ::dlsym(handle, name);
  if (p == nullptr) {
    // Only the first missing symbol is named; later failures keep that text.
    if (why.empty()) why = std::string("no ") + name + " in " + kArchiveLibName;
    return false;
  }
  into = reinterpret_cast<F>(p);
  return true;
}

Loaded Load() {
  Loaded l;
  // Never unloaded: the pointers are used until the end of the run.
  void* h = ::dlopen(kArchiveLibName, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    l.why = kArchiveLibName;  // the loader's own words do not fit the one line
    return l;
  }
  ArchiveLib& a = l.lib;
  std::string& w = l.why;
  bool ok = true;
// Resolve stands left of `&&`, so it runs even after an earlier failure, while `ok` once false
// stays false. For `read_new` the lookup string is "archive_read_new" and the target `a.read_new`.
#define ZEMBRIK_RESOLVE(field, symbol) ok = Resolve(h, #symbol, a.field, w) && ok
  ZEMBRIK_RESOLVE(read_new, archive_read_new);
  ZEMBRIK_RESOLVE(read_free, archive_read_free);
  ZEMBRIK_RESOLVE(support_filter_gzip, archive_read_support_filter_gzip);
  ZEMBRIK_RESOLVE(support_filter_bzip2, archive_read_support_filter_bzip2);
  ZEMBRIK_RESOLVE(support_filter_xz, archive_read_support_filter_xz);
  ZEMBRIK_RESOLVE(support_filter_zstd, archive_read_support_filter_zstd);
  ZEMBRIK_RESOLVE(support_filter_compress, archive_read_support_filter_compress);
  ZEMBRIK_RESOLVE(support_format_zip, archive_read_support_format_zip);
  ZEMBRIK_RESOLVE(support_format_7zip, archive_read_support_format_7zip);
  ZEMBRIK_RESOLVE(support_format_rar, archive_read_support_format_rar);
  ZEMBRIK_RESOLVE(support_format_rar5, archive_read_support_format_rar5);
  ZEMBRIK_RESOLVE(support_format_lha, archive_read_support_format_lha);
  ZEMBRIK_RESOLVE(support_format_cab, archive_read_support_format_cab);
  ZEMBRIK_RESOLVE(support_format_tar, archive_read_support_format_tar);
  ZEMBRIK_RESOLVE(support_format_raw, archive_read_support_format_raw);
  ZEMBRIK_RESOLVE(set_error, archive_set_error);
  ZEMBRIK_RESOLVE(read_open_fd, archive_read_open_fd);
  ZEMBRIK_RESOLVE(error_string, archive_error_string);
  ZEMBRIK_RESOLVE(format, archive_format);
  ZEMBRIK_RESOLVE(filter_count, archive_filter_count);
  ZEMBRIK_RESOLVE(read_next_header, archive_read_next_header);
  ZEMBRIK_RESOLVE(read_has_encrypted_entries, archive_read_has_encrypted_entries);
  ZEMBRIK_RESOLVE(read_data_block, archive_read_data_block);
  ZEMBRIK_RESOLVE(read_data, archive_read_data);
  ZEMBRIK_RESOLVE(entry_pathname, archive_entry_pathname);
  ZEMBRIK_RESOLVE(entry_pathname_utf8, archive_entry_pathname_utf8);
  ZEMBRIK_RESOLVE(entry_filetype, archive_entry_filetype);
  ZEMBRIK_RESOLVE(entry_hardlink, archive_entry_hardlink);
  ZEMBRIK_RESOLVE(entry_size_is_set, archive_entry_size_is_set);
  ZEMBRIK_RESOLVE(entry_size, archive_entry_size);
  ZEMBRIK_RESOLVE(entry_mtime_is_set, archive_entry_mtime_is_set);
  ZEMBRIK_RESOLVE(entry_mtime, archive_entry_mtime);
  ZEMBRIK_RESOLVE(entry_is_encrypted, archive_entry_is_encrypted);
#undef ZEMBRIK_RESOLVE
  l.ok = ok;
  return l;
}

}  // namespace

const ArchiveLib* LoadArchiveLib(std::string* why) {
  // Initialised once, even with concurrent first callers; a failed load is therefore not tried
  // again. The returned pointer refers into this object.
  static const Loaded loaded = Load();
  // Overwrites the caller's string on success as well, then with an empty one.
  if (why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace viewer

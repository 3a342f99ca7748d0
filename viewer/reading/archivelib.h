// libarchive, loaded only when a viewed file is an archive: a plain list
// does not pay for it and what it pulls in.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace viewer {

// The archive formats read, each as X(field, symbol): a reader turns on
// every one of them for a file that is an archive.
#define ZEMBRIK_ARCHIVE_FORMATS(X) \
  X(support_format_zip, archive_read_support_format_zip) \
  X(support_format_7zip, archive_read_support_format_7zip) \
  X(support_format_rar, archive_read_support_format_rar) \
  X(support_format_rar5, archive_read_support_format_rar5) \
  X(support_format_lha, archive_read_support_format_lha) \
  X(support_format_cab, archive_read_support_format_cab) \
  X(support_format_tar, archive_read_support_format_tar)

// The functions of libarchive the archive reader calls, each as
// X(field, symbol): the one list the struct and the loader are made from.
#define ZEMBRIK_ARCHIVE_SYMBOLS(X) \
  ZEMBRIK_ARCHIVE_FORMATS(X) \
  X(read_new, archive_read_new) \
  X(read_free, archive_read_free) \
  X(support_filter_bzip2, archive_read_support_filter_bzip2) \
  X(support_filter_xz, archive_read_support_filter_xz) \
  X(support_filter_zstd, archive_read_support_filter_zstd) \
  X(support_filter_compress, archive_read_support_filter_compress) \
  X(support_filter_lz4, archive_read_support_filter_lz4) \
  X(support_format_raw, archive_read_support_format_raw) \
  X(set_error, archive_set_error) \
  X(read_open_fd, archive_read_open_fd) \
  X(read_open, archive_read_open) \
  X(read_set_options, archive_read_set_options) \
  X(error_string, archive_error_string) \
  X(format, archive_format) \
  X(filter_count, archive_filter_count) \
  X(read_next_header, archive_read_next_header) \
  X(read_has_encrypted_entries, archive_read_has_encrypted_entries) \
  X(read_data_block, archive_read_data_block) \
  X(read_data, archive_read_data) \
  X(entry_pathname, archive_entry_pathname) \
  X(entry_pathname_utf8, archive_entry_pathname_utf8) \
  X(entry_filetype, archive_entry_filetype) \
  X(entry_hardlink, archive_entry_hardlink) \
  X(entry_size_is_set, archive_entry_size_is_set) \
  X(entry_size, archive_entry_size) \
  X(entry_mtime_is_set, archive_entry_mtime_is_set) \
  X(entry_mtime, archive_entry_mtime) \
  X(entry_is_encrypted, archive_entry_is_encrypted)

struct ArchiveLib {
#define ZEMBRIK_ARCHIVE_FIELD(field, symbol) decltype(&symbol) field;
  ZEMBRIK_ARCHIVE_SYMBOLS(ZEMBRIK_ARCHIVE_FIELD)
#undef ZEMBRIK_ARCHIVE_FIELD
};

// The shared object opened on first use.
inline constexpr const char* kArchiveLibName = "libarchive.so.13";

// libarchive, opened and resolved on the first call and kept for the run;
// null when it cannot be loaded, `why` then says why (the loader's words).
const ArchiveLib* LoadArchiveLib(std::string* why = nullptr);

}  // namespace viewer

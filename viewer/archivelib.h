// libarchive, loaded only when a viewed file is an archive: a plain list
// does not pay for it and what it pulls in.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace viewer {

// The functions of libarchive the archive reader calls.
struct ArchiveLib {
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_support_filter_gzip) support_filter_gzip;
  decltype(&archive_read_support_filter_bzip2) support_filter_bzip2;
  decltype(&archive_read_support_filter_xz) support_filter_xz;
  decltype(&archive_read_support_filter_zstd) support_filter_zstd;
  decltype(&archive_read_support_filter_compress) support_filter_compress;
  decltype(&archive_read_support_format_zip) support_format_zip;
  decltype(&archive_read_support_format_7zip) support_format_7zip;
  decltype(&archive_read_support_format_rar) support_format_rar;
  decltype(&archive_read_support_format_rar5) support_format_rar5;
  decltype(&archive_read_support_format_lha) support_format_lha;
  decltype(&archive_read_support_format_cab) support_format_cab;
  decltype(&archive_read_support_format_tar) support_format_tar;
  decltype(&archive_read_support_format_raw) support_format_raw;
  decltype(&archive_set_error) set_error;
  decltype(&archive_read_open_fd) read_open_fd;
  decltype(&archive_error_string) error_string;
  decltype(&archive_format) format;
  decltype(&archive_filter_count) filter_count;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_read_has_encrypted_entries) read_has_encrypted_entries;
  decltype(&archive_read_data_block) read_data_block;
  decltype(&archive_read_data) read_data;
  decltype(&archive_entry_pathname) entry_pathname;
  decltype(&archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_hardlink) entry_hardlink;
  decltype(&archive_entry_size_is_set) entry_size_is_set;
  decltype(&archive_entry_size) entry_size;
  decltype(&archive_entry_mtime_is_set) entry_mtime_is_set;
  decltype(&archive_entry_mtime) entry_mtime;
  decltype(&archive_entry_is_encrypted) entry_is_encrypted;
};

// The shared object opened on first use.
inline constexpr const char* kArchiveLibName = "libarchive.so.13";

// libarchive, opened and resolved on the first call and kept for the run;
// null when it cannot be loaded, `why` then says why (the loader's words).
const ArchiveLib* LoadArchiveLib(std::string* why = nullptr);

}  // namespace viewer

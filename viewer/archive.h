// File lists inside archives: recognising an archive by its content,
// listing its files, and reading one of them into the line store without
// unpacking anything to disk.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/loader.h"
#include "viewer/signature.h"
#include "viewer/view.h"

namespace viewer {

struct ArchiveMember {
  std::string name;           // the path stored in the archive
  std::int64_t size = -1;     // bytes; -1 when the archive does not say
  std::time_t modified = 0;
  bool dated = false;
  bool text = false;          // its first bytes look like a text
  bool encrypted = false;
  std::string problem;        // why its data cannot be read; empty when it can
  int entry = 0;              // its place among the archive's entries, from 0
};

// At most this many files of an archive are listed.
inline constexpr std::size_t kMaxMembers = 64000;
// What listing may unpack to look at the files (only where passing over a
// file means unpacking it): past it the listing ends, so a bomb costs no more.
inline constexpr std::uint64_t kListingBudget = std::uint64_t{32} << 20;
struct ArchiveLib;
// Gives libarchive, or null with the reason in `why`.
using ArchiveLibLoader = std::function<const ArchiveLib*(std::string& why)>;

// An archive opened for reading. The file is kept open from the listing to
// the reading of the chosen file.
class ArchiveFile {
 public:
  // Null when `fileName` is no regular file or its content is no archive we
  // read: it is then shown as a text. A damaged, unsupported or encrypted
  // archive, or one without files, ends the run (base::FatalCondition,
  // naming the archive by `fileName` and the reason).
  // libarchive is loaded only for a file with an archive's signature; when
  // it cannot be, such a file too ends the run (a program that merely may
  // carry one is then shown as a file).
  static std::unique_ptr<ArchiveFile> Open(const std::string& fileName);
  static std::unique_ptr<ArchiveFile> Open(const std::string& fileName, const ArchiveLibLoader& load);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  const std::string& name() const { return name_; }
  // The regular files, in the archive's order; never empty.
  const std::vector<ArchiveMember>& members() const { return members_; }

  // Reads `member` through the text rules of LoadText into the store. An
  // encrypted or unreadable file, or damage met on the way, ends the run
  // through the fatal path, naming the archive and the reason.
  void Load(Viewer& v, const ArchiveMember& member, bool& addressFound,
            std::string& foundAddressText) const;
  // Hands `use` the reader of `member`'s bytes (-1 where it is damaged).
  // An encrypted or unreadable file ends the run as Load does.
  void Read(const ArchiveMember& member, const std::function<void(const ReadBlock&)>& use) const;

  // The one fatal line for this archive: "NAME: reason".
  std::string Complaint(const std::string& reason) const;

 private:
  ArchiveFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void List();

  int fd_;
  const ArchiveLib* lib_ = nullptr;
  std::string name_;
  std::vector<ArchiveMember> members_;
};

}  // namespace viewer

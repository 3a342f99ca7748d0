// File lists inside archives: recognising an archive by its content,
// listing its files, and reading one of them into the line store without
// unpacking anything to disk.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/codepage.h"
#include "viewer/reading/listtarget.h"
#include "viewer/reading/loader.h"
#include "viewer/reading/signature.h"

namespace viewer {

struct ArchiveMember {
  std::string name;        // the path stored in the archive
  std::int64_t size = -1;  // bytes; -1 when the archive does not say
  std::time_t modified = 0;
  bool dated = false;
  bool text = false;  // its first bytes look like a text
  bool encrypted = false;
  std::string problem;  // why its data cannot be read; empty when it can
  int entry = 0;        // its place among the archive's entries, from 0
};

// At most this many files of an archive are listed.
inline constexpr std::size_t kMaxMembers = 64000;
// What the listing keeps of the texts it reads whole, so that the one shown
// is not unpacked again. A larger text is loaded as it is unpacked when it
// is the first text; else it is read again from the archive.
inline constexpr std::size_t kKeptBytes = std::size_t{4} << 20;
// What listing may unpack to look at the files (only where passing over a
// file means unpacking it): past it the listing ends, so a bomb costs no more.
inline constexpr std::uint64_t kListingBudget = std::uint64_t{32} << 20;
// A name libarchive gives in UTF-8, as bytes of code page `cp`: a
// character the code page lacks, and each byte that is no UTF-8, as "?".
std::string NameInCodePage(std::string_view utf8, ui::CodePage cp);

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
  // Member names are given in code page `names`: those the archive marks
  // as UTF-8 (and 7z's) converted, the others taken as bytes of it.
  // `early`, when given, loads a text too large for the listing to keep as
  // it is unpacked, so that it is unpacked once: it is handed the bytes as
  // a ReadBlock and reads them to its end (a cut of its own leaves the rest
  // unread: nothing after it is listed).
  static std::unique_ptr<ArchiveFile> Open(const std::string& fileName, ui::CodePage names,
                                           const std::function<void(const ReadBlock&)>& early = {});
  static std::unique_ptr<ArchiveFile> Open(const std::string& fileName, ui::CodePage names,
                                           const ArchiveLibLoader& load,
                                           const std::function<void(const ReadBlock&)>& early = {});
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  const std::string& name() const { return name_; }
  // The regular files, in the archive's order; never empty.
  const std::vector<ArchiveMember>& members() const { return members_; }

  // Reads `member` through the text rules of LoadText into the store. An
  // encrypted or unreadable file, or damage met on the way, ends the run
  // through the fatal path, naming the archive and the reason.
  void Load(const ListTarget& v, const ArchiveMember& member, bool& addressFound,
            std::string& foundAddressText) const;

  // Hands `use` the bytes of `member` as a ReadBlock, read once: from what
  // the listing kept when it read the file whole, else from the archive.
  // Damage (a check of the format that fails) is a read error of the
  // ReadBlock; after `use` returns, or throws with such an error, the run
  // ends through the fatal path naming the archive, as Load does.
  void Read(const ArchiveMember& member, const std::function<void(const ReadBlock&)>& use) const;

  // The entry of the file `early` loaded while listing; -1 when none was.
  int loadedEntry() const { return loadedEntry_; }

  // The one fatal line for this archive: "NAME: reason".
  std::string Complaint(const std::string& reason) const;

 private:
  ArchiveFile(int fd, std::string name, ui::CodePage names)
      : fd_(fd), name_(std::move(name)), names_(names) {}
  // False when the file is no archive after all.
  bool List();
  struct Listing;
  std::function<void(const ReadBlock&)> early_;
  int loadedEntry_ = -1;

  int fd_;
  const ArchiveLib* lib_ = nullptr;
  std::string name_;
  ui::CodePage names_;
  Compression compression_ = Compression::None;
  // The unpacked file is one text: zeros that read as a tar without entries.
  bool oneText_ = false;
  std::vector<ArchiveMember> members_;
  // The texts read whole while listing (where passing over a file means
  // unpacking it), by their entry, until they are read.
  // In chunks, each let go once read, so that the store grows into the
  // room the text leaves.
  struct Kept {
    int entry = 0;
    std::vector<std::string> chunks;
    std::size_t size() const;
    void Add(const char* data, std::size_t size);
  };
  mutable std::vector<Kept> kept_;
};

}  // namespace viewer

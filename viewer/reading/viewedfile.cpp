/*
 * Settles how a named file is to be read, then brings its text into the list view. OpenViewedFile
 * tries the file as an archive first and begins an early load only if that yields neither an
 * archive nor a refusal. Step advances that early load, and Load completes whichever way was
 * chosen. The address flag, address text and viewed name are the caller's variables held by
 * reference, so they must outlive the object.
 */
#include "viewer/reading/viewedfile.h"

#include "viewer/reading/members.h"

namespace viewer {

ViewedFile::ViewedFile(const ListTarget& v, const std::string& fileName, bool& addressFound,
                       std::string& foundAddressText, std::string& viewedFileName)
    : v_(v),
      fileName_(fileName),
      addressFound_(addressFound),
      foundAddressText_(foundAddressText),
      viewedFileName_(viewedFileName) {}

ViewedFile::~ViewedFile() = default;

std::unique_ptr<ViewedFile> OpenViewedFile(const ListTarget& v, const std::string& fileName,
                                           bool& addressFound, std::string& foundAddressText,
                                           std::string& viewedFileName, ui::CodePage names) {
  std::unique_ptr<ViewedFile> f(new ViewedFile(v, fileName, addressFound, foundAddressText, viewedFileName));
  // An archive is listed now and read once the window is up; nothing of it
  // loads early.
  // A text the listing cannot keep is loaded while it is unpacked; the
  // address it gave is taken back should another text be picked instead.
  f->addressBefore_ = addressFound;
  // Both copies must be taken before the archive is opened, because `early` writes through the
  // same references.
  f->addressTextBefore_ = foundAddressText;
  const auto early = [&v, &addressFound, &foundAddressText](const ReadBlock& read) {
    TextLoader loader(v, read, addressFound, foundAddressText);
    loader.Finish(false);
  };
  try {
    f->archive_ = ArchiveFile::Open(fileName, names, early);
  } catch (const base::FatalCondition& refusal) {
    f->refused_ = refusal;
  }
  // `file_` may still be null after this; Step then reports nothing left to do, and Load opens the
  // file itself.
  if (!f->archive_ && !f->refused_)
    f->file_ = EarlyFileLoad::Begin(v, fileName, addressFound, foundAddressText, viewedFileName);
  return f;
}

bool ViewedFile::Step(std::chrono::steady_clock::time_point until) { return !file_ || file_->Step(until); }

bool ViewedFile::Load(ui::Terminal& terminal, const std::function<void()>& firstPage) {
  if (refused_) throw *refused_;
  if (archive_) {
    const std::vector<ArchiveMember>& members = archive_->members();
    const int show = MemberToShow(members);
    if (archive_->loadedEntry() >= 0) {
      // `show` is an index into `members`, while loadedEntry() is an entry number, so the member's
      // `entry` is compared and not the index.
      if (show >= 0 && members[static_cast<std::size_t>(show)].entry == archive_->loadedEntry()) {
        viewedFileName_ = archive_->name().substr(0, kViewedNameMax);
        if (v_.redraw) v_.redraw();
        return true;
      }
      addressFound_ = addressBefore_;
      foundAddressText_ = addressTextBefore_;
    }
    return LoadFromArchive(v_, terminal, *archive_, addressFound_, foundAddressText_, viewedFileName_);
  }
  if (!file_) file_ = EarlyFileLoad::Open(v_, fileName_, addressFound_, foundAddressText_, viewedFileName_);
  // A block at a time until the first page is in.
  bool done = file_->Loaded();
  // A deadline already past makes Step return early, so the line count is tested again between
  // blocks.
  while (!done && v_.view.LineCount < v_.view.PageRows)
    done = file_->Step(std::chrono::steady_clock::time_point::min());
  if (!done && firstPage) {
    if (v_.redraw) v_.redraw();
    firstPage();
  }
  file_->Finish();
  file_.reset();
  return true;
}

bool LoadFromArchive(const ListTarget& v, ui::Terminal& terminal, const ArchiveFile& archive,
                     bool& addressFound, std::string& foundAddressText, std::string& viewedFileName) {
  viewedFileName = archive.name().substr(0, kViewedNameMax);
  int index = MemberToShow(archive.members());
  // Without a `pick` callback the index stays negative, and the result is false just as when the
  // operator leaves the list.
  if (index < 0 && v.pick) index = v.pick(terminal, archive);
  if (index < 0) return false;
  archive.Load(v, archive.members()[static_cast<std::size_t>(index)], addressFound, foundAddressText);
  return true;
}

bool LoadViewedFile(const ListTarget& v, ui::Terminal& terminal, const std::string& fileName,
                    bool& addressFound, std::string& foundAddressText, std::string& viewedFileName) {
  // The temporary owner lives until the full expression ends, so the object outlasts its Load.
  return OpenViewedFile(v, fileName, addressFound, foundAddressText, viewedFileName, ui::CodePage::Cp437)
      ->Load(terminal);
}

}  // namespace viewer

/*
 * Loads a file into the viewer, either as it is or as one member of an archive. LoadViewedFile
 * tries the name as an archive first and hands one that opens to LoadFromArchive.
 */
#include "viewer/viewedfile.h"

#include "viewer/loader.h"
#include "viewer/members.h"

namespace viewer {

namespace {
constexpr std::size_t kViewedNameMax = 64;
}  // namespace

bool LoadFromArchive(Viewer& v, ui::Terminal& terminal, const ArchiveFile& archive,
                     bool& addressFound, std::string& foundAddressText, std::string& viewedFileName) {
  viewedFileName = archive.name().substr(0, kViewedNameMax);
  int index = MemberToShow(archive.members());
  // A negative index means no member is settled yet, so the operator is asked; a negative answer
  // leaves nothing loaded, though viewedFileName is already set.
  if (index < 0) index = PickMember(v, terminal, archive);
  if (index < 0) return false;
  archive.Load(v, archive.members()[static_cast<std::size_t>(index)], addressFound, foundAddressText);
  return true;
}

bool LoadViewedFile(Viewer& v, ui::Terminal& terminal, const std::string& fileName,
                    bool& addressFound, std::string& foundAddressText, std::string& viewedFileName) {
  const std::unique_ptr<ArchiveFile> archive = ArchiveFile::Open(fileName, ui::CodePage::Cp437);
  if (!archive) {
    LoadFile(v, fileName, addressFound, foundAddressText, viewedFileName);
    return true;
  }
  return LoadFromArchive(v, terminal, *archive, addressFound, foundAddressText, viewedFileName);
}

}  // namespace viewer

// What the viewed file is, decided once for the program and its tests: an
// archive (its one text, or the file the operator picks from it), a
// regular file that loads while the main window opens, or anything else (a
// FIFO waits for its writer), opened once the window is up.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/stop.h"
#include "ui/terminal.h"
#include "viewer/reading/archive.h"
#include "viewer/reading/listtarget.h"
#include "viewer/reading/loader.h"

namespace viewer {

class ViewedFile {
 public:
  ~ViewedFile();
  ViewedFile(const ViewedFile&) = delete;
  ViewedFile& operator=(const ViewedFile&) = delete;

  // Loads what fits before `until` (only a regular file loads before the
  // window is up); true once there is nothing left to do early.
  bool Step(std::chrono::steady_clock::time_point until);
  bool LoadsEarly() const { return file_ != nullptr; }
  // Once the window is up: loads the file. As soon as its first page is
  // in, the page is drawn and `firstPage` called, unless the whole file was
  // in by then; the page is drawn again at the end. A refused archive, an
  // error, a stop signal end the run here. False when the operator ended
  // the run in an archive's pick list.
  bool Load(ui::Terminal& terminal, const std::function<void()>& firstPage = {});

 private:
  friend std::unique_ptr<ViewedFile> OpenViewedFile(const ListTarget&, const std::string&, bool&,
                                                    std::string&, std::string&, ui::CodePage);
  ViewedFile(const ListTarget& v, const std::string& fileName, bool& addressFound,
             std::string& foundAddressText, std::string& viewedFileName);

  ListTarget v_;
  std::string fileName_;
  bool& addressFound_;
  std::string& foundAddressText_;
  std::string& viewedFileName_;
  std::unique_ptr<ArchiveFile> archive_;
  bool addressBefore_ = false;
  std::string addressTextBefore_;
  std::optional<base::FatalCondition> refused_;
  std::unique_ptr<EarlyFileLoad> file_;
};

// Looks at `fileName` before the window opens: an archive is listed (a
// refusal is kept for Load; its member names in code page `names`), a
// regular file opened to load early.
std::unique_ptr<ViewedFile> OpenViewedFile(const ListTarget& v, const std::string& fileName,
                                           bool& addressFound, std::string& foundAddressText,
                                           std::string& viewedFileName, ui::CodePage names);

// Shows the archive's text, or the file the operator picks, as LoadFile
// shows a file; `viewedFileName` is the archive's name as typed. False when
// the operator ended the run in the pick list.
bool LoadFromArchive(const ListTarget& v, ui::Terminal& terminal, const ArchiveFile& archive,
                     bool& addressFound, std::string& foundAddressText, std::string& viewedFileName);

// The whole of OpenViewedFile and Load at once, with no window to open;
// member names in code page 437.
bool LoadViewedFile(const ListTarget& v, ui::Terminal& terminal, const std::string& fileName,
                    bool& addressFound, std::string& foundAddressText, std::string& viewedFileName);

}  // namespace viewer

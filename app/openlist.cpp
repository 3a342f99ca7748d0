/*
 * Asks about marked files before a list is left, and runs the prompt that opens another list in
 * its place. OpenAnotherList lets MarksSettled decide first, then edits a name, completed through
 * NamesBeside and CompleteName. A path reaches ReplaceList only after it has been opened once for
 * reading; otherwise the bell sounds and a notice gives the error. Session carries the shared
 * screen, terminal and request list.
 */
#include "app/openlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/startup.h"
#include "base/filename.h"
#include "ui/lineeditor.h"
#include "viewer/popup.h"
#include "viewer/toprow.h"

namespace app {

namespace {

// The key the question was answered with; the wheel is no answer.
ui::Key Ask(Session& s, const std::string& first, const std::string& second) {
  // Two columns for the frame and one spare: a longest line of 50 gives 53, which on 80 columns
  // spans 14 to 66.
  const int width = static_cast<int>(std::max(first.size(), second.size())) + 3;
  const int left = (s.screen.columns() - width) / 2 + 1, top = s.screen.rows() / 2 - 1;
  const ui::Palette& p = s.palette;
  viewer::OpenPopup(s.screen, ui::WindowLayout{ui::Rect{left, top, left + width - 1, top + 3}, "",
                                               p.FrameAttr, p.HeaderAttr, p.TextAttr});
  struct Closer {
    ui::Screen& screen;
    ~Closer() { screen.CloseWindow(); }
  } closer{s.screen};
  s.screen.WriteInWindow(1, 1, first, p.TextAttr);
  s.screen.WriteInWindow(1, 2, second, p.TextAttr);
  ui::Key k;
  // A mouse press does end the wait, and MarksSettled then takes it as "any other key".
  do k = s.terminal.ReadKey(s.screen);
  while (k.mouse() && k.pointer.act != ui::Pointer::Act::Press);
  return k;
}

}  // namespace

bool MarksSettled(Session& s, Leaving why) {
  const int n = s.requestList.count;
  if (n == 0) return true;
  std::string first(1, ' ');
  first.append(std::to_string(n)).append(n == 1 ? " marked file" : " marked files").append(" not requested:");
  std::string second = n == 1 ? " G requests it, " : " G requests them, ";
  second += why == Leaving::End ? "Esc ends" : (n == 1 ? "Esc drops it" : "Esc drops them");
  second += ", any other key goes back";
  const ui::Key k = Ask(s, first, second);
  // Nothing is unmarked here; the request list keeps its entries when this returns true.
  if (k == ui::Key::Char(ui::chr::Esc)) return true;
  const auto g = ui::LetterKeys('G');
  if (std::find(g.begin(), g.end(), k) == g.end()) return false;
  if (s.createRequest) s.createRequest();
  // Counted afresh, since the request may have been abandoned or left marks behind; without
  // createRequest the count is unchanged and the list stays.
  return s.requestList.count == 0;
}

std::string CompleteName(const std::string& typed, const std::vector<std::string>& names) {
  const std::string dir(base::DirectoryOf(typed));
  const std::string part = typed.substr(dir.size());
  std::string common;
  bool any = false;
  for (const std::string& n : names) {
    if (!n.starts_with(part) || n == "./" || n == "../") continue;
    if (n.starts_with('.') && !part.starts_with('.')) continue;
    if (!any) {
      common = n;
      any = true;
      continue;
    }
    std::size_t i = 0;
    while (i < common.size() && i < n.size() && common[i] == n[i]) ++i;
    // Both names begin with `part`, so this never cuts below what was typed: "nodelist.001" and
    // "nodelist.002" leave "nodelist.00".
    common.resize(i);
  }
  return any ? dir + common : typed;
}

std::vector<std::string> NamesBeside(const std::string& typed) {
  std::string dir(base::DirectoryOf(typed));
  if (dir.empty()) dir.push_back('.');
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  // No names means CompleteName hands back the typed text unchanged.
  if (d == nullptr) return names;
  if (dir.back() != '/') dir += '/';
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    struct stat st;
    // stat follows links, so a link to a directory gets its "/" too; an entry that fails stat
    // keeps its plain name.
    if (::stat((dir + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) name += '/';
    names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void OpenAnotherList(Session& s) {
  if (!MarksSettled(s, Leaving::OtherList)) return;
  const ui::Palette& p = s.palette;
  viewer::OpenPopup(s.screen, ui::WindowLayout{ui::Rect{5, 7, 76, 11}, " Open File ", p.FrameAttr,
                                               p.HeaderAttr, p.TextAttr});
  std::string name = s.firstArgument;
  ui::EditExit exit;
  {
    // The inner block closes the popup before any notice is drawn or the list is replaced.
    struct Closer {
      ui::Screen& screen;
      ~Closer() { screen.CloseWindow(); }
    } closer{s.screen};
    ui::LineEditorField field{9, 7, 68, 255, p.TextAttr, 0x03};
    field.complete = [](const std::string& typed) { return CompleteName(typed, NamesBeside(typed)); };
    exit = ui::EditLine(s.screen, s.terminal, field, name);
  }
  if (exit == ui::EditExit::Cancelled || name.empty()) return;
  // A name that cannot be viewed leaves this list as it is.
  viewer::Viewer v = s.viewer();
  struct stat st;
  // Stays 0 only if the path opens for reading; O_NONBLOCK keeps a FIFO without a writer from
  // hanging the viewer.
  int error = 0;
  if (::stat(name.c_str(), &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd < 0)
    error = errno;
  else ::close(fd);
  if (error != 0) {
    s.terminal.Bell();
    viewer::ShowNotice(
        v, viewer::FitPlace(" Not open " + name + ": " + std::strerror(error), viewer::NoticeWidth(s.view)));
    return;
  }
  ReplaceList(s, name);
}

}  // namespace app

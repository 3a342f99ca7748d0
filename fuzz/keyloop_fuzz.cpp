// The viewer's command loop driven by any key sequence over a small list,
// with the real dialogs, the request writer, F5 and the request log. After
// every key the view and the request list must be sound.
//
// Input: a byte of settings (bits 0-1 the list, 2-3 the terminal size, 4-5
// the log template, 6 a BBS from the BBS list, 7 no BBS address), then the
// keys: a byte is a character key, a 0 takes the next byte as the scan code
// of an extended key (0xFF: a mouse event, from the two bytes after it;
// 0xFE: a new size of the terminal, picked by the byte after it).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "fido/address.h"
#include "fuzz/support.h"
#include "tests/support/scripted_terminal.h"
#include "viewer/keyloop.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"
#include "viewer/view.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKeys = 2000;
// Esc keys given once the script has run out; more than any nesting of
// dialogs and prefixes needs to close it all.
constexpr int kClosingEscapes = 16;

const char* const kLists[] = {"mixed.txt", "many.txt", "empty.txt", "long.txt"};

struct Place {
  fs::path dir;
  std::string netMail;
};
Place* place = nullptr;

std::string MixedList() {
  return "  The Station BBS, 2:5020/1234, files of the week\r\n"
         "\r\n"
         "FILES.ZIP    12345 01-02-97 This list, packed\r\n"
         "NODELIST.A12  250K 03-04-98 [12] The nodelist {{D [[F\r\n"
         "README 100 readme, no dot\r\n"
         "TOOLONGNAME.ZIP 5 too long a name\r\n"
         "\xFE"
         "DONE.ZIP 100 requested already\r\n"
         "GAME.EXE 1.5E3 05-06-99 7 Description after a counter\r\n"
         "A.B 1 x\r\n"
         "\xFF"
         "INFILE.ZIP 5 carries the queued marker in the file itself\r\n"
         "TAB.ZIP\t77\tfrom\ta\ttabbed\tline\r\n"
         "BIG.ARJ 99999999999 huge\r\n"
         "LONGDESC.ZIP 1 " +
         std::string(70, 'd') + "\r\n";
}

std::string ManyList() {
  std::string s;
  for (int i = 1; i <= 130; ++i)
    s += "F" + std::to_string(1000 + i) + ".ZIP " + std::to_string(i * 37) + " 01-01-99 d" +
         std::to_string(i) + "\r\n";
  return s;
}

std::string LongList() {
  std::string s;
  for (int i = 1; i <= 40; ++i) {
    if (i % 3 == 0) s += "Header line " + std::to_string(i) + " " + std::string(90, '-') + "\r\n";
    else
      s += "NAME" + std::to_string(i) + ".LZH " + std::to_string(i) + "K [0] " +
           std::string(60, static_cast<char>('a' + i % 26)) + " {{F[[D\r\n";
  }
  return s;
}

void Write(const fs::path& p, const std::string& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(std::fclose(f) == 0);
}

// Everything a run may have written goes; the lists stay.
void Clean() {
  for (const auto& e : fs::directory_iterator(place->dir)) {
    const std::string name = e.path().filename().string();
    bool list = false;
    for (const char* l : kLists) list = list || name == l;
    if (!list && name != "netmail") fs::remove_all(e.path());
  }
  for (const auto& e : fs::directory_iterator(place->netMail)) fs::remove_all(e.path());
}

void RemovePlace() {
  std::error_code ec;
  if (place) fs::remove_all(place->dir, ec);
}

// `fromFile`: lines that carried the queued marker in the file itself and
// have kept it; they are in no list.
// The checks give libFuzzer no coverage of their own: only the program's counts.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

NO_COVERAGE void CheckState(app::Session& s, std::vector<int>& fromFile) {
  const viewer::ViewState& v = s.view;
  FUZZ_CHECK(v.CursorRow >= 1 && v.CursorRow <= v.PageRows);
  FUZZ_CHECK(v.TopLine >= 1);
  const request::RequestList& list = s.requestList;
  FUZZ_CHECK(list.count >= 0 && list.count <= request::RequestList::kMax);
  std::vector<int> listed(static_cast<std::size_t>(v.LineCount) + 1, 0);
  for (int i = 1; i <= list.count; ++i) {
    const int n = list.slots[i];
    FUZZ_CHECK(n >= 1 && n <= v.LineCount);
    ++listed[n];
  }
  std::string line;
  auto queued = [&](int n) {
    FUZZ_CHECK(s.store->Read(n, line));
    return !line.empty() && static_cast<std::uint8_t>(line[0]) == viewer::MarkQueued;
  };
  std::erase_if(fromFile, [&](int n) { return !queued(n); });
  for (int n = 1; n <= v.LineCount; ++n) {
    const bool inFile = std::find(fromFile.begin(), fromFile.end(), n) != fromFile.end();
    // Every queued line is listed once, and every listed line is queued.
    FUZZ_CHECK(listed[n] == (queued(n) && !inFile ? 1 : 0));
  }
}

// Between commands the main window shows the store as it is: each text row
// its line from LeftColumn, in the colour of its marker and of the cursor,
// and the indicator the number of the current line.
NO_COVERAGE void CheckScreen(app::Session& s) {
  if (s.screen.windowCount() != 1) return;  // a dialog is open
  const viewer::ViewState& v = s.view;
  const ui::Palette& p = s.palette;
  // The indicator keeps to the right end of the row, whatever its width.
  const viewer::TopRowFields fields = viewer::TopRowOf(v);
  const std::string indicator = "Col" + viewer::RightAligned(v.CurrentLine(), fields.numberWidth);
  for (std::size_t i = 0; i < indicator.size(); ++i)
    FUZZ_CHECK(s.screen.at(fields.lineColumn + static_cast<int>(i), 1).ch ==
               static_cast<std::uint8_t>(indicator[i]));
  const int columns = s.screen.columns();
  std::string line;
  for (int r = 1; r <= v.PageRows; ++r) {
    const int n = v.TopLine + r - 1;
    line.clear();
    if (n <= v.LineCount) FUZZ_CHECK(s.store->Read(n, line));
    std::uint8_t marker = 0;
    if (!line.empty() && static_cast<std::uint8_t>(line[0]) >= viewer::MarkRequested) {
      marker = static_cast<std::uint8_t>(line[0]);
      line.erase(0, 1);
    }
    line.erase(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(v.LeftColumn - 1)));
    // A line that goes on past the edge has the mark in the last column.
    const std::size_t width = static_cast<std::size_t>(columns - 2);
    const bool more = line.size() > width;
    line.resize(width, ' ');
    if (more) line.back() = viewer::kMoreMark;
    const bool cursor = r == v.CursorRow;
    const std::uint8_t attr = marker == viewer::MarkQueued ? (cursor ? p.CursorQueuedAttr : p.QueuedAttr)
                              : marker == viewer::MarkRequested
                                  ? (cursor ? p.CursorRequestedAttr : p.RequestedAttr)
                                  : (cursor ? p.CursorAttr : p.TextAttr);
    // The text a search found, on the cursor line, in its own colour.
    // Its column may lie left of the window when the list is scrolled
    // sideways: the rest of it still shows.
    const bool hitShown = cursor && n == v.HitLine;
    const int hit = v.HitAt - (marker != 0 ? 1 : 0) - (v.LeftColumn - 1) + 2;
    for (int x = 2; x <= columns - 1; ++x) {
      const bool found = hitShown && x >= hit && x < hit + v.HitLength;
      FUZZ_CHECK(s.screen.at(x, r + 1) ==
                 (ui::Cell{static_cast<std::uint8_t>(line[x - 2]), found ? p.HitAttr : attr}));
    }
  }
}

std::vector<int> MarkedInFile(app::Session& s) {
  std::vector<int> lines;
  std::string line;
  for (int n = 1; n <= s.view.LineCount; ++n)
    if (s.store->Read(n, line) && !line.empty() && static_cast<std::uint8_t>(line[0]) == viewer::MarkQueued)
      lines.push_back(n);
  return lines;
}

// The keys of every named command as dictionary entries of the input's
// form (a character, or 0 and a scan code).
std::string CommandKeyEntries() {
  std::string out;
  char hex[8];
  for (const app::NamedCommand& c : app::NamedCommands()) {
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const ui::Key k = c.keys[i];
      out += std::string(c.name) + "_" + std::to_string(i) + "=\"";
      if (k.extended()) out += "\\x00";
      std::snprintf(hex, sizeof hex, "\\x%02X", k.extended() ? k.scan : k.ch);
      out += hex;
      out += "\"\n";
    }
  }
  return out;
}

// libFuzzer reads its dictionary after this start-up: the one given (the
// keys of the dialogs, texts for their fields) with the command keys added,
// written into `dir`.
std::string DictionaryWithCommandKeys(const std::string& given, const fs::path& dir) {
  std::string text;
  if (FILE* f = std::fopen(given.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  const fs::path combined = dir / "keyloop.dict";
  Write(combined, text + CommandKeyEntries());
  return combined.string();
}

// The run moves to the temporary directory, so the paths libFuzzer is
// given (corpus, artifacts, dictionary) are made absolute first; the
// dictionary gains the command keys.
void AbsolutePaths(int* argc, char*** argv, const fs::path& dir) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::string cwd = fs::current_path().string() + "/";
  bool artifacts = false;
  args.assign(*argv, *argv + *argc);
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string& a = args[i];
    if (a.empty()) continue;
    if (a[0] != '-') {
      if (a[0] != '/') a = cwd + a;
      continue;
    }
    for (const char* flag :
         {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="}) {
      const std::string f(flag);
      if (a.starts_with(f) && a.size() > f.size() && a[f.size()] != '/') a.insert(f.size(), cwd);
    }
    artifacts = artifacts || a.starts_with("-artifact_prefix=");
    if (a.starts_with("-dict=")) a = "-dict=" + DictionaryWithCommandKeys(a.substr(6), dir);
  }
  if (!artifacts) args.push_back("-artifact_prefix=" + cwd);
  pointers.clear();
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A tmpfs when there is one: the request writer syncs each message.
  fs::path base = fs::temp_directory_path();
  if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  std::string pattern = (base / "zembrik-fuzz-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  place = new Place{pattern, pattern + "/netmail/"};
  AbsolutePaths(argc, argv, place->dir);
  fs::create_directory(place->netMail);
  Write(place->dir / kLists[0], MixedList());
  Write(place->dir / kLists[1], ManyList());
  Write(place->dir / kLists[2], "");
  Write(place->dir / kLists[3], LongList());
  // F5 writes its BBS list into the current directory.
  fs::current_path(place->dir);
  std::atexit(RemovePlace);
  return 0;
}

// 0 and this byte: no key but a resize, to the size the next byte picks.
constexpr std::uint8_t kResize = 0xFE;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  Clean();

  // Terminal sizes from the smallest the program takes on.
  static const int kSizes[][2] = {{25, 80}, {26, 80}, {30, 100}, {50, 132}};
  ui::ScriptedTerminal term(kSizes[(flags >> 2) & 3][0], kSizes[(flags >> 2) & 3][1]);
  {
    app::Session s{term};
    s.storeBudget = 2 * viewer::LineStore::kPageBytes;
    s.settings.Name = "Ivan Petrov";
    s.settings.Address = "2:5020/9999.1";
    s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
    s.settings.NetMail = place->netMail;
    s.settings.Attrib = "Pvt Loc FReq";
    static const char* const kPictures[] = {"[[F          [0000] [[D", "{{F {{D",
                                            "{{T {{t {{A [[N.[[E {{|_[[D", ""};
    s.settings.Picture = kPictures[(flags >> 4) & 3];
    s.settings.BBSList = "zembrik.frq";
    s.settings.Flag = "netmail.flg";
    config::BindText(s.settings.BBSList, s.requestLog);
    s.bbs.ToName = "Sergey Volkov";
    s.bbs.FromList = flags & 0x40;
    s.bbs.BbsAddressText = flags & 0x80 ? "" : "2:5020/1234";
    s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
    s.clock = [] { return base::DateTime{2024, 3, 5, 14, 5, 9, 42}; };

    std::string error;
    FUZZ_CHECK(app::StartViewer(s, kLists[flags & 3], error));
    const viewer::KeyTable table = app::BuildKeyTable(s);
    std::vector<int> fromFile = MarkedInFile(s);

    std::size_t keys = 0;
    for (std::size_t i = 1; i < size && keys < kMaxKeys; ++i, ++keys) {
      if (data[i] == 0 && i + 3 < size && data[i + 1] == ui::scan::Mouse) {
        // A mouse event: what it did and its cell from the next two bytes.
        ui::Pointer p;
        p.act = (data[i + 2] & 3) == 1   ? ui::Pointer::Act::WheelUp
                : (data[i + 2] & 3) == 2 ? ui::Pointer::Act::WheelDown
                                         : ui::Pointer::Act::Press;
        p.clicks = (data[i + 2] & 3) == 3 ? 2 : 1;
        p.row = static_cast<std::uint16_t>((data[i + 2] >> 2) % 27);
        p.col = static_cast<std::uint16_t>(data[i + 3] % 82);
        term.Push(ui::Key::Mouse(p));
        i += 3;
      } else if (data[i] == 0 && i + 2 < size && data[i + 1] == kResize) {
        // A new size of the terminal, too small for the program among them.
        static const int kNewSizes[][2] = {{24, 80}, {25, 80}, {43, 132}, {60, 200}, {20, 60}, {23, 80}};
        const auto& n = kNewSizes[data[i + 2] % 6];
        term.Resize(n[0], n[1]);
        i += 2;
      } else if (data[i] == 0 && i + 1 < size) {
        // Another list (F3, Alt-F, Ctrl-K D) replaces what the checks
        // follow, and could name any file; its session tests cover it.
        if (data[i + 1] == ui::scan::F3 || data[i + 1] == ui::scan::AltF) {
          ++i;
          continue;
        }
        term.Push(ui::Key::Ext(data[++i]));
      } else if (data[i] != ui::chr::CtrlK) {
        term.Push(ui::Key::Char(data[i]));
      }
    }
    int escapes = 0;
    term.onRead = [&](const ui::Screen&) {
      CheckState(s, fromFile);
      CheckScreen(s);
      if (term.pendingKeys() == 0 && escapes < kClosingEscapes) {
        ++escapes;
        term.Push(ui::Key::Char(ui::chr::Esc));
      }
    };
    // An Esc of the script ends the loop; the script then goes on in a new one.
    do {
      try {
        viewer::KeyLoop(term, s.screen, table);
      } catch (const ui::ScriptExhausted&) {
        FUZZ_CHECK(false && "Esc keys close every window and end the loop");
      }
      CheckState(s, fromFile);
    } while (term.pendingKeys() != 0);

    // No message is left half written under its hidden name.
    for (const auto& e : fs::directory_iterator(place->netMail)) {
      const std::string name = e.path().filename().string();
      FUZZ_CHECK(name.size() > 4 && name.ends_with(".msg") && name[0] != '.');
      FUZZ_CHECK(e.is_regular_file() && fs::file_size(e.path()) > 190);
    }
    FUZZ_CHECK(s.screen.windowCount() == 1);
  }
  // The swap file goes with the session.
  struct stat st;
  FUZZ_CHECK(::lstat(viewer::LineStore::kSwapName, &st) != 0);
  return 0;
}

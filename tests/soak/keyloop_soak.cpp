// The viewer's key loop over a list of 64000 lines, with the line store
// kept to a single page in memory, driven by random keys from every key
// table and dialog (a fixed seed). Memory is sampled as it runs: after a
// warm-up it must stay within a small bound.
//
//   keyloop_soak [KEYS [SEED]]     (1,000,000 keys and seed 1 by default)
//
// Prints the figures; exit code 0 when memory held, 1 when it grew, 2 on
// a stop, a broken invariant or a key script that ran out early.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cmdline.h"
#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "base/stop.h"
#include "fido/address.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "viewer/keyloop.h"
#include "viewer/search.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZEMBRIK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMBRIK_ASAN 1
#endif
#endif
#ifdef ZEMBRIK_ASAN
// From the sanitizer's allocator (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;
using ui::Key;
namespace sc = ui::scan;

// The heap in use: what the allocator has handed out and not taken back.
std::size_t HeapInUse() {
#ifdef ZEMBRIK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

struct Weighted {
  Key key;
  int weight;
};

// How often a command's key comes: moves and marks often, keys that search
// the whole list rarely, so a million keys take minutes, not hours.
int Weight(const app::NamedCommand& c, Key k) {
  const std::string_view n = c.name;
  if (n == "LineUp" || n == "LineDown" || n == "PageUp" || n == "PageDown" || n == "GoTop" || n == "GoBottom")
    return 12;
  if (n == "ToggleMark") return k == Key::Char(ui::chr::Space) ? 24 : 12;
  if (n == "RequestDialog") return 6;
  if (n == "MarkThenDialog") return 3;
  if (n == "Exit") return k == Key::Char(ui::chr::Esc) ? 4 : 1;
  return 1;
}

// Every key of every named command, every key the dialogs and the list
// editor take, and typed characters for the fields.
std::vector<Weighted> KeyAlphabet() {
  std::vector<Weighted> keys;
  for (const app::NamedCommand& c : app::NamedCommands())
    for (Key k : c.keys) keys.push_back({k, Weight(c, k)});
  auto ext = [&](std::initializer_list<std::uint8_t> scans, int w) {
    for (std::uint8_t s : scans) keys.push_back({Key::Ext(s), w});
  };
  auto chars = [&](std::initializer_list<std::uint8_t> cs, int w) {
    for (std::uint8_t c : cs) keys.push_back({Key::Char(c), w});
  };
  ext({sc::Left, sc::Right}, 12);
  chars({ui::chr::Tab, ui::chr::Backspace}, 3);
  ext({sc::ShiftTab, sc::Del, sc::CtrlLeft, sc::CtrlRight}, 3);
  // Characters typed into fields (in the viewer they do nothing).
  for (char c : std::string("ABCDEHIKMOPRSTUXZ0123456789.:/*?-_ "))
    keys.push_back({Key::Char(static_cast<std::uint8_t>(c)), 2});
  chars({0x01, 0x7F, 0xB3, 0xFF}, 1);
  // Keys nothing binds.
  ext({sc::F2, sc::F3, sc::F4, sc::F6, sc::F8, sc::F9}, 1);
  return keys;
}

// A fixed sequence of keys from a seed, the same on every platform.
class KeySource {
 public:
  explicit KeySource(std::uint64_t seed) : state_(seed * 2654435761u + 1), alphabet_(KeyAlphabet()) {
    for (const Weighted& w : alphabet_) total_ += w.weight;
  }
  Key Next() {
    int r = static_cast<int>(NextRandom() % static_cast<std::uint64_t>(total_));
    for (const Weighted& w : alphabet_) {
      if (r < w.weight) return w.key;
      r -= w.weight;
    }
    return alphabet_.back().key;
  }

 private:
  std::uint64_t NextRandom() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
  std::vector<Weighted> alphabet_;
  int total_ = 0;
};

std::string ListOf64000Lines() {
  std::string s;
  s.reserve(64000 * 48);
  const char* words[] = {"archiver", "editor", "DOORS", "nodelist", "Text", "pointlist", "GAMES", "utils"};
  for (int i = 1; i <= 64000; ++i) {
    if (i % 50 == 1) {
      s += "   Area " + std::to_string(i / 50) + ": " + words[i % 8] + "\r\n";
      continue;
    }
    s += 'F';
    s += std::to_string(i) + ".ZIP " + std::to_string(1000 + i % 9000) + " 01-02-97 " + words[i % 8] +
         " file " + std::to_string(i) + "\r\n";
  }
  return s;
}

// Removes what `dir` holds; how many files that was.
int RemoveFilesIn(const std::string& dir) {
  std::error_code ec;
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) n += fs::remove(e.path(), ec) ? 1 : 0;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (keys < 1000) {
    std::fprintf(stderr, "keyloop_soak: at least 1000 keys\n");
    return 2;
  }

  testsupport::TempDir dir;
  // F5 writes the BBS list into the current directory.
  fs::current_path(dir.path());
  const std::string netMail = dir / "netmail/";
  fs::create_directory(netMail);

  ui::ScriptedTerminal term(25, 80);
  app::Session s(term);
  s.swapName = dir / "TmpView.$$$";
  s.storeBudget = viewer::LineStore::kPageBytes;
  s.palette = app::DefaultPalette();
  s.settings.Name = "Soak Test";
  s.settings.Address = "2:5020/9999.1";
  s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
  s.settings.NetMail = netMail;
  s.settings.Attrib = "Pvt Loc FReq";
  s.settings.Picture = "[[F          [0000] [[D";
  s.settings.BBSList = dir / "zembrik.frq";
  s.settings.Flag = dir / "netmail.flg";
  s.bbs.ToName = "SysOp...";
  s.clock = [] { return base::DateTime{2024, 3, 5, 14, 5, 9, 42}; };
  std::vector<std::string> shown;
  s.messages = [&shown](std::string_view l) {
    if (shown.size() < 10) shown.emplace_back(l);
  };
  config::BindText(s.settings.BBSList, s.requestLog);

  std::string error;
  if (!app::StartViewer(s, dir.Write("list.txt", ListOf64000Lines()), error)) {
    std::fprintf(stderr, "keyloop_soak: %s\n", error.c_str());
    return 2;
  }
  if (s.view.LineCount != 64000 || !s.store->readsFile()) {
    std::fprintf(stderr, "keyloop_soak: %d lines\n", s.view.LineCount);
    return 2;
  }
  const viewer::KeyTable table = app::BuildKeyTable(s);
  {
    // A search over the whole list first: the buffer the store keeps for
    // it is made once, before the warm-up, whenever the keys come to one.
    viewer::Viewer v = s.viewer();
    viewer::SearchState search;
    search.SearchText = "never in the list";
    viewer::SearchForward(v, search);
    s.view.TopLine = s.view.CursorRow = 1;
    viewer::RedrawPage(v);
  }

  KeySource source(seed);
  const long warmUp = keys / 10;
  const long sampleEvery = 1000;
  long given = 0;
  long written = 0;
  std::size_t heapStart = HeapInUse(), rssStart = ResidentBytes();
  std::size_t heapBase = 0, rssBase = 0, heapMax = 0, rssMax = 0;
  bool warm = false;
  std::string broken;
  term.onRead = [&](const ui::Screen&) {
    if (s.view.CursorRow < 1 || s.view.CursorRow > s.view.PageRows || s.view.TopLine < 1 ||
        s.requestList.count < 0 || s.requestList.count > 100) {
      if (broken.empty())
        broken = "after key " + std::to_string(given) + ": row " + std::to_string(s.view.CursorRow) +
                 ", top " + std::to_string(s.view.TopLine) + ", queued " +
                 std::to_string(s.requestList.count);
    }
    if (given % sampleEvery == 0) {
      // Requests pile up as files, not memory: cleared so numbering stays low.
      written += RemoveFilesIn(netMail);
      std::error_code ec;
      fs::remove(s.settings.BBSList, ec);
      const std::size_t heap = HeapInUse(), rss = ResidentBytes();
      if (given >= warmUp && !warm) {
        warm = true;
        heapBase = heapMax = heap;
        rssBase = rssMax = rss;
      } else if (warm) {
        heapMax = std::max(heapMax, heap);
        rssMax = std::max(rssMax, rss);
      }
    }
    if (given < keys && broken.empty()) {
      // Now and then the terminal takes another size for a hundred keys,
      // one too small among them; memory is sampled at the first size.
      static constexpr int kSizes[][2] = {{24, 80}, {43, 132}, {60, 200}, {20, 60}};
      if (given % 5000 == 2500) term.Resize(kSizes[given / 5000 % 4][0], kSizes[given / 5000 % 4][1]);
      if (given % 5000 == 2600) term.Resize(25, 80);
      term.Push(source.Next());
      ++given;
    }
  };

  const auto start = std::chrono::steady_clock::now();
  long loops = 0;
  try {
    while (given < keys && broken.empty()) {
      viewer::KeyLoop(term, s.screen, table);
      ++loops;
    }
  } catch (const ui::ScriptExhausted&) {
    // The last key was read inside a dialog.
  } catch (const base::FatalCondition& f) {
    std::fprintf(stderr, "keyloop_soak: fatal after key %ld: %s\n", given, f.message.c_str());
    return 2;
  } catch (const base::IoErrorStop& e) {
    std::fprintf(stderr, "keyloop_soak: I/O stop after key %ld: %s: %d\n", given, e.file.c_str(), e.error);
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t heapEnd = HeapInUse(), rssEnd = ResidentBytes();
  heapMax = std::max(heapMax, heapEnd);
  rssMax = std::max(rssMax, rssEnd);
  written += RemoveFilesIn(netMail);

  std::printf("keys %ld (seed %llu) in %.1f s, %.0f keys/s; %ld loop ends, %ld messages written, %d bells\n",
              given, static_cast<unsigned long long>(seed), seconds, static_cast<double>(given) / seconds,
              loops, written, term.bells);
  std::printf("resident: start %zu kB, after warm-up %zu kB, highest after %zu kB, end %zu kB\n",
              rssStart / 1024, rssBase / 1024, rssMax / 1024, rssEnd / 1024);
  std::printf("heap in use: start %zu B, after warm-up %zu B, highest after %zu B, end %zu B\n", heapStart,
              heapBase, heapMax, heapEnd);
  for (const std::string& l : shown) std::printf("shown: %s\n", l.c_str());

  if (!broken.empty()) {
    std::fprintf(stderr, "keyloop_soak: invariant broken %s\n", broken.c_str());
    return 2;
  }
  if (given < keys) {
    std::fprintf(stderr, "keyloop_soak: only %ld keys given\n", given);
    return 2;
  }
  // After the warm-up the heap may move by a few buffers (a search text,
  // a form's fields), never by a growing amount.
  constexpr std::size_t kHeapBound = 64 * 1024;
  constexpr std::size_t kResidentBound = 1024 * 1024;
  bool held = heapMax <= heapBase + kHeapBound;
#ifndef ZEMBRIK_ASAN
  held = held && rssMax <= rssBase + kResidentBound;
#endif
  if (!held) {
    std::fprintf(stderr, "keyloop_soak: memory grew after the warm-up (bounds: heap %zu B, resident %zu B)\n",
                 kHeapBound, kResidentBound);
    return 1;
  }
  return 0;
}

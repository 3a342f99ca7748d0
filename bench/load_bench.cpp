// Loading a 64000-line BBS file list into the line store (plain, and from
// inside archives), an archive bomb, and drawing a page from the loaded
// store, on a session with a scripted terminal.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/startup.h"
#include "tests/support/archives.h"
#include "tests/support/scripted_terminal.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/loader.h"
#include "viewer/reading/viewedfile.h"
#include "viewer/search.h"
#include "viewer/view.h"

namespace {

constexpr int kLines = 64000;

// A deterministic file list in DOS form: a box-drawn banner, areas with
// separators, entries "NAME.EXT  size  date  description" (some with tabs,
// counters, code page 866 descriptions), continuation lines, about 9 % of
// lines longer than 78 and a few longer than 255, CR LF, a final Ctrl-Z.
// No FidoNet address, so the loader looks for one in every line.
class ListWriter {
 public:
  explicit ListWriter(std::uint32_t seed) : rng_(seed) {}

  std::string Generate(int lines) {
    Banner();
    int left = 0;
    bool tabs = false;
    while (count_ < lines - 2) {
      if (left <= 0) {
        Area();
        left = Pick(20, 400);
        tabs = Chance(15);
      }
      Entry(tabs);
      for (int c = Pick(0, 3); c > 0 && count_ < lines - 2; --c) Continuation();
      --left;
    }
    while (count_ < lines - 1) Line("");
    Line("End of list");
    out_ += '\x1A';
    return out_;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(0, 999) < percent * 10; }
  bool ChancePerMille(int perMille) { return Pick(0, 999) < perMille; }

  void Line(const std::string& text) {
    out_ += text;
    out_ += "\r\n";
    ++count_;
  }

  std::string Word(bool cyrillic) {
    static const char* const english[] = {
        "utility",  "program", "for",    "DOS",     "and",     "Windows", "with",    "full",
        "source",   "code",    "new",    "release", "fixed",   "bugs",    "tosser",  "mailer",
        "nodelist", "editor",  "viewer", "game",    "door",    "BBS",     "FidoNet", "points",
        "modem",    "driver",  "patch",  "update",  "archive", "manager", "v2.04g",  "OS/2"};
    if (!cyrillic) return english[Pick(0, 31)];
    // Small letters of code page 866: 0xA0-0xAF and 0xE0-0xEF.
    std::string w;
    for (int n = Pick(3, 10); n > 0; --n) {
      const int k = Pick(0, 31);
      w += static_cast<char>(k < 16 ? 0xA0 + k : 0xE0 + k - 16);
    }
    return w;
  }

  // Words up to `target` characters (at least one word).
  std::string Words(int target, bool cyrillic) {
    std::string s = Word(cyrillic);
    for (;;) {
      const std::string w = Word(cyrillic);
      if (static_cast<int>(s.size() + 1 + w.size()) > target) return s;
      s += " " + w;
    }
  }

  int DescriptionWidth(int used) {
    if (ChancePerMille(3)) return Pick(260, 400);
    if (Chance(9)) return Pick(80, 240) - used;
    return 78 - used - Pick(1, 4);
  }

  void Banner() {
    const std::string bar(76, '\xCD');
    Line("\xC9" + bar + "\xBB");
    for (const char* t : {"      The Black Cat Station BBS  -  complete file list",
                          "      +7-095-555-0123   24h   V.34 28800"}) {
      std::string row = t;
      row.resize(76, ' ');
      Line("\xBA" + row + "\xBA");
    }
    Line("\xC8" + bar + "\xBC");
    Line("");
  }

  void Area() {
    ++area_;
    const std::string sep(78, Chance(50) ? '\xC4' : '=');
    Line("");
    Line(sep);
    Line(" Area " + std::to_string(area_) + " : Utilities and archivers");
    Line(sep);
    Line("");
  }

  void Entry(bool tabs) {
    static const char* const ext[] = {"ZIP", "ZIP", "ARJ", "RAR", "LZH", "EXE", "TXT", "GIF"};
    std::string name = "FILE" + std::to_string(Pick(0, 9999));
    name += std::string(".") + ext[Pick(0, 7)];
    name.resize(12, ' ');
    const int bytes = Pick(100, 4000000);
    std::string size = Chance(30) ? std::to_string(bytes / 1024 + 1) + "K" : std::to_string(bytes);
    size.insert(0, size.size() < 8 ? 8 - size.size() : 0, ' ');
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", Pick(1, 12), Pick(1, 28), Pick(94, 98));
    std::string head = name + (tabs ? "\t" : " ") + size + " " + date + " ";
    if (Chance(20)) {
      head += '[';
      head += std::to_string(Pick(0, 99));
      head += "] ";
    }
    Line(head + Words(DescriptionWidth(static_cast<int>(head.size())), Chance(15)));
  }

  void Continuation() {
    const int kind = Pick(0, 3);
    const std::string lead = kind == 0   ? std::string(31, ' ')
                             : kind == 1 ? std::string(30, ' ') + "| "
                             : kind == 2 ? "| "
                                         : "\t\t\t\t ";
    Line(lead + Words(DescriptionWidth(kind == 3 ? 33 : static_cast<int>(lead.size())), Chance(15)));
  }

  std::mt19937 rng_;
  std::string out_;
  int count_ = 0;
  int area_ = 0;
};

// The generated list in a directory of its own, which also holds the swap
// files; removed at the end.
struct Workspace {
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zembrik-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    list = dir + "/list64k.txt";
    const std::string bytes = ListWriter(1).Generate(kLines);
    size = bytes.size();
    std::ofstream(list, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    using testsupport::ArchiveKind;
    for (ArchiveKind k : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz})
      archives.push_back(testsupport::WriteBytes(
          dir + "/list64k." + testsupport::KindName(k),
          testsupport::ArchiveBytes(k,
                                    {{"FILES.TXT", bytes}, {"LOGO.GIF", std::string("GIF89a\0\0\0", 9)}})));
    bomb = testsupport::WriteBytes(dir + "/bomb.tgz", testsupport::TarGzBomb(1024));
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, list;
  std::vector<std::string> archives;  // zip, 7z, tar.xz
  std::string bomb;                   // 1 GiB of lines in a tar.gz
  std::size_t size = 0;
};

const Workspace& Files() {
  static const Workspace w;
  return w;
}

// What the program's start-up puts together before loading: the main
// window over the whole screen and an empty store with the default budget.
struct Viewing {
  Viewing() {
    // Each its own swap file: a store never shares one with another.
    static int count = 0;
    s.swapName = Files().dir + "/TmpView" + std::to_string(++count) + ".$$$";
    ui::Screen& scr = s.screen;
    scr.explode = false;
    s.view.PageRows = scr.rows() - 2;
    scr.OpenWindow(ui::WindowLayout{ui::Rect{1, 1, 80, scr.rows()}, "", s.palette.FrameAttr,
                                    s.palette.HeaderAttr, s.palette.TextAttr});
    s.mainWindowOpen = true;
    auto created = viewer::LineStore::Create(s.swapName, viewer::LineStore::kDefaultBudget);
    if (!created.store) std::abort();
    s.store = std::move(created.store);
  }
  void Load(const std::string& list = Files().list) {
    viewer::Viewer v = s.viewer();
    viewer::LoadFile(v, list, s.addressFound, s.foundAddressText, s.viewedFileName);
  }
  // As start-up loads: an archive's one text.
  void LoadViewed(const std::string& file) {
    viewer::Viewer v = s.viewer();
    viewer::LoadViewedFile(v, term, file, s.addressFound, s.foundAddressText, s.viewedFileName);
  }

  ui::ScriptedTerminal term{25, 80};
  app::Session s{term};
};

// Each iteration a fresh start-up, only `load` timed; `loaded` judges
// what it loaded, `error` tells when it did not.
template <typename Load, typename Loaded>
void FreshLoads(benchmark::State& state, Load load, Loaded loaded, const char* error) {
  for (auto _ : state) {
    state.PauseTiming();
    auto viewing = std::make_unique<Viewing>();
    state.ResumeTiming();
    load(*viewing);
    state.PauseTiming();
    if (!loaded(viewing->s.view)) state.SkipWithError(error);
    viewing.reset();
    state.ResumeTiming();
  }
}

void BM_LoadFile(benchmark::State& state) {
  const Workspace& files = Files();
  FreshLoads(
      state,
      [](Viewing& v) {
        v.Load();
        benchmark::DoNotOptimize(v.s.view.LineCount);
      },
      [](const viewer::ViewState& view) { return view.LineCount == kLines; }, "not every line was loaded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
  state.counters["file_MB"] = static_cast<double>(files.size) / 1e6;
  state.counters["lines"] = kLines;
}

// A list of a million lines beside the other files, made when first asked for.
const std::string& MillionLines() {
  static const std::string path = [] {
    // bench/launch.py hands in its own list, so that wc -l counts the same file.
    if (const char* given = std::getenv("ZEMBRIK_BENCH_LIST1M")) return std::string(given);
    const std::string p = Files().dir + "/list1m.txt";
    const std::string bytes = ListWriter(2).Generate(1'000'000);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

// What End waits for on a list of a million lines: its lines counted where
// they lie, an offset kept for each 128.
void BM_LoadMillion(benchmark::State& state) {
  const std::string& list = MillionLines();
  FreshLoads(
      state, [&list](Viewing& v) { v.Load(list); },
      [](const viewer::ViewState& view) { return view.LineCount >= 1'000'000; }, "not every line was loaded");
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(list)) / 1e6;
}

// The same list from inside an archive (arg: zip, 7z, tar.xz), a picture
// and a small text beside it: listing, then reading the text.
void BM_LoadArchived(benchmark::State& state) {
  const std::string& file = Files().archives.at(static_cast<std::size_t>(state.range(0)));
  FreshLoads(
      state, [&file](Viewing& v) { v.LoadViewed(file); },
      [](const viewer::ViewState& view) { return view.LineCount == kLines; }, "not every line was loaded");
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

// What unpacking the same archive alone costs, as `xz -dc` (tar.xz: the
// stream unpacked whole) or reading each file of the 7z once: the floor
// for LoadFile/7z and LoadFile/tar.xz, which unpack it once.
void BM_UnpackAlone(benchmark::State& state) {
  const std::string& file = Files().archives.at(static_cast<std::size_t>(state.range(0)));
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    struct archive* a = archive_read_new();
    archive_read_support_filter_xz(a);
    if (state.range(0) == 2) archive_read_support_format_raw(a);
    else archive_read_support_format_7zip(a);
    std::size_t total = 0;
    archive_entry* e = nullptr;
    if (archive_read_open_filename(a, file.c_str(), 64 * 1024) == ARCHIVE_OK)
      while (archive_read_next_header(a, &e) == ARCHIVE_OK)
        for (la_ssize_t n; (n = archive_read_data(a, block.data(), block.size())) > 0;)
          total += static_cast<std::size_t>(n);
    archive_read_free(a);
    if (total < Files().size) state.SkipWithError("the archive was not unpacked");
    benchmark::DoNotOptimize(total);
  }
}

// A tar.gz that unpacks to 1 GiB of lines: it stops at the byte cap of
// 256 MiB, its lines of 33 bytes cut there.
void BM_LoadBomb(benchmark::State& state) {
  FreshLoads(
      state, [](Viewing& v) { v.LoadViewed(Files().bomb); },
      [](const viewer::ViewState& view) {
        return view.LineCount == static_cast<int>((viewer::kMaxTextBytes + 32) / 33) && view.TextCut;
      },
      "the bomb did not stop at the cap");
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(Files().bomb)) / 1e6;
  state.counters["unpacks_to_MB"] = static_cast<double>(std::uint64_t{1} << 30) / 1e6;
}

Viewing& Loaded() {
  static Viewing v;
  static const bool loaded = (v.Load(), true);
  (void)loaded;
  return v;
}

// The same page again and again: every record is in memory.
void BM_RedrawPageSame(benchmark::State& state) {
  Viewing& l = Loaded();
  l.s.view.TopLine = kLines / 2;
  viewer::Viewer v = l.s.viewer();
  for (auto _ : state) viewer::RedrawPage(v);
  benchmark::DoNotOptimize(l.s.screen.at(2, 2));
}

// Pages far apart across the file, so records come back from the swap file.
void BM_RedrawPageScattered(benchmark::State& state) {
  Viewing& l = Loaded();
  viewer::Viewer v = l.s.viewer();
  const int pages = kLines - l.s.view.PageRows;
  int top = 1;
  for (auto _ : state) {
    top = (top + 23 * 1553) % pages + 1;
    l.s.view.TopLine = top;
    viewer::RedrawPage(v);
  }
  benchmark::DoNotOptimize(l.s.screen.at(2, 2));
}

// A text the list never holds: every line from the top to the end is read
// and scanned.
void BM_SearchForwardAbsent(benchmark::State& state) {
  Viewing& l = Loaded();
  viewer::Viewer v = l.s.viewer();
  viewer::SearchState search;
  search.SearchText = "qzxjv";
  for (auto _ : state) {
    l.s.view.TopLine = 1;
    l.s.view.CursorRow = 1;
    search.LastMatch = 0;
    viewer::SearchForward(v, search);
    if (search.SearchLine != kLines) state.SkipWithError("the search did not reach the end");
  }
  state.counters["lines"] = kLines;
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A resize of 200 x 60 to 80 x 24 and back with a million lines open, the
// Find window's size of window over the main one: each timed on its own.
void BM_Resize(benchmark::State& state) {
  static const std::string& list = MillionLines();
  ui::ScriptedTerminal term{60, 200};
  app::Session s{term};
  s.swapName = Files().dir + "/TmpViewResize.$$$";
  std::string error;
  if (!app::StartViewer(s, list, error) || s.view.LineCount != 1'000'000) {
    state.SkipWithError("the list did not load");
    return;
  }
  s.screen.explode = false;
  s.view.TopLine = 500'000;
  s.view.CursorRow = 30;
  s.screen.OpenWindow(ui::WindowLayout{ui::Rect{5, 7, 76, 11}, " Find String ", 0x30, 0x30, 0x1B});
  const long before = PeakKilobytes();
  bool small = false;
  for (auto _ : state) {
    small = !small;
    if (small) term.resized(24, 80);
    else term.resized(60, 200);
  }
  if (s.view.CurrentLine() != 500'029) state.SkipWithError("the cursor left its line");
  state.counters["peak_growth_kB"] = static_cast<double>(PeakKilobytes() - before);
  state.counters["cells_200x60_kB"] = 200.0 * 60 * sizeof(ui::Cell) / 1024;
  s.screen.CloseWindow();
  if (s.store) s.store->Dispose();
}

// A million lines searched from the top for the text of the last line.
void BM_SearchMillion(benchmark::State& state) {
  static Viewing v;
  static const bool loaded = (v.Load(MillionLines()), true);
  (void)loaded;
  viewer::Viewer viewer = v.s.viewer();
  viewer::SearchState search;
  search.SearchText = "end of list";
  for (auto _ : state) {
    v.s.view.TopLine = 1;
    v.s.view.CursorRow = 1;
    search.LastMatch = 0;
    viewer::SearchForward(viewer, search);
    if (v.s.view.CurrentLine() != v.s.view.LineCount) state.SkipWithError("the last line was not found");
  }
}

}  // namespace

BENCHMARK(BM_Resize)->Name("Resize/200x60_80x24_1M")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMillion)->Name("SearchForward/1M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchForwardAbsent)->Name("SearchForward/absent")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Name("LoadFile")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMillion)->Name("LoadFile/1M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchived)->Name("LoadFile/zip")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchived)->Name("LoadFile/7z")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchived)->Name("LoadFile/tar.xz")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackAlone)->Name("UnpackAlone/7z")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackAlone)->Name("UnpackAlone/tar.xz")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBomb)->Name("LoadFile/bomb_1GiB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPageSame)->Name("RedrawPage/same_page")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawPageScattered)->Name("RedrawPage/scattered_pages")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// A nodelist of 30,000 entries: what reading it and looking up the BBS
// adds to the start (plain, packed the first time, packed from the cache),
// and a search by part of a name, as F2 in the request dialog runs it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/text.h"
#include "fido/nodelist.h"
#include "tests/support/archives.h"
#include "viewer/reading/nodelistfile.h"

namespace {

// Zones end at multiples of a quarter of this, 7,500, 15,000, 22,500 and 30,000. Zone, host and
// node lines all count towards it; the two closing lines of the last net come on top.
constexpr int kEntries = 30000;

// Zones, regions, nets of 20 to 200 nodes, hubs, now and then Pvt, Hold,
// Down; names in Latin and in code page 866; about 100 bytes a line.
std::string MakeNodelist() {
  // A fixed seed gives the same list on each run with the same standard library, so timings can be
  // compared. Both bounds of pick are inclusive, so its upper bounds below must stay one less than
  // the array sizes.
  std::mt19937 rng(359);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const kFirst[] = {
      "Ivan", "Anna", "Oleg", "Boris", "Olga", "John", "Mark", "\x88\xA2\xA0\xAD", "\x8E\xAB\xEC\xA3\xA0"};
  static const char* const kLast[] = {"Smirnov",
                                      "Kuznetsov",
                                      "Popov",
                                      "Sokolov",
                                      "Lebedev",
                                      "Smith",
                                      "\x8F\xA5\xE2\xE0\xAE\xA2",
                                      "\x88\xA2\xA0\xAD\xAE\xA2"};
  // Six of the ten are empty, so about 60 in 100 nodes start with a bare comma and have no
  // keyword.
  static const char* const kKind[] = {"", "", "", "", "", "", "Hub", "Pvt", "Hold", "Down"};
  std::string s = ";A FidoNet Nodelist for Friday, December 25, 2026 -- Day number 359 : 12345\r\n";
  int count = 0, net = 100;
  for (int zone = 1; zone <= 4 && count < kEntries; ++zone) {
    s += "Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) +
         ",Somewhere,Coordinator,-Unpublished-,300,CM,IBN\r\n";
    ++count;
    while (count < kEntries * zone / 4) {
      ++net;
      s += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) +
           ",City,Host_Sysop,7-495-000-00-00,33600,CM,IBN\r\n";
      ++count;
      // The size is drawn once per net, but the zone's share can cut its last net short. As count
      // rises with each node, the station and INA names stay unique.
      for (int node = 1, n = pick(20, 200); node <= n && count < kEntries * zone / 4; ++node, ++count) {
        s += std::string(kKind[pick(0, 9)]) + "," + std::to_string(node) + ",Station_" +
             std::to_string(count) + ",City_" + std::to_string(net) + "," + kFirst[pick(0, 8)] + "_" +
             kLast[pick(0, 7)] + ",7-495-" + std::to_string(pick(100, 999)) + "-" +
             std::to_string(pick(10, 99)) + ",33600,CM,XA,IBN,INA:station" + std::to_string(count) +
             ".example.org\r\n";
      }
    }
  }
  // This host follows the last Zone line, that of zone 4, so its node 1 is the address looked up
  // in Start. Change the two together.
  s += "Host,65000,Last_Net,Far,Last_Host,-Unpublished-,300,CM\r\n,1,The_Last_Station,Far,Last_Sysop,-,300,"
       "CM\r\n";
  return s + "\x1A";
}

// The nodelist in memory and on disk, as plain text and as a zip of the same bytes, in a temporary
// directory that lives as long as the object.
struct Files {
  std::filesystem::path dir;
  std::string text, plain, packed, cache;
  Files() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zembrik-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    text = MakeNodelist();
    plain = (dir / "NODELIST.359").string();
    packed = (dir / "NODELIST.Z59").string();
    // Only the path is set here; the directory is not made.
    cache = (dir / "cache").string();
    testsupport::WriteBytes(plain, text);
    testsupport::WriteBytes(
        packed, testsupport::ArchiveBytes(testsupport::ArchiveKind::Zip, {{"NODELIST.359", text}}));
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

// Built on the first call and shared by the benchmarks after that. Each of them calls it ahead of
// its timed loop, so making the list and the zip is not measured.
Files& TheFiles() {
  static Files f;
  return f;
}

const fido::FidoAddress kLast{4, 65000, 1, 0};

// What the start does: read the list, then find the BBS's SysOp.
void Start(benchmark::State& state, const std::string& name, const std::string& cache) {
  viewer::Nodelists n = viewer::LoadNodelists({name}, cache);
  std::string sysop = fido::ListedSysOp(n.lists, kLast);
  if (sysop != "Last Sysop") state.SkipWithError("the last entry was not found");
  benchmark::DoNotOptimize(sysop);
}

void BM_StartPlain(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) Start(state, f.plain, "");
  state.counters["bytes"] = static_cast<double>(f.text.size());
}

// The cache of the previous round is deleted with the clock stopped, so each round has to unpack
// the zip again.
void BM_StartPackedFirst(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(f.cache);
    state.ResumeTiming();
    Start(state, f.packed, f.cache);
  }
}

void BM_StartPackedCached(benchmark::State& state) {
  Files& f = TheFiles();
  // One load outside the loop fills the cache, so this benchmark does not depend on another having
  // run before it.
  Start(state, f.packed, f.cache);
  for (auto _ : state) Start(state, f.packed, f.cache);
}

void BM_NameSearch(benchmark::State& state, const char* part) {
  Files& f = TheFiles();
  // The list is parsed and the fold table made once, before the loop, which leaves only the search
  // to be timed.
  const fido::Nodelist list(f.text);
  const fido::ByteFold fold = fido::MakeFold(base::FoldUpper);
  std::size_t found = 0;
  for (auto _ : state) {
    found = list.Search(part, fold, 1000).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
  state.counters["entries"] = static_cast<double>(list.size());
}

}  // namespace

BENCHMARK(BM_StartPlain)->Name("Nodelist/start_plain")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartPackedFirst)->Name("Nodelist/start_zip_first")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartPackedCached)->Name("Nodelist/start_zip_cached")->Unit(benchmark::kMillisecond);
// The part is in lower case while the names have capitals, so a hit needs the fold. About one node
// in eight is a Kuznetsov.
BENCHMARK_CAPTURE(BM_NameSearch, some, "kuzn")->Name("Nodelist/name_search")->Unit(benchmark::kMillisecond);
// No generated name contains this text, which gives the case without a hit.
BENCHMARK_CAPTURE(BM_NameSearch, absent, "nobody at all")
    ->Name("Nodelist/name_search_absent")
    ->Unit(benchmark::kMillisecond);

// The states of 1,000 open requests against a binkd log of 100 MB: a year
// of sessions with many nodes, the requests made over its last three days.
// Read back from the log's end, only the days of the open requests cost.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "request/outbound.h"
#include "request/requeststate.h"
#include "tests/support/logfiles.h"

namespace {

constexpr int kRequests = 1000;
constexpr int kBbses = 50;
constexpr std::size_t kLogBytes = 100u << 20;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Addr(int bbs) { return "2:50" + std::to_string(10 + bbs % 90) + "/" + std::to_string(100 + bbs); }

struct Fixture {
  std::filesystem::path dir;
  request::MailerPlaces places;
  std::vector<request::JournalEntry> journal;

  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("zembrik-requests-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "outb");
    std::filesystem::create_directories(dir / "inb");
    places.log = (dir / "binkd.log").string();
    places.inbound = {(dir / "inb").string()};
    // The last three days up to 25 December 2026 carry the requests'
    // sessions; the year before them fills the log to its size.
    const std::int64_t end = base::LocalSeconds(testsupport::Date(2026, 12, 25, 12, 0, 0));
    const std::int64_t asked = end - 3 * 86400;
    int pid = 1000;
    std::string tail;
    const std::int64_t tailStep = (end - asked) / (kRequests * 4);
    for (int i = 0, request = 0; request < kRequests; ++i, ++pid) {
      const int bbs = pid % (kBbses * 4);
      const std::int64_t t = asked + i * tailStep;
      if (bbs >= kBbses) {
        tail += Session(t, pid, bbs, "");
        continue;
      }
      // A request of ours: sent, two in three answered, the session done.
      request::JournalEntry e;
      e.time = base::FromLocalSeconds(t - 60);
      e.address = Addr(bbs) + ".0";
      e.name = "FILE" + std::to_string(request) + ".ZIP";
      e.transport = std::string(request::kByOutbound);
      e.place = (dir / "outb" / "node.req").string();
      tail += Session(t, pid, bbs, request % 3 != 0 ? e.name : "-", e.place);
      journal.push_back(std::move(e));
      ++request;
    }
    const std::size_t sessionSize = Session(asked, pid, 1, "").size();
    const std::int64_t older = static_cast<std::int64_t>((kLogBytes - tail.size()) / sessionSize);
    const std::int64_t step = 362LL * 86400 / older;
    std::ofstream log(places.log, std::ios::binary);
    for (std::int64_t i = 0; i < older; ++i, ++pid)
      log << Session(asked - (older - i) * step, pid, pid % (kBbses * 4), "");
    log << tail;
    log.close();
    testsupport::SetChanged(places.log, base::FromLocalSeconds(end));
  }

  // One session: a call, a packet and the end; with `place` the request
  // file sent and, unless `answer` is "-", the file that came for it.
  static std::string Session(std::int64_t t, int pid, int bbs, const std::string& answer,
                             const std::string& place = {}) {
    const base::DateTime d = base::FromLocalSeconds(t);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", d.hour % 100, d.minute % 100, d.second % 100);
    const char* month = kMonths[d.month - 1];
    const std::string addr = Addr(bbs) + "@fidonet";
    std::string s = testsupport::BinkdLine(d.day, month, time, pid, "call to " + addr) +
                    testsupport::BinkdLine(d.day, month, time, pid, "outgoing session with 10.0.0.1");
    if (!place.empty()) s += testsupport::SentLine(d.day, month, time, pid, place, addr);
    if (!answer.empty() && answer != "-") s += testsupport::RcvdLine(d.day, month, time, pid, answer, addr);
    s += testsupport::RcvdLine(d.day, month, time, pid, "PKT" + std::to_string(pid % 997) + ".PKT", addr);
    s += testsupport::DoneLine(d.day, month, time, pid, addr, pid % 17 != 0);
    return s;
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_StatesOfOpenRequests(benchmark::State& state) {
  Fixture& f = Shared();
  std::size_t received = 0;
  std::uint64_t read = 0;
  for (auto _ : state) {
    const request::Tracking t = request::TrackRequests(f.journal, f.places);
    read = t.logRead;
    received = 0;
    for (const request::TrackedRequest& r : t.requests)
      received += r.state == request::RequestState::Received;
    benchmark::DoNotOptimize(received);
  }
  state.counters["requests"] = static_cast<double>(f.journal.size());
  state.counters["received"] = static_cast<double>(received);
  state.counters["log_MB"] = static_cast<double>(std::filesystem::file_size(f.places.log)) / (1 << 20);
  state.counters["read_MB"] = static_cast<double>(read) / (1 << 20);
}
BENCHMARK(BM_StatesOfOpenRequests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

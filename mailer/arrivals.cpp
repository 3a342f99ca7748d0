#include "mailer/arrivals.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "base/clock.h"
#include "base/filename.h"

namespace mailer {

namespace {

bool RegularFile(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string r(real);
  std::free(real);
  return r;
}

}  // namespace

Arrivals ReadArrivals(const std::string& log, const std::vector<std::string>& inbounds, LogQuery query) {
  Arrivals out;
  if (log.empty()) return out;
  query.keep = [](const LogEvent& e) {
    return e.kind == LogEvent::Kind::Received || e.kind == LogEvent::Kind::Kept;
  };
  LogReading reading = ReadLogBack(log, query);
  out.problems = std::move(reading.problems);
  // A renaming stands before its "rcvd:" line, in the same session.
  using Key = std::tuple<long, std::string, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>;
  std::map<Key, std::string> renamed;
  for (const LogEvent& e : reading.events) {
    const Key key{e.session, e.file, e.address.Zone, e.address.Net, e.address.Node, e.address.Point};
    if (e.kind == LogEvent::Kind::Kept) {
      renamed[key] = e.path;
      continue;
    }
    Arrival a{e.file, e.path, e.address, e.time, e.presented};
    if (a.path.empty()) {
      if (auto it = renamed.find(key); it != renamed.end()) {
        a.path = it->second;
        renamed.erase(it);
      } else {
        struct stat st;
        for (const std::string& dir : inbounds)
          if (!dir.empty() && RegularFile(dir + "/" + e.file, st)) {
            a.path = dir + "/" + e.file;
            break;
          }
      }
    }
    struct stat st;
    if (!a.path.empty() && RegularFile(a.path, st)) out.files.push_back(std::move(a));
  }
  std::reverse(out.files.begin(), out.files.end());
  return out;
}

std::optional<Arrival> ArrivalOf(const std::string& file, const std::string& log,
                                 const std::vector<std::string>& inbounds) {
  struct stat st;
  if (log.empty() || !RegularFile(file, st)) return std::nullopt;
  // Only a file in an inbound is looked for: no log is read for any other.
  const std::string real = RealPath(file);
  std::string dir(base::DirectoryOf(real));
  if (!dir.empty()) dir.pop_back();
  if (dir.empty() || std::none_of(inbounds.begin(), inbounds.end(), [&dir](const std::string& in) {
        return !in.empty() && RealPath(in) == dir;
      }))
    return std::nullopt;
  LogQuery query;
  // binkd gives the file the sender's time; its status changed when it was put in place.
  query.since = base::LocalSeconds(base::LocalTime(st.st_ctime)) - 3600;
  // Every start reads this: a list older than this much of the log is known by its name.
  query.bound = std::uint64_t{64} << 20;
  for (const Arrival& a : ReadArrivals(log, inbounds, query).files) {
    struct stat kept;
    if (!a.presented && RegularFile(a.path, kept) && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
      return a;
  }
  return std::nullopt;
}

}  // namespace mailer

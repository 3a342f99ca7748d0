// A private tmux server for one test: sessions of a fixed size running a
// shell script, keys typed into them, the panes' text read back. Every
// wait polls with a time bound.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;

inline constexpr auto kPollEvery = 20ms;
// Long enough for a machine loaded many times over; only a failure waits it out.
inline constexpr auto kWaitAtMost = 60s;

// No configuration in the user's or the system's place reaches a test.
inline constexpr const char* kNoUserConfig = "/nonexistent-zembrik-test/xdg";
inline constexpr const char* kNoSystemConfig = "/nonexistent-zembrik-test/etc";

// The environment of everything the tests start: no outer tmux, a UTF-8
// locale of code page 437 whatever the caller's locale is, and only the
// configuration beside the program.
inline std::vector<std::string> TestEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("TMUX") || v.starts_with("LC_") || v.starts_with("LANG") ||
        v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_STATE_HOME=") || v.starts_with("ZEMBRIK_"))
      continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  env.emplace_back("LANG=C.UTF-8");
  env.emplace_back(std::string("XDG_CONFIG_HOME=") + kNoUserConfig);
  env.emplace_back(std::string("ZEMBRIK_SYSCONFDIR=") + kNoSystemConfig);
  // The request journal of the test program's own, never the user's.
  static const testsupport::TempDir state;
  env.emplace_back("XDG_STATE_HOME=" + state.path().string());
  return env;
}

struct ProgramResult {
  int status = -1;  // exit code; -1 when it did not start or ended by a signal
  std::string out;  // standard output
};

// Runs argv (searched on PATH) in `dir` (the caller's when empty) and
// collects its standard output; standard error is dropped.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& dir = "") {
  ProgramResult r;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> envStrings = TestEnvironment();
  std::vector<char*> env;
  for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return r;
  }
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int ws = 0;
  if (::waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  return r;
}

// Whether an executable of that name is on PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view p(path);
  while (true) {
    const std::size_t colon = p.find(':');
    const std::string dir(p.substr(0, colon));
    if (::access(((dir.empty() ? std::string(".") : dir) + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    p.remove_prefix(colon + 1);
  }
}

// Whether binkd is on PATH; Debian puts it in /usr/sbin, which an
// ordinary user's PATH may lack, so that is added where it is there.
inline bool BinkdOnPath() {
  if (!OnPath("binkd") && ::access("/usr/sbin/binkd", X_OK) == 0)
    ::setenv("PATH", (std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/sbin").c_str(), 1);
  return OnPath("binkd");
}

// Polls `ready` every 20 ms until it holds or the bound has passed.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = kWaitAtMost) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollEvery);
  }
}

// The normal screen gets a mark first; after the program the shell says
// how it ended and whether the terminal modes are as they were. The shell
// then stays, so the pane can still be asked about its cursor and screen.
inline std::string Wrapped(const std::string& command) {
  return "echo BEFORE-MARK; s=$(stty -g); " + command +
         "; echo EXIT=$?; [ \"$s\" = \"$(stty -g)\" ] && echo MODES-KEPT; echo END-MARK; exec sleep 60";
}

// Screen row r (1-based), empty past the end.
inline std::string Row(const std::vector<std::string>& rows, int r) {
  return r - 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : "";
}

// The line indicator for line n.
inline std::string ColText(int n) {
  std::string num = std::to_string(n);
  return "Col" + std::string(6 - num.size(), ' ') + num;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The characters of a UTF-8 line, one per screen cell.
inline std::vector<std::string> CellsOf(std::string_view line) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + len > line.size()) len = line.size() - i;
    cells.emplace_back(line.substr(i, len));
    i += len;
  }
  return cells;
}

// `count` cells of the line from column `col` (1-based); blanks past its end.
inline std::string Columns(std::string_view line, int col, int count) {
  const std::vector<std::string> cells = CellsOf(line);
  std::string s;
  for (int c = col; c < col + count; ++c)
    s += c - 1 < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c - 1)] : " ";
  return s;
}

// A screen cell with its colours: 0-15 the terminal colours, -1 the default.
struct ColouredCell {
  std::string glyph;
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
};

// Rows of cells from `capture-pane -e`; colours carry from row to row.
inline std::vector<std::vector<ColouredCell>> ColouredRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<ColouredCell>> rows;
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
  for (const std::string& line : lines) {
    std::vector<ColouredCell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < line.size() && !(line[j] >= 0x40 && line[j] <= 0x7E)) ++j;
        if (j < line.size() && line[j] == 'm') {
          std::vector<int> p;
          std::string params = line.substr(i + 2, j - i - 2);
          if (params.empty()) params = "0";
          std::size_t s = 0;
          while (s <= params.size()) {
            std::size_t e = params.find_first_of(";:", s);
            if (e == std::string::npos) e = params.size();
            p.push_back(e > s ? std::atoi(params.substr(s, e - s).c_str()) : 0);
            s = e + 1;
          }
          for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0) {
              fg = bg = -1;
              bold = underline = reverse = false;
            } else if (v == 1) bold = true;
            else if (v == 4) underline = true;
            else if (v == 7) reverse = true;
            else if (v == 22) bold = false;
            else if (v == 24) underline = false;
            else if (v == 27) reverse = false;
            else if (v >= 30 && v <= 37) fg = v - 30;
            else if (v >= 90 && v <= 97) fg = v - 90 + 8;
            else if (v == 39) fg = -1;
            else if (v >= 40 && v <= 47) bg = v - 40;
            else if (v >= 100 && v <= 107) bg = v - 100 + 8;
            else if (v == 49) bg = -1;
            else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
              (v == 38 ? fg : bg) = p[k + 2];
              k += 2;
            }
          }
        }
        i = j + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(line[i]);
      std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (i + len > line.size()) len = line.size() - i;
      row.push_back(ColouredCell{line.substr(i, len), fg, bg, bold, underline, reverse});
      i += len;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

class Tmux {
 public:
  // `config` is added to the server's configuration (an option a test needs).
  explicit Tmux(const std::string& config = "") {
    static std::atomic<int> counter{0};
    socket_ = "zembrik-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::string pattern = (std::filesystem::temp_directory_path() / "zembrik-tmux-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    confDir_ = pattern;
    conf_ = confDir_ + "/tmux.conf";
    std::ofstream(conf_) << "set -g status off\n"
                            "set -g default-terminal \"tmux-256color\"\n"
                            "set -g remain-on-exit on\n"
                            "set -g default-shell /bin/sh\n"
                            "set -g history-limit 1000\n"
                         << config;
  }
  ~Tmux() {
    if (started_) Run({"kill-server"});
    std::error_code ec;
    std::filesystem::remove_all(confDir_, ec);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // One tmux command on this test's server; its standard output.
  ProgramResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", conf_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
  }

  // A detached session `name` of cols × rows in `dir` running `script`
  // under /bin/sh.
  bool Start(const std::string& name, const std::string& dir, const std::string& script, int cols = 80,
             int rows = 25) {
    started_ = true;
    return Run({"new-session", "-d", "-s", name, "-x", std::to_string(cols), "-y", std::to_string(rows), "-c",
                dir, script})
               .status == 0;
  }

  void Keys(const std::string& target, std::initializer_list<std::string> keys) {
    std::vector<std::string> args = {"send-keys", "-t", target};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args);
  }

  // Bytes written to the program as the terminal would send them (a mouse
  // report, say).
  void Bytes(const std::string& target, std::string_view bytes) {
    std::vector<std::string> args = {"send-keys", "-t", target, "-H"};
    char hex[3];
    for (unsigned char c : bytes) {
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.emplace_back(hex);
    }
    Run(args);
  }

  // The visible rows, trailing blanks trimmed.
  std::vector<std::string> Screen(const std::string& target) {
    std::vector<std::string> rows = SplitLines(Run({"capture-pane", "-p", "-t", target}).out);
    for (std::string& r : rows) r = TrimRight(std::move(r));
    return rows;
  }
  std::vector<std::vector<ColouredCell>> ColouredScreen(const std::string& target) {
    return ColouredRows(SplitLines(Run({"capture-pane", "-p", "-e", "-N", "-t", target}).out));
  }

  // What the normal screen and its history hold, wrapped lines joined,
  // without trailing empty lines and tmux's own "Pane is dead" line.
  std::vector<std::string> Transcript(const std::string& target) {
    std::vector<std::string> lines;
    for (std::string& l : SplitLines(Run({"capture-pane", "-p", "-J", "-S", "-", "-t", target}).out)) {
      l = TrimRight(std::move(l));
      if (!l.starts_with("Pane is dead")) lines.push_back(std::move(l));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  std::string Query(const std::string& target, const std::string& format) {
    std::string out = Run({"display-message", "-p", "-t", target, format}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // The screen once `ready` holds for it; empty when it never did.
  std::optional<std::vector<std::string>> WaitForScreen(
      const std::string& target, const std::function<bool(const std::vector<std::string>&)>& ready) {
    // Ready on two captures in a row: a screen caught half drawn does not count.
    std::vector<std::string> rows, previous;
    const bool ok = WaitUntil([&] {
      rows = Screen(target);
      const bool done = ready(rows) && rows == previous;
      previous = rows;
      return done;
    });
    if (ok) return rows;
    last_ = rows;
    return std::nullopt;
  }

  // Whether `text` appears on a visible row in time.
  bool WaitForText(const std::string& target, std::string_view text) {
    return WaitForScreen(target,
                         [&](const std::vector<std::string>& rows) {
                           for (const std::string& r : rows)
                             if (r.find(text) != std::string::npos) return true;
                           return false;
                         })
        .has_value();
  }

  // The transcript once a line beginning with `prefix` is in it.
  std::optional<std::vector<std::string>> WaitForLine(const std::string& target, std::string_view prefix) {
    std::vector<std::string> lines;
    const bool ok = WaitUntil([&] {
      lines = Transcript(target);
      for (const std::string& l : lines)
        if (l.starts_with(prefix)) return true;
      return false;
    });
    if (ok) return lines;
    last_ = lines;
    return std::nullopt;
  }

  // The pane's exit code once it is dead; empty if it is still running
  // at the bound or ended by a signal. tmux may see the terminal close
  // before the process ends; when its utempter helper runs at that moment
  // the server misses SIGCHLD, so it is sent again until the status shows.
  std::optional<int> WaitForExit(const std::string& target) {
    std::string status, signal;
    const bool ended = WaitUntil([&] {
      const std::string state = Query(target, "#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}|#{pid}");
      last_ = {state};
      std::vector<std::string> f;
      for (std::size_t s = 0;;) {
        const std::size_t e = state.find('|', s);
        f.push_back(state.substr(s, e == std::string::npos ? std::string::npos : e - s));
        if (e == std::string::npos) break;
        s = e + 1;
      }
      if (f.size() != 4 || f[0] != "1") return false;
      status = f[1];
      signal = f[2];
      if (!status.empty() || !signal.empty()) return true;
      if (const int server = std::atoi(f[3].c_str()); server > 0) ::kill(server, SIGCHLD);
      return false;
    });
    if (!ended || !signal.empty()) return std::nullopt;
    return std::atoi(status.c_str());
  }

  int PanePid(const std::string& target) { return std::atoi(Query(target, "#{pane_pid}").c_str()); }

  // The rows seen when the last wait gave up, for the failure message.
  std::string LastSeen() const {
    std::string s;
    for (const std::string& r : last_) s += r + "\n";
    return s;
  }

 private:
  std::string socket_, confDir_, conf_;
  bool started_ = false;
  std::vector<std::string> last_;
};

// The child process of `parent` named `comm`, from /proc; 0 if none.
inline int ChildProcess(int parent, std::string_view comm) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    const std::string c = stat.substr(open + 1, close - open - 1);
    const int ppid = std::atoi(stat.c_str() + close + 4);
    if (ppid == parent && c == comm) return std::atoi(name.c_str());
  }
  return 0;
}

// The program started in the pane of `session`, once it runs; 0 if it
// never came.
inline int ProgramPid(Tmux& tmux, const std::string& session) {
  int pid = 0;
  WaitUntil([&] { return (pid = ChildProcess(tmux.PanePid(session), "zembrik")) > 0; });
  return pid;
}

}  // namespace e2e

// A second binkd on 127.0.0.1 playing the BBS, for the end-to-end tests:
// a port of its own, a wait for it to listen, and a request processor that
// answers file requests from a directory.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace e2e {

// A loopback port kept for one test: bound, never listening, until the
// object goes. No other test's port nor any outgoing call is given it
// meanwhile, while the test's own binkd, which binds with SO_REUSEADDR,
// can still listen on it.
class ReservedPort {
 public:
  ReservedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Bound before SO_REUSEADDR is set: the port is free of every other socket.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      const int on = 1;
      if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) port_ = ntohs(a.sin_port);
    }
  }
  ~ReservedPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  // 0 when no port could be had.
  int number() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

inline bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Starts the BBS's binkd on configuration `cfg`, its output thrown away;
// its pid, or -1 when it could not be started.
inline pid_t StartBinkd(const std::string& cfg) {
  char* argv[] = {const_cast<char*>("binkd"), const_cast<char*>(cfg.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "binkd", &fa, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// A request processor for the BBS's binkd: every line it is handed goes
// into a log as it came; the files of the directory answer the names.
inline constexpr const char* kSrif = R"(#!/usr/bin/env python3
import fnmatch, os, sys
srif = dict(l.split(None, 1) for l in open(sys.argv[1], errors='replace').read().splitlines() if ' ' in l)
files, seen = sys.argv[2], sys.argv[3]
names = sorted(os.listdir(files))
with open(srif['ResponseList'].strip(), 'w') as out, open(seen, 'a') as log:
    for line in open(srif['RequestList'].strip(), 'rb').read().decode('latin-1').splitlines():
        log.write(line + '\n')
        words = line.split()
        for n in names:
            if words and fnmatch.fnmatchcase(n.upper(), words[0].upper()):
                out.write('+' + os.path.join(files, n) + '\n')
)";

}  // namespace e2e

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "base/signal.h"
#include "tests/support/tempdir.h"

namespace {

extern "C" void Ignore(int) {}
extern "C" void NoteStop(int) { base::NoteStopSignal(SIGTERM); }

// What the thread `tid` of this process waits for in the kernel.
std::string WaitChannel(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/wchan");
  std::string channel;
  std::getline(in, channel);
  return channel;
}

struct Outcome {
  bool written = false;
  int error = 0;
  std::size_t read = 0;  // what reached the reader
};

// A thread writes 64 KiB into a full pipe that takes 4 KiB; once it is
// blocked, SIGUSR1 with `handler` (no restart) interrupts it, and the
// reader takes all that comes.
Outcome InterruptedWrite(void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigaction(SIGUSR1, &sa, nullptr);
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
  const std::string data(64 * 1024, 'x');
  // Full before the write starts: the signal finds it with nothing taken.
  EXPECT_EQ(::write(fds[1], data.data(), 4096), 4096);
  Outcome out;
  std::atomic<pid_t> tid = 0;
  std::thread writer([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    out.written = base::WriteAll(fds[1], data);
    out.error = errno;
    ::close(fds[1]);
  });
  bool blocked = false;
  for (int i = 0; i < 10000 && !blocked; ++i) {
    blocked = tid != 0 && WaitChannel(tid).find("pipe_write") != std::string::npos;
    if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(blocked);
  pthread_kill(writer.native_handle(), SIGUSR1);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.read += static_cast<std::size_t>(n);
  writer.join();
  ::close(fds[0]);
  std::signal(SIGUSR1, SIG_DFL);
  base::NoteStopSignal(0);
  return out;
}

TEST(WriteAllTest, AnInterruptedWriteGoesOn) {
  const Outcome out = InterruptedWrite(Ignore);
  EXPECT_TRUE(out.written);
  EXPECT_EQ(out.read, 4096u + 64 * 1024);
}

// A reader that does not read holds the run no longer than the stop.
TEST(WriteAllTest, AStopSignalEndsABlockedWrite) {
  const Outcome out = InterruptedWrite(NoteStop);
  EXPECT_FALSE(out.written);
  EXPECT_EQ(out.error, EINTR);
  EXPECT_LT(out.read, 64u * 1024);
}

// The permission bits of `path`, or -1 when it is no directory.
int DirectoryMode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(MakeDirectoriesTest, MakesEachMissingDirectoryWithTheMode) {
  testsupport::TempDir tmp;
  const mode_t mask = ::umask(022);
  const std::string deep = tmp / "state/zembrik/cache";
  EXPECT_EQ(base::MakeDirectories(deep + "/", 0700), 0);
  for (const std::string& d : {tmp / "state", tmp / "state/zembrik", deep})
    EXPECT_EQ(DirectoryMode(d), 0700) << d;
  // One that is there keeps its mode.
  ::chmod(deep.c_str(), 0750);
  EXPECT_EQ(base::MakeDirectories(deep, 0700), 0);
  EXPECT_EQ(DirectoryMode(deep), 0750);
  // A relative one, from the current directory.
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(tmp.path());
  EXPECT_EQ(base::MakeDirectories("rel/a", 0755), 0);
  std::filesystem::current_path(here);
  EXPECT_EQ(DirectoryMode(tmp / "rel/a"), 0755);
  ::umask(mask);
}

TEST(MakeDirectoriesTest, AFileInTheWayIsNoDirectory) {
  testsupport::TempDir tmp;
  const std::string file = tmp.Write("plain", "x");
  EXPECT_EQ(base::MakeDirectories(file, 0700), ENOTDIR);
  EXPECT_EQ(base::MakeDirectories(file + "/below", 0700), ENOTDIR);
  EXPECT_EQ(testsupport::ReadAll(file), "x");
  EXPECT_EQ(base::MakeDirectories("", 0700), 0);
}

}  // namespace

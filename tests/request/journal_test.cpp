/*
 * These tests pin down the request journal, first as single lines and then as a file. The line
 * tests pass entries through JournalLine and ParseJournalLine, and check what is refused, what is
 * dropped from a name and where the journal lies. The fixture's tests then write with
 * AppendJournal and read back with ReadJournal, after damage, at a size bound, with wrong file
 * modes, with two writing processes and with a write cut short. In those, entries, damaged and
 * refused together show what became of each line.
 */
#include "request/journal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "request/outbound.h"
#include "tests/support/lists.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace request {
namespace {

using testsupport::Numbered;

// Only the name varies, so tests tell entries apart by it. The time has single digits throughout,
// which makes missing zero padding show in the written line.
JournalEntry Entry(std::string name) {
  JournalEntry e;
  e.time = testsupport::Date(2026, 12, 24, 9, 5, 7);
  e.address = "2:5020/1234.0";
  e.name = std::move(name);
  e.transport = std::string(kByOutbound);
  e.place = "/var/spool/ftn/outb/139c04d2.req";
  e.poll = "/var/spool/ftn/outb/139c04d2.flo";
  e.list = "FILES.TXT";
  return e;
}

TEST(JournalLine, RoundTripInSevenTabbedFields) {
  JournalEntry e = Entry("PKZ204G.EXE");
  e.list.clear();
  const std::string line = JournalLine(e);
  EXPECT_EQ(line,
            "2026-12-24 09:05:07\t2:5020/1234.0\tPKZ204G.EXE\toutbound\t/var/spool/ftn/outb/139c04d2.req\t"
            "/var/spool/ftn/outb/139c04d2.flo\t-\n");
  // The parser takes a line without its newline, so the last character is dropped first.
  const std::optional<JournalEntry> back = ParseJournalLine(line.substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "PKZ204G.EXE");
  // The "-" written for an empty field comes back as empty, not as a dash.
  EXPECT_EQ(back->list, "");
  EXPECT_EQ(back->time.second, 7);
  // A control byte of a list's name chooses no line break.
  e.list = "A\nB\tC";
  // The first newline found is also the last character, so the one inside the list's name is gone.
  // Its tab must go too: left in, it would make an eighth field, which the parser refuses.
  EXPECT_EQ(JournalLine(e).find('\n'), JournalLine(e).size() - 1);
  EXPECT_TRUE(ParseJournalLine(JournalLine(e).substr(0, JournalLine(e).size() - 1)));
}

TEST(JournalLine, DamagedLinesAreRefused) {
  // The refused lines below are variations of this one. It has to parse first, or their refusal
  // would prove nothing.
  const std::string good = "2026-12-24 09:05:07\t2:5020/1234.0\tA.ZIP\toutbound\t/o/x.req\t-\t-";
  ASSERT_TRUE(ParseJournalLine(good));
  // A net's host (node 0) is a node.
  EXPECT_TRUE(ParseJournalLine("2026-12-24 09:05:07\t2:5020/0.0\tA.ZIP\toutbound\t/o/x.req\t-\t-"));
  // The cut at 30 characters falls inside the address: 19 of time, a tab and "2:5020/123", so five
  // fields are missing. A "-" is refused for address, name and transport, though place, poll and
  // list may have it.
  for (const std::string& bad : std::vector<std::string>{
           "",
           good.substr(0, 30),
           good + "\textra",
           "2026-13-24 09:05:07\t2:5020/1234.0\tA.ZIP\toutbound\t/o/x.req\t-\t-",
           "2026-12-24 9:05:07\t2:5020/1234.0\tA.ZIP\toutbound\t/o/x.req\t-\t-",
           "2026-12-24 09:05:07\t-\tA.ZIP\toutbound\t/o/x.req\t-\t-",
           "2026-12-24 09:05:07\t2:5020/1234.0\t-\toutbound\t/o/x.req\t-\t-",
           "2026-12-24 09:05:07\t2:5020/1234.0\tA.ZIP\t-\t/o/x.req\t-\t-",
           "2026-12-24 09:05:07\t2:5020/1234.0\tA.ZIP\tout bound\t/o/x.req\t-\t-",
           // A file found come names the file.
           "2026-12-24 09:05:07\t2:5020/1234.0\tA.ZIP\treceived\t-\t-\t-",
           "2026-12-24 09:05:07\tnot/addr\tA.ZIP\toutbound\t/o/x.req\t-\t-",
           // A name that, written again, would be another (its BEL a blank).
           "2026-12-24 09:05:07\t2:5020/1234.0\tA\aB.ZIP\toutbound\t/o/x.req\t-\t-",
           good + "\r",
       })
    EXPECT_FALSE(ParseJournalLine(bad)) << bad;
}

// A transport of a later program: its line reads and is written again
// as it was, not skipped as damaged.
TEST(JournalLine, ATransportNotKnownHereIsKept) {
  const std::string line = "2026-12-24 09:05:07\t2:5020/1234.0\tA.ZIP\tcarrier-pigeon\t/loft/a\t-\t-";
  const std::optional<JournalEntry> e = ParseJournalLine(line);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->transport, "carrier-pigeon");
  EXPECT_EQ(JournalLine(*e), line + "\n");
}

// What follows the name is cut off. A line that begins with the password or stamp leaves an empty
// name.
TEST(JournalLine, NoPasswordOrStampIsKept) {
  EXPECT_EQ(NameOnly("FILES !secret"), "FILES");
  EXPECT_EQ(NameOnly("NODELIST.* +1700000000"), "NODELIST.*");
  EXPECT_EQ(NameOnly("!secret"), "");
  EXPECT_EQ(NameOnly("+1700000000"), "");
  EXPECT_EQ(NameOnly("  "), "");
}

TEST(JournalPlace, StateHomeThenHome) {
  // Stands in for the environment, so the test neither reads nor changes the real one. A null
  // pointer means the variable is unset.
  auto env = [](const char* state, const char* home) {
    return [state, home](const char* name) -> const char* {
      return std::string_view(name) == "XDG_STATE_HOME" ? state
             : std::string_view(name) == "HOME"         ? home
                                                        : nullptr;
    };
  };
  EXPECT_EQ(JournalPath(env("/s", "/h")), "/s/zembrik/requests");
  EXPECT_EQ(JournalPath(env(nullptr, "/h")), "/h/.local/state/zembrik/requests");
  // A state directory that is not absolute counts as unset, and HOME is used instead.
  EXPECT_EQ(JournalPath(env("relative", "/h")), "/h/.local/state/zembrik/requests");
  EXPECT_EQ(JournalPath(env(nullptr, nullptr)), "");
}

// The directories below the temporary one do not exist yet, so a test's first append has to make
// them. The path is built from dir, which must stay declared before it.
class Journal : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string path = dir / "state/zembrik/requests";
};

TEST_F(Journal, AppendedAndReadWithDamagedLinesCounted) {
  ASSERT_EQ(AppendJournal(path, {Entry("A.ZIP"), Entry("B.ZIP")}), "");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    std::FILE* f = std::fopen(path.c_str(), "a");
    std::fputs("garbage\n2026-12-24 09:05:07\tbroken\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(AppendJournal(path, {Entry("C.ZIP")}), "");
  {
    // A line still being written by another program.
    std::FILE* f = std::fopen(path.c_str(), "a");
    // Without its newline this line is neither an entry nor damage: the counts below stay at three
    // and two.
    std::fputs("2026-12-24 09:05:07\t2:5020/1234.0\tD.ZIP", f);
    std::fclose(f);
  }
  const JournalRead r = ReadJournal(path);
  EXPECT_EQ(r.refused, "");
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[2].name, "C.ZIP");
  EXPECT_EQ(r.damaged, 2u);
}

TEST_F(Journal, MissingIsEmptyAndAHugeOneIsReadFromItsEnd) {
  // No journal yet is the normal first state, so it reads as empty and not as refused.
  EXPECT_TRUE(ReadJournal(path).entries.empty());
  EXPECT_EQ(ReadJournal(path).refused, "");
  std::vector<JournalEntry> many;
  for (int i = 0; i < 2000; ++i) many.push_back(Entry(Numbered("F", i, ".ZIP")));
  ASSERT_EQ(AppendJournal(path, many), "");
  // Lines near the end take 129 bytes each, so 10000 bytes hold 77 whole ones, well under the 200
  // allowed below.
  const JournalRead r = ReadJournal(path, 10000);
  ASSERT_FALSE(r.entries.empty());
  EXPECT_LT(r.entries.size(), 200u);
  EXPECT_EQ(r.entries.back().name, "F1999.ZIP");
  EXPECT_EQ(r.damaged, 0u);  // the line cut by the bound is not one read
  EXPECT_TRUE(r.cut);
  EXPECT_FALSE(ReadJournal(path).cut);
}

TEST_F(Journal, OneOthersCanWriteOrNoFileIsRefused) {
  ASSERT_EQ(AppendJournal(path, {Entry("A.ZIP")}), "");
  // Its group or the others writing it is enough; reading it is not.
  for (const mode_t mode : {0620, 0602}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_NE(ReadJournal(path).refused, "");
    EXPECT_TRUE(ReadJournal(path).entries.empty());
    EXPECT_NE(AppendJournal(path, {Entry("B.ZIP")}), "");
  }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Still one entry: the refused appends of B.ZIP left nothing behind.
  EXPECT_EQ(ReadJournal(path).entries.size(), 1u);

  // Opening a pipe with no writer can block, and /dev/zero never ends, so either could hang a
  // program that read it like a plain file.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = dir / "device";
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  for (const std::string& p : {fifo, device}) {
    EXPECT_NE(ReadJournal(p).refused, "") << p;
    EXPECT_NE(AppendJournal(p, {Entry("A.ZIP")}), "") << p;
  }
}

TEST_F(Journal, TwoProgramsAtOnceLoseNothing) {
  // The file exists before the fork, so the children compete over appending only, not over
  // creating it.
  ASSERT_EQ(AppendJournal(path, {Entry("FIRST.ZIP")}), "");
  constexpr int kLines = 300;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kLines; ++i) {
        JournalEntry e = Entry("C" + std::to_string(c) + "N" + std::to_string(i) + ".ZIP");
        e.list = std::string(3000, 'L');  // lines longer than a pipe's atomic write
        // A failed check in a child would not reach the parent's results, so the exit status
        // carries the outcome. _exit also keeps the child from running the parent's exit handlers.
        if (!AppendJournal(path, {e}).empty()) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const JournalRead r = ReadJournal(path);
  // One line from before the fork and 300 from each child make 601. Lines mixed into each other
  // would show as damaged or missing.
  EXPECT_EQ(r.entries.size(), 1u + 2 * kLines);
  EXPECT_EQ(r.damaged, 0u);
}

// A disk that fills in the middle of a line: the line goes in whole or not
// at all, and the next one is read as it was written.
TEST_F(Journal, ALineCutShortByAFullDiskIsTakenBackOut) {
  ASSERT_EQ(AppendJournal(path, {Entry("FIRST.ZIP")}), "");
  const auto before = std::filesystem::file_size(path);
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privilege.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file may grow by a few bytes only: the next write is cut short.
    ::signal(SIGXFSZ, SIG_IGN);
    // The entry's line takes 128 bytes, but only 10 more fit. With SIGXFSZ ignored, writing past
    // the limit returns an error instead of killing the child.
    const rlimit limit{static_cast<rlim_t>(before + 10), static_cast<rlim_t>(before + 10)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string problem = AppendJournal(path, {Entry("HALF.ZIP")});
    ::_exit(problem.find("could not be written") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The size is back to what it was, so no part of the line stayed. A leftover piece without a
  // newline would run into NEXT.ZIP's line and spoil it.
  EXPECT_EQ(std::filesystem::file_size(path), before);
  ASSERT_EQ(AppendJournal(path, {Entry("NEXT.ZIP")}), "");
  const JournalRead r = ReadJournal(path);
  EXPECT_EQ(r.damaged, 0u);
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1].name, "NEXT.ZIP");
}

}  // namespace
}  // namespace request

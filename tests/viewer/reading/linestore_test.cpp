#include "viewer/reading/linestore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <iostream>

#include <cstring>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/support/tempdir.h"

namespace viewer {
namespace {

using testsupport::TempDir;

constexpr std::size_t kPageBytes = LineStore::kPageBytes;

std::string LineFor(int n) {
  std::string s = "line " + std::to_string(n) + " ";
  s.resize(10 + n % 69, static_cast<char>('a' + n % 26));
  return s;
}

TEST(LineStore, KeepsEveryWrittenLineWithTwoPagesInMemory) {
  TempDir dir;
  auto c = LineStore::Create(dir / "swap", 2 * kPageBytes);
  ASSERT_TRUE(c.store) << c.error;
  LineStore& s = *c.store;
  // Records on both sides of every page boundary, written out of order.
  for (int n = 1; n <= 1000; n += 1) ASSERT_TRUE(s.Write(n, LineFor(n)));
  for (int n : {64000, 63999, 128, 129, 257}) {
    ASSERT_TRUE(s.Write(n, "rewritten " + std::to_string(n)));
  }
  std::string text;
  for (int n = 1000; n >= 1; --n) {
    ASSERT_TRUE(s.Read(n, text));
    const bool rewritten = n == 128 || n == 129 || n == 257;
    EXPECT_EQ(text, rewritten ? "rewritten " + std::to_string(n) : LineFor(n)) << n;
  }
  ASSERT_TRUE(s.Read(64000, text));
  EXPECT_EQ(text, "rewritten 64000");
  // Never written: empty, whether its page was on disk or not.
  for (int n : {1001, 5000, 63000}) {
    ASSERT_TRUE(s.Read(n, text));
    EXPECT_EQ(text, "") << n;
  }
}

// Lines appended as the loader appends them, at the old boundary of 64000
// lines and far past it: every one reads back, the index stays small, and
// the swap file holds no more than the lines.
TEST(LineStore, HoldsAnyNumberOfLinesInASwapFileOfTheirSize) {
  for (int count : {63999, 64000, 64001, 5'000'000}) {
    SCOPED_TRACE(count);
    TempDir dir;
    auto c = LineStore::Create(dir / "swap", LineStore::kDefaultBudget);
    ASSERT_TRUE(c.store) << c.error;
    LineStore& s = *c.store;
    std::uint64_t text = 0;
    for (int n = 1; n <= count; ++n) {
      const std::string line = std::to_string(n);
      ASSERT_TRUE(s.AppendLine(line)) << n;
      text += line.size() + 2;  // as the list had it, with CR LF
    }
    EXPECT_EQ(s.lines(), count);
    std::string back;
    for (int n : {1, 127, 128, 129, 63999, 64000, 64001, count / 2, count - 1, count}) {
      if (n > count) continue;
      ASSERT_TRUE(s.Read(n, back));
      EXPECT_EQ(back, std::to_string(n));
    }
    EXPECT_LE(s.indexBytes(), 2 * sizeof(std::uint64_t) * (count / LineStore::kLinesPerPage + 1));
    EXPECT_LE(static_cast<double>(s.swapBytes()), 1.05 * static_cast<double>(text));
  }
}

TEST(LineStore, CutsTextToALinesLengthAndKeepsMarkerBytes) {
  TempDir dir;
  auto c = LineStore::Create(dir / "swap", LineStore::kDefaultBudget);
  ASSERT_TRUE(c.store);
  std::string t(LineStore::kMaxText + 100, 'x');
  t[0] = static_cast<char>(MarkQueued);
  ASSERT_TRUE(c.store->Write(7, t));
  std::string back;
  ASSERT_TRUE(c.store->Read(7, back));
  EXPECT_EQ(back, t.substr(0, LineStore::kMaxText + 1));
  EXPECT_FALSE(c.store->Read(0, back));
  EXPECT_FALSE(c.store->Write(LineStore::kMaxLines + 1, "x"));
  EXPECT_FALSE(c.store->Read(LineStore::kMaxLines + 1, back));
  // Past the last line written: empty.
  ASSERT_TRUE(c.store->Read(LineStore::kMaxLines, back));
  EXPECT_EQ(back, "");
}

TEST(LineMarker, SetClearedAndReadInTheFirstByte) {
  const std::string q(1, static_cast<char>(MarkQueued)), r(1, static_cast<char>(MarkRequested));
  const std::string full(LineStore::kMaxText, 'x');
  struct Case {
    std::string stored;
    Marker marker;
    std::string text;
    std::string queued, requested;
  };
  const Case cases[] = {
      {"", Marker::None, "", q, r},
      {"A.ZIP 1", Marker::None, "A.ZIP 1", q + "A.ZIP 1", r + "A.ZIP 1"},
      {q + "A.ZIP 1", Marker::Queued, "A.ZIP 1", q + "A.ZIP 1", r + "A.ZIP 1"},
      {r + "A.ZIP 1", Marker::Requested, "A.ZIP 1", q + "A.ZIP 1", r + "A.ZIP 1"},
      {q, Marker::Queued, "", q, r},
      // A full line keeps every character beside the marker.
      {full, Marker::None, full, q + full, r + full},
      {"ý"
       "B.ZIP 2",
       Marker::None,
       "ý"
       "B.ZIP 2",
       q + "ý"
           "B.ZIP 2",
       r + "ý"
           "B.ZIP 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored));
    EXPECT_EQ(MarkerOf(c.stored), c.marker);
    EXPECT_EQ(WithoutMarker(c.stored), c.text);
    EXPECT_EQ(WithMarker(c.stored, Marker::None), c.text);
    EXPECT_EQ(WithMarker(c.stored, Marker::Queued), c.queued);
    EXPECT_EQ(WithMarker(c.stored, Marker::Requested), c.requested);
  }
}

TEST(LineStore, SwapFileIsPrivateAndGoesAwayOnDispose) {
  TempDir dir;
  const std::string name = dir / "TmpView.$$$";
  auto c = LineStore::Create(name, kPageBytes);
  ASSERT_TRUE(c.store);
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (int n = 1; n <= 600; ++n) ASSERT_TRUE(c.store->AppendLine(LineFor(n)));
  std::string text;
  ASSERT_TRUE(c.store->Read(600, text));
  EXPECT_EQ(text, LineFor(600));
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);  // the lines went out to the file
  c.store->Dispose();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(c.store->Read(1, text));
}

TEST(LineStore, ASecondStoreInTheSameDirectoryLeavesTheFirstAlone) {
  TempDir dir;
  const std::string name = dir / "TmpView.$$$";
  auto first = LineStore::Create(name, kPageBytes);
  ASSERT_TRUE(first.store);
  for (int n = 1; n <= 600; ++n) ASSERT_TRUE(first.store->Write(n, LineFor(n)));
  const auto sizeBefore = std::filesystem::file_size(name);
  auto second = LineStore::Create(name, kPageBytes);
  EXPECT_FALSE(second.store);
  EXPECT_EQ(second.error, "File creation error");
  EXPECT_EQ(std::filesystem::file_size(name), sizeBefore);
  std::string text;
  for (int n = 1; n <= 600; ++n) {
    ASSERT_TRUE(first.store->Read(n, text));
    ASSERT_EQ(text, LineFor(n));
  }
}

TEST(LineStore, NeverOpensThroughASymbolicLink) {
  TempDir dir;
  const std::string target = dir.Write("precious", "keep me");
  const std::string name = dir / "TmpView.$$$";
  ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
  auto c = LineStore::Create(name, kPageBytes);
  EXPECT_FALSE(c.store);
  EXPECT_EQ(c.error, "File creation error");
  EXPECT_EQ(testsupport::ReadAll(target), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(name));  // not ours to delete
}

// What a name held before a store was asked to take it.
struct Before {
  std::string bytes;
  mode_t mode;
  uid_t uid;
};

Before Held(const std::string& name) {
  struct stat st {};
  ::lstat(name.c_str(), &st);
  return Before{S_ISREG(st.st_mode) ? testsupport::ReadAll(name) : "", st.st_mode, st.st_uid};
}

// Only a regular file of ours with no other name may be taken over: any
// other file by the swap file's name is left byte for byte, mode and owner
// too, and the store is refused.
TEST(LineStore, LeavesAFileItMayNotTakeOverAsItWas) {
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<void(const TempDir&, const std::string&)> make;
  };
  const Case cases[] = {
      {"a hard link to another file", false,
       [](const TempDir& dir, const std::string& name) {
         const std::string other = dir.Write("FILES.TXT", "another file\r\n");
         ::chmod(other.c_str(), 0644);
         ASSERT_EQ(::link(other.c_str(), name.c_str()), 0);
       }},
      {"a writable file of another user", true,
       [](const TempDir& dir, const std::string& name) {
         dir.Write("TmpView.$$$", "their lines");
         ::chmod(name.c_str(), 0666);
         ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
       }},
      {"a FIFO", false,
       [](const TempDir&, const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "skipped (only root can give a file to another user): " << c.what << "\n";
      continue;
    }
    TempDir dir;
    const std::string name = dir / "TmpView.$$$";
    c.make(dir, name);
    const Before before = Held(name);
    auto created = LineStore::Create(name, kPageBytes);
    EXPECT_FALSE(created.store);
    EXPECT_EQ(created.error, "File creation error");
    const Before after = Held(name);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.uid, before.uid);
  }
}

TEST(LineStore, TakesOverTheSwapFileAnEarlierRunLeft) {
  TempDir dir;
  const std::string name = dir.Write("TmpView.$$$", std::string(5000, 'x'));
  ::chmod(name.c_str(), 0644);
  auto c = LineStore::Create(name, kPageBytes);
  ASSERT_TRUE(c.store) << c.error;
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A second program may remove the name and put its own swap file there:
// the first one's end must not remove that.
TEST(LineStore, RemovesTheSwapFileOnlyWhileTheNameIsStillOurs) {
  TempDir dir;
  const std::string name = dir / "TmpView.$$$";
  auto c = LineStore::Create(name, kPageBytes);
  ASSERT_TRUE(c.store);
  ASSERT_EQ(::unlink(name.c_str()), 0);
  dir.Write("TmpView.$$$", "the second program's lines");
  c.store->Dispose();
  EXPECT_EQ(testsupport::ReadAll(name), "the second program's lines");
}

TEST(SwapFallbacks, RuntimeThenTemporaryThenTmp) {
  struct Case {
    const char* runtime;
    const char* temporary;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"/run/user/1000",
       "/var/tmp/",
       {"/run/user/1000/TmpView.XXXXXX.$$$", "/var/tmp/TmpView.XXXXXX.$$$", "/tmp/TmpView.XXXXXX.$$$"}},
      {nullptr, nullptr, {"/tmp/TmpView.XXXXXX.$$$"}},
      {"", "relative/dir", {"/tmp/TmpView.XXXXXX.$$$"}},
      {nullptr, "/scratch", {"/scratch/TmpView.XXXXXX.$$$", "/tmp/TmpView.XXXXXX.$$$"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    const auto names = SwapFallbacks([&c](const char* variable) -> const char* {
      return std::string(variable) == "XDG_RUNTIME_DIR" ? c.runtime
             : std::string(variable) == "TMPDIR"        ? c.temporary
                                                        : nullptr;
    });
    EXPECT_EQ(names, c.names);
  }
}

// In a place shared with others each run makes a name of its own: a file
// planted under any name, or a second run, never stops the start.
TEST(LineStore, AFallbackPlaceGivesEachRunANameOfItsOwn) {
  TempDir dir;
  const std::string shared = dir / LineStore::kUniqueSwapName;
  dir.Write("TmpView.$$$", "planted");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), shared.c_str()), 0);
  auto first = LineStore::Create(std::vector<std::string>{shared}, kPageBytes);
  auto second = LineStore::Create(std::vector<std::string>{shared}, kPageBytes);
  ASSERT_TRUE(first.store) << first.error;
  ASSERT_TRUE(second.store) << second.error;
  const std::string a = first.store->swapName(), b = second.store->swapName();
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    SCOPED_TRACE(name);
    EXPECT_NE(name, shared);
    EXPECT_EQ(name.rfind(dir / "TmpView.", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".$$$");
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  WriteStoredLine(*first.store, 1, "first");
  WriteStoredLine(*second.store, 1, "second");
  EXPECT_EQ(ReadStoredLine(*first.store, 1), "first");
  first.store->Dispose();
  second.store->Dispose();
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_EQ(testsupport::ReadAll(dir / "TmpView.$$$"), "planted");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

// A place that cannot take the swap file (a name it may not take over, a
// missing or closed directory, one held by a running program) passes it
// on to the next; the first good one keeps it, the later ones stay empty.
TEST(LineStore, TheSwapFileGoesToTheFirstPlaceThatTakesIt) {
  TempDir dir;
  std::filesystem::create_directory(dir / "linked");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "linked/TmpView.$$$").c_str()), 0);
  std::filesystem::create_directory(dir / "held");
  auto holder = LineStore::Create(dir / "held/TmpView.$$$", kPageBytes);
  ASSERT_TRUE(holder.store);
  std::filesystem::create_directory(dir / "good");
  std::filesystem::create_directory(dir / "later");
  const std::vector<std::string> names{dir / "missing/TmpView.$$$", dir / "linked/TmpView.$$$",
                                       dir / "held/TmpView.$$$", dir / "good/TmpView.$$$",
                                       dir / "later/TmpView.$$$"};
  auto c = LineStore::Create(names, kPageBytes);
  ASSERT_TRUE(c.store) << c.error;
  EXPECT_EQ(c.store->swapName(), dir / "good/TmpView.$$$");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked/TmpView.$$$"));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  EXPECT_FALSE(std::filesystem::exists(dir / "later/TmpView.$$$"));
  c.store->Dispose();
  EXPECT_FALSE(std::filesystem::exists(dir / "good/TmpView.$$$"));
  // No place at all: the one message.
  auto none =
      LineStore::Create(std::vector<std::string>{dir / "missing/a", dir / "linked/TmpView.$$$"}, kPageBytes);
  EXPECT_FALSE(none.store);
  EXPECT_EQ(none.error, "File creation error");
  // A budget too small is no reason to try elsewhere.
  auto tiny = LineStore::Create(names, kPageBytes - 1);
  EXPECT_EQ(tiny.error, "Number of in-RAM pages less than 1");
  EXPECT_FALSE(std::filesystem::exists(dir / "later/TmpView.$$$"));
}

TEST(LineStore, CreationMessages) {
  TempDir dir;
  auto tiny = LineStore::Create(dir / "swap", kPageBytes - 1);
  EXPECT_FALSE(tiny.store);
  EXPECT_EQ(tiny.error, "Number of in-RAM pages less than 1");
  EXPECT_FALSE(std::filesystem::exists(dir / "swap"));
  auto nowhere = LineStore::Create(dir / "missing/swap", kPageBytes);
  EXPECT_EQ(nowhere.error, "File creation error");
}

TEST(LineStore, StoredLineOperationsStopTheRunOnFailure) {
  TempDir dir;
  auto c = LineStore::Create(dir / "swap", kPageBytes);
  ASSERT_TRUE(c.store);
  c.store->Dispose();
  try {
    ReadStoredLine(*c.store, 1);
    FAIL();
  } catch (const base::FatalCondition& f) {
    EXPECT_EQ(f.message, "Error while reading from swap file");
  }
  try {
    // Another page than the one last used, so the store must reach the file.
    WriteStoredLine(*c.store, 5000, "x");
    FAIL();
  } catch (const base::FatalCondition& f) {
    EXPECT_EQ(f.message, "Error while writing to swap file");
  }
}

}  // namespace
}  // namespace viewer

// The program as a user installs it: cmake --install into a prefix of its
// own, the manual page, and the Debian package that cpack makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// Anchors a path in the source tree, so the tests that read the manual page, the README or the
// examples don't depend on the directory they are started from.
std::string Source(const std::string& relative) { return std::string(ZEMBRIK_SOURCE_DIR) + "/" + relative; }

// Wraps a string in single quotes so that sh takes it as one word, with spaces and dollar signs
// left as they are. A single quote can't stand inside such a word, so it closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A shell command with its standard error in its output.
e2e::ProgramResult Shell(const std::string& command) {
  // The redirection is appended to the text, so it belongs to the last command in it: in "cd x &&
  // prog" it covers prog and not cd.
  return e2e::RunProgram({"sh", "-c", command + " 2>&1"});
}

// The text between `from` and the next line starting with `until`.
std::string Section(const std::string& text, const std::string& from, const std::string& until) {
  // The result begins with `from` itself. The first occurrence anywhere in the text counts, even
  // in the middle of a line, and an absent `from` gives an empty string.
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  // `until` has to follow a line break. With "## " a "### " subheading therefore stays in the
  // section, and with "\n" the section runs to the first blank line, which is how a table is cut
  // out.
  const std::size_t end = text.find("\n" + until, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The first cells of a Markdown table's rows below its heading row,
// backticks taken off.
std::set<std::string> FirstCells(const std::string& table) {
  std::set<std::string> cells;
  // Stays false until the |--- row, which keeps the heading row out. It is never reset, so the
  // text passed in should hold one table.
  bool body = false;
  for (const std::string& line : e2e::SplitLines(table)) {
    if (line.starts_with("|---")) body = true;
    if (!body || !line.starts_with("| ")) continue;
    // The cell lies between the leading "| " and the next " |". In "| `F1` | Help |" that " |" is
    // at 6, so 4 characters are taken from position 2, and F1 is left once the backticks are gone.
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
    cells.insert(cell);
  }
  return cells;
}

// The tags of the .TP paragraphs in a part of the manual page, as shown.
std::set<std::string> Tags(const std::string& man) {
  std::set<std::string> tags;
  const std::vector<std::string> lines = e2e::SplitLines(man);
  // Stops one line early because the tag is read from the line after .TP; a .TP on the last line
  // has none.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string tag = lines[i + 1];
    for (const char* macro : {".BR ", ".B ", ".IR ", ".I "})
      if (tag.starts_with(macro)) tag.erase(0, std::string(macro).size());
    // Turns the source of a tag into what the reader sees: \- becomes a plain hyphen and double
    // quotes vanish, so .B "\-\-version" gives --version. Other escapes are kept as written.
    std::string shown;
    for (std::size_t k = 0; k < tag.size(); ++k) {
      if (tag[k] == '\\' && k + 1 < tag.size() && tag[k + 1] == '-') {
        shown += '-';
        ++k;
      } else if (tag[k] != '"') {
        shown += tag[k];
      }
    }
    tags.insert(shown);
  }
  return tags;
}

const std::string kManual = "doc/zembrik.1";

TEST(Manual, FormatsWithoutWarnings) {
  if (!e2e::OnPath("groff")) GTEST_SKIP() << "groff is not installed (apt-get install groff-base)";
  // With -z groff formats the page but prints none of it, so whatever remains in the output is a
  // diagnostic.
  const e2e::ProgramResult groff = Shell("groff -ww -man -z " + Quoted(Source(kManual)));
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.out, "");
  // A return and not a skip, because groff's half has already been checked and should count where
  // man is absent.
  if (!e2e::OnPath("man")) return;
  const e2e::ProgramResult man =
      Shell("MANWIDTH=80 man --warnings -l " + Quoted(Source(kManual)) + " 2>&1 >/dev/null");
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.out, "");
}

TEST(Manual, HasTheUsualSectionsInOrder) {
  const std::string man = ReadAll(Source(kManual));
  std::size_t at = 0;
  for (const char* section :
       {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH OPTIONS\n", ".SH KEYS\n", ".SH FILES\n",
        ".SH ENVIRONMENT\n", ".SH \"EXIT STATUS\"\n", ".SH EXAMPLES\n", ".SH \"SEE ALSO\"\n"}) {
    // Each search starts at the last heading found, so a section placed before its predecessor is
    // reported as missing. A missing one leaves `at` alone, and the rest are still checked.
    const std::size_t found = man.find(section, at);
    EXPECT_NE(found, std::string::npos) << section;
    if (found != std::string::npos) at = found;
  }
  EXPECT_TRUE(man.starts_with(".TH ZEMBRIK 1 ")) << man.substr(0, 40);
}

TEST(Manual, InStepWithTheReadmeAndTheProgram) {
  const std::string man = ReadAll(Source(kManual));
  const std::string readme = ReadAll(Source("README.md"));

  // The same keys, and the same settings.
  EXPECT_EQ(Tags(Section(man, ".SH KEYS", ".SH")), FirstCells(Section(readme, "## Keys", "## ")));
  // The settings table is found by its heading row and ends at the blank line after it.
  EXPECT_EQ(Tags(Section(man, ".SS Settings", ".SH")), FirstCells(Section(readme, "| Keyword |", "\n")));

  // Every option and every variable of the manual page is in the README.
  std::set<std::string> named = Tags(Section(man, ".SH OPTIONS", ".SH"));
  for (const std::string& tag : Tags(Section(man, ".SH ENVIRONMENT", ".SH"))) {
    std::string word;
    // Collects runs of capitals and underscores; anything else ends a word. The added space ends a
    // word that reaches the end of the tag, so "HOME, PATH" yields both HOME and PATH.
    for (char c : tag + " ") {
      if ((c >= 'A' && c <= 'Z') || c == '_') {
        word += c;
      } else if (!word.empty()) {
        named.insert(word);
        word.clear();
      }
    }
  }
  // Keeps the loop below from passing with little or nothing to look up, should the sections or
  // their markup change. Raise or lower it with the options and variables documented.
  EXPECT_GE(named.size(), 11u);
  for (const std::string& name : named)
    EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";

  // The version in the page's title is the program's.
  const e2e::ProgramResult version = e2e::RunProgram({ZEMBRIK_BINARY, "--version"});
  // Fatal, because the next step cuts the last character off this output and needs it not to be
  // empty.
  ASSERT_TRUE(version.out.starts_with("zembrik ")) << version.out;
  const std::string title = e2e::SplitLines(man)[0];
  // The line break is cut off and the rest must stand in the title as a quoted argument of its
  // own, with a space on either side.
  EXPECT_NE(title.find(" \"" + version.out.substr(0, version.out.size() - 1) + "\" "), std::string::npos)
      << title << " against " << version.out;
}

TEST(Install, IntoATemporaryPrefixAndRunFromThere) {
  testsupport::TempDir root;
  const std::string prefix = root / "usr";
  // Installs from a build tree that has to be built already; nothing is compiled here.
  const e2e::ProgramResult install = Shell(Quoted(ZEMBRIK_CMAKE) + " --install " + Quoted(ZEMBRIK_BUILD_DIR) +
                                           " --prefix " + Quoted(prefix));
  ASSERT_EQ(install.status, 0) << install.out;

  struct stat st;
  ASSERT_EQ(::stat((prefix + "/bin/zembrik").c_str(), &st), 0);
  // The execute bit for others matters, since users who don't own the file must be able to run it.
  EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH)) << std::oct << st.st_mode;
  // The manual page compressed, as man reads it.
  const e2e::ProgramResult manual = Shell("gzip -dc " + Quoted(prefix + "/share/man/man1/zembrik.1.gz"));
  EXPECT_EQ(manual.out, ReadAll(Source(kManual)));
  EXPECT_TRUE(fs::exists(prefix + "/share/doc/zembrik/copyright"));
  for (const char* example : {"zembrik.cfg", "zembrik.lst", "FILES.TXT"}) {
    SCOPED_TRACE(example);
    const std::string installed = prefix + "/share/doc/zembrik/examples/" + example;
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_EQ(ReadAll(installed), ReadAll(Source(std::string("examples/") + example)));
  }

  // A user's configuration; the program started by its name on PATH from
  // a directory of the user's.
  const std::string config = root / "config";
  fs::create_directories(config + "/zembrik");
  fs::create_directories(root / "netmail");
  fs::create_directories(root / "work");
  root.Write("config/zembrik/zembrik.cfg",
             "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + root / "netmail" + "\r\n");
  root.Write("config/zembrik/zembrik.lst", "LIST.TXT  Name Sergey Volkov  Aka 2:5020/1234  Cps 1600\r\n");
  root.Write("work/list.txt", "DISC.ISO  1.5M  01-02-25  a disc image\r\nSMALL.ZIP  12K  a small one\r\n");
  e2e::Tmux tmux;
  // The new bin directory comes first on PATH, so the installed program is found before any other
  // of that name. The status is echoed right after the program, while $? is still its own, and the
  // sleep keeps the pane open for reading.
  ASSERT_TRUE(tmux.Start("a", root / "work",
                         "PATH=" + Quoted(prefix + "/bin") + ":$PATH XDG_CONFIG_HOME=" + Quoted(config) +
                             " zembrik list.txt; echo EXIT=$?; echo END-MARK; exec sleep 60"));
  // Waiting for 25 rows as well as for the totals is what makes the index 24 below valid.
  const auto rows = tmux.WaitForScreen("a", [](const std::vector<std::string>& r) {
    return e2e::Row(r, 1).find("Total") != std::string::npos && r.size() >= 25;
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  // 1.5M is 1.5 * 1048576 = 1572864 bytes; at the 1600 Cps given in zembrik.lst that takes 983
  // seconds, shown as 0:16:23.
  EXPECT_EQ(e2e::Columns((*rows)[0], 1, 35), " DISC.ISO     1572864  Time 0:16:23");
  EXPECT_NE((*rows)[24].find("To Sergey Volkov"), std::string::npos) << (*rows)[24];

  // The request: its message in the NetMail directory, the default
  // request log beside the configuration that was read.
  tmux.Keys("a", {"Space", "G"});
  const std::string log = config + "/zembrik/zembrik.frq";
  // Escape is sent only once the log names the file, so the program isn't ended before the request
  // is written.
  ASSERT_TRUE(e2e::WaitUntil([&] { return ReadAll(log).find("DISC.ISO") != std::string::npos; }))
      << tmux.LastSeen();
  tmux.Keys("a", {"Escape"});
  const auto lines = tmux.WaitForLine("a", "END-MARK");
  ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();
  EXPECT_TRUE(e2e::WaitUntil([&] { return fs::exists(root / "netmail/2.msg"); }));
  // Looked at after the run, so it covers both what the install put there and anything the program
  // might have left beside itself.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(prefix + "/bin"))
    beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"zembrik"});
}

// A new user does what the program says at its first start: the bundled
// examples copied to the user's configuration, a list opened in another
// directory; G puts its message in the NetMail directory beside them.
TEST(Install, TheWayToBeginWorksWhereverAListIsOpened) {
  testsupport::TempDir root;
  const std::string prefix = root / "usr";
  ASSERT_EQ(
      Shell(Quoted(ZEMBRIK_CMAKE) + " --install " + Quoted(ZEMBRIK_BUILD_DIR) + " --prefix " + Quoted(prefix))
          .status,
      0);
  fs::create_directories(root / "work");
  const std::string program = prefix + "/bin/zembrik";
  const std::string env = "XDG_CONFIG_HOME=" + Quoted(root / "config");
  // Nothing is configured yet and FILES.TXT isn't in this directory, so the program is expected to
  // stop with status 1 and print its advice.
  const e2e::ProgramResult first =
      Shell("cd " + Quoted(root / "work") + " && " + env + " " + Quoted(program) + " FILES.TXT </dev/null");
  EXPECT_EQ(first.status, 1);
  const std::size_t at = first.out.find("To begin: ");
  ASSERT_NE(at, std::string::npos) << first.out;
  // Takes the rest of the line after "To begin: ", whose length is the 10 in both places.
  const std::string begin = first.out.substr(at + 10, first.out.find('\n', at) - at - 10);
  // Run just as printed, from the test's own directory and without being handed XDG_CONFIG_HOME,
  // so the advice has to spell out its paths in full.
  ASSERT_EQ(Shell(begin).status, 0) << begin;
  fs::copy_file(prefix + "/share/doc/zembrik/examples/FILES.TXT", root / "work/FILES.TXT");

  e2e::Tmux tmux;
  ASSERT_TRUE(
      tmux.Start("b", root / "work",
                 env + " " + Quoted(program) + " FILES.TXT; echo EXIT=$?; echo END-MARK; exec sleep 60"));
  ASSERT_TRUE(tmux.WaitForText("b", "Total")) << tmux.LastSeen();
  // The count belongs to the bundled FILES.TXT: lines added or removed above ARJ260.EXE change it.
  for (int i = 0; i < 11; ++i) tmux.Keys("b", {"Down"});
  ASSERT_TRUE(tmux.WaitForText("b", " ARJ260.EXE")) << tmux.LastSeen();
  tmux.Keys("b", {"Space", "G"});
  ASSERT_TRUE(tmux.WaitForText("b", " 1 message for 2:5020/1234 in NetMail")) << tmux.LastSeen();
  tmux.Keys("b", {"Escape"});
  const auto lines = tmux.WaitForLine("b", "END-MARK");
  ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();
  EXPECT_TRUE(fs::exists(root / "config/zembrik/netmail/2.msg"));
  EXPECT_NE(ReadAll(root / "config/zembrik/zembrik.frq").find("ARJ260.EXE"), std::string::npos);
  // The list's directory must stay free of a netmail directory, which shows that the setting is
  // not resolved against the current one.
  EXPECT_FALSE(fs::exists(root / "work/netmail"));
}

TEST(Package, BuildsAndListsItsFiles) {
  if (!fs::exists(ZEMBRIK_CPACK) || !e2e::OnPath("dpkg-deb"))
    GTEST_SKIP() << "cpack or dpkg-deb is not installed (apt-get install cmake dpkg)";
  testsupport::TempDir out;
  // -B sends the package to the temporary directory, so the search below can't pick up an older
  // one from the build tree.
  const e2e::ProgramResult cpack = Shell(Quoted(ZEMBRIK_CPACK) + " -G DEB --config " +
                                         Quoted(std::string(ZEMBRIK_BUILD_DIR) + "/CPackConfig.cmake") +
                                         " -B " + Quoted(out.path().string()));
  ASSERT_EQ(cpack.status, 0) << cpack.out;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << cpack.out;

  const e2e::ProgramResult list = Shell("dpkg-deb -c " + Quoted(deb));
  ASSERT_EQ(list.status, 0) << list.out;
  // The listing ends each line with the path, so the space before and the line break after make it
  // match whole, not as part of a longer name.
  for (const char* file :
       {"./usr/bin/zembrik", "./usr/share/man/man1/zembrik.1.gz", "./usr/share/doc/zembrik/copyright",
        "./usr/share/doc/zembrik/changelog.gz", "./usr/share/doc/zembrik/examples/zembrik.cfg",
        "./usr/share/doc/zembrik/examples/zembrik.lst", "./usr/share/doc/zembrik/examples/FILES.TXT"})
    EXPECT_NE(list.out.find(std::string(" ") + file + "\n"), std::string::npos) << file << "\n" << list.out;

  // Reads one control field of the package, without the closing line break that would spoil the
  // exact comparisons.
  auto field = [&deb](const std::string& name) {
    std::string v = Shell("dpkg-deb -f " + Quoted(deb) + " " + name).out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };
  EXPECT_EQ(field("Package"), "zembrik");
  EXPECT_EQ(field("Version"), ZEMBRIK_PROJECT_VERSION);
  EXPECT_TRUE(e2e::RunProgram({ZEMBRIK_BINARY, "--version"})
                  .out.starts_with(std::string("zembrik ") + ZEMBRIK_PROJECT_VERSION));
  // Only the names are looked for, so version bounds and suffixes such as the t64 in
  // libarchive13t64 are accepted.
  const std::string depends = field("Depends");
  for (const char* library : {"libc6", "libncursesw6", "libstdc++6", "libarchive13"})
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
  EXPECT_EQ(field("Maintainer").find("localhost"), std::string::npos);

  // Debian's own check finds nothing to complain about (no errors, no warnings).
  if (!e2e::OnPath("lintian")) GTEST_SKIP() << "lintian is not installed (apt-get install lintian)";
  // A display limit of 0 means no limit, so repeated tags are all listed. Each error or warning
  // line then fails by itself, and informational lines pass.
  const e2e::ProgramResult lintian = Shell("lintian --tag-display-limit 0 " + Quoted(deb) + " 2>&1");
  for (const std::string& line : e2e::SplitLines(lintian.out))
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
  EXPECT_EQ(lintian.status, 0) << lintian.out;
}

}  // namespace

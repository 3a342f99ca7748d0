#include "app/program.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <langinfo.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/cmdline.h"
#include "app/commands.h"
#include "app/configuration.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/usage.h"
#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/address.h"
#include "request/history.h"
#include "request/journal.h"
#include "ui/charset.h"
#include "ui/curses_terminal.h"
#include "viewer/keyloop.h"

namespace app {

namespace {

// A console line, on standard output or standard error: every byte shown as
// its PC glyph, so nothing from a file or a setting reaches the terminal as
// a control character.
void PrintConsoleLine(std::string_view bytes, ui::CodePage cp, const ui::Charset& cs, std::FILE* to = stdout) {
  const std::string out = ui::ConsoleText(bytes, cp, cs) + "\n";
  std::fputs(out.c_str(), to);
  std::fflush(to);
}

// The terminal's size before it is taken; false when there is none.
bool TerminalSize(int& rows, int& cols) {
  struct winsize ws = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

std::string ErrorLine(const base::IoErrorStop& e) {
  return "zembrik: " + e.file + ": " + std::strerror(e.error);
}

std::vector<std::string> UsageLines() {
  return {std::string("Zembrik  Ver. ") + Version, "       ", "       Zembrik.exe   Namefile.ext",
          "       "};
}

int ExitCodeOf(int error) {
  if (error <= 0) return 1;
  return error > 255 ? 255 : error;
}

// The journal with the state of every request, a line each; the fields
// keep their tabs, each shown through the code page.
int PrintRequests(const char* argv0, const std::string& address, ui::CodePage cp, const ui::Charset& charset) {
  if (!address.empty() && fido::ParseAddress(address).Net == 0 && fido::ParseAddress(address).Node == 0) {
    PrintConsoleLine("zembrik: " + address + " is no FidoNet address (zone:net/node.point)", cp, charset, stderr);
    return 1;
  }
  Configured configured;
  try {
    const std::string programPath = ProgramPath(argv0, std::getenv("PATH"));
    const ConfigSearch search =
        SearchFromEnvironment(programPath, [](const char* name) { return std::getenv(name); });
    // Without a configuration the journal still tells what it can.
    ReadConfiguration(configured, search, "", {});
  } catch (const base::IoErrorStop&) {
  }
  const std::string journal = request::JournalPath([](const char* name) { return std::getenv(name); });
  const request::Report report = request::RequestReport(journal, request::PlacesOf(configured.settings), address);
  for (const std::string& n : report.notices) PrintConsoleLine("zembrik: " + n, cp, charset, stderr);
  for (const std::string& l : report.lines) {
    std::string out;
    std::string_view rest = l;
    for (;;) {
      const std::size_t tab = rest.find('\t');
      out += ui::ConsoleText(rest.substr(0, tab), cp, charset);
      if (tab == std::string_view::npos) break;
      out += '\t';
      rest.remove_prefix(tab + 1);
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int Run(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const ui::Charset charset = ui::Charset::Named(nl_langinfo(CODESET));
  ui::CodePage cp =
      ChooseCodePage(0, std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  base::FoldByCodePage(cp == ui::CodePage::Cp866 ? 866 : 437);

  std::vector<std::string> args;
  if (argc > 1) args.assign(argv + 1, argv + argc);
  const CommandLine line = ReadCommandLine(args, [](const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
  });
  switch (line.action) {
    case Action::Usage:
      for (const std::string& l : UsageLines()) PrintConsoleLine(l, cp, charset);
      return 1;
    case Action::Help:
      std::fputs(HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Version:
      std::fputs(VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Requests:
      return PrintRequests(argc > 0 ? argv[0] : "", line.address, cp, charset);
    case Action::View:
      break;
  }
  const std::string& first = line.fileName;
  const std::string& switchText = line.switchText;
  const ui::Palette palette = SwitchOn(switchText, "dn", false) ? DnPalette() : DefaultPalette();

  const config::MessageSink console = [&cp, &charset](std::string_view l) { PrintConsoleLine(l, cp, charset); };
  Configured configured;
  try {
    const std::string programPath = ProgramPath(argc > 0 ? argv[0] : "", std::getenv("PATH"));
    const ConfigSearch search =
        SearchFromEnvironment(programPath, [](const char* name) { return std::getenv(name); });
    if (!ReadConfiguration(configured, search, first, console)) {
      // No configuration is a failure, with the way to a first one.
      if (configured.settings.Binkd.empty())
        PrintConsoleLine(FirstStepsLine(ProgramDir(programPath), [](const char* name) { return std::getenv(name); }),
                         cp, charset);
      return 1;
    }
  } catch (const base::IoErrorStop& e) {
    PrintConsoleLine(ErrorLine(e), cp, charset, stderr);
    return ExitCodeOf(e.error);
  } catch (const base::RefusedFile& r) {
    PrintConsoleLine("zembrik: " + r.line, cp, charset, stderr);
    return 1;
  }
  cp = ChooseCodePage(configured.settings.CodePage, std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                      std::getenv("LANG"));

  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    PrintConsoleLine(std::string("zembrik: standard ") + (::isatty(STDIN_FILENO) == 0 ? "input" : "output") +
                         " is not a terminal; run it in one",
                     cp, charset, stderr);
    return 1;
  }
  if (const std::optional<std::string> problem = ui::CursesTerminal::Unusable(std::getenv("TERM"))) {
    PrintConsoleLine("zembrik: " + *problem, cp, charset, stderr);
    return 1;
  }
  int rows = 0, cols = 0;
  if (!TerminalSize(rows, cols)) {
    PrintConsoleLine("zembrik: needs a terminal of at least 80 columns and 25 rows", cp, charset, stderr);
    return 1;
  }
  if (rows < 25 || cols < 80) {
    PrintConsoleLine("zembrik: the terminal has " + std::to_string(cols) + " columns and " +
                         std::to_string(rows) + " rows; at least 80 columns and 25 rows are needed",
                     cp, charset, stderr);
    return 1;
  }

  ui::CursesTerminal::InstallSignalHandlers();
  ui::CursesTerminal terminal(cp, charset);
  Session s(terminal);
  s.codePage = cp;
  s.switchText = switchText;
  s.palette = palette;
  TakeConfiguration(s, std::move(configured));
  s.journalPath = request::JournalPath([](const char* name) { return std::getenv(name); });
  s.cacheDir = CacheDir([](const char* name) { return std::getenv(name); });

  try {
    std::string error;
    if (!StartViewer(s, first, error)) {
      s.store.reset();
      terminal.Close();
      PrintConsoleLine(error, cp, charset);
      if (const int sig = base::StopSignal()) return 128 + sig;
      return 1;
    }
    const viewer::KeyTable table = BuildKeyTable(s);
    if (!s.endedAtStart) viewer::KeyLoop(terminal, s.screen, table);
    Shutdown(s);
    terminal.Present(s.screen);
    // A stop signal that arrived during the last step still decides.
    if (const int sig = base::StopSignal()) return 128 + sig;
    return 0;
  } catch (const base::FatalCondition& f) {
    ShowFatal(s, f.message);
    // A stop signal that cut a step short (or ended the wait) ends the
    // run as the signal does.
    if (const int sig = base::StopSignal()) return 128 + sig;
    return 1;
  } catch (const base::IoErrorStop& e) {
    s.store.reset();
    terminal.Close();
    PrintConsoleLine(ErrorLine(e), cp, charset, stderr);
    if (const int sig = base::StopSignal()) return 128 + sig;
    return ExitCodeOf(e.error);
  } catch (const base::Interrupted& i) {
    s.store.reset();
    return 128 + i.signal;
  } catch (const std::exception& e) {
    // Anything else (memory, say) still gives the terminal back.
    s.store.reset();
    terminal.Close();
    PrintConsoleLine(std::string("zembrik: ") + e.what(), cp, charset, stderr);
    if (const int sig = base::StopSignal()) return 128 + sig;
    return 1;
  }
}

}  // namespace app

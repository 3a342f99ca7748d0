#include "app/program.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/bbslists.h"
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
#include "ui/curses/curses_terminal.h"
#include "viewer/keyloop.h"

namespace app {

namespace {

// A console line, on standard output or standard error: every byte shown as
// its PC glyph, so nothing from a file or a setting reaches the terminal as
// a control character.
void PrintConsoleLine(std::string_view bytes, ui::CodePage cp, const ui::Charset& cs,
                      std::FILE* to = stdout) {
  const std::string out = ui::ConsoleText(bytes, cp, cs) + "\n";
  std::fputs(out.c_str(), to);
  std::fflush(to);
}

// The terminal's size before it is taken; 0 x 0 when there is none.
ui::TerminalSize SizeBeforeStart() {
  struct winsize ws = {};
  const bool reported = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0;
  return ui::TerminalSizeOf(reported ? ws.ws_row : 0, reported ? ws.ws_col : 0, std::getenv("LINES"),
                            std::getenv("COLUMNS"));
}

std::string ErrorLine(const base::IoErrorStop& e) {
  return "zembrik: " + e.file + ": " + std::strerror(e.error);
}

// What stays on standard error of a fatal condition once the screen is gone.
std::string ErrorLine(const base::FatalCondition& f) {
  if (f.file.empty()) return "zembrik: " + f.message;
  return "zembrik: " + f.file + ": " + (f.error != 0 ? std::strerror(f.error) : f.message.c_str());
}

std::vector<std::string> UsageLines() {
  return {std::string("Zembrik  Ver. ") + Version, "       ", "       Zembrik.exe   Namefile.ext", "       ",
          "Usage: zembrik FILE [/dn] (zembrik --help for more)"};
}

// The exit codes: done, an error, a wrong command line.
constexpr int kDone = 0, kFailed = 1, kWrongCommandLine = 2;

const char* Env(const char* name) { return std::getenv(name); }

// The program's own path, from which the configuration is looked for.
std::string ThisProgram(const char* argv0) { return ProgramPath(argv0, Env("PATH")); }

// How console lines go out: through the code page and the terminal's
// character set; errors on standard error after "zembrik: ".
struct Console {
  ui::CodePage cp;
  ui::Charset charset;
  void Line(std::string_view bytes) const { PrintConsoleLine(bytes, cp, charset); }
  void Error(std::string_view text) const {
    PrintConsoleLine("zembrik: " + std::string(text), cp, charset, stderr);
  }
};

// The journal with the state of every request, a line each; the fields
// keep their tabs, each shown through the code page. A Binkd setting whose
// file does not read refuses the run as the viewer does, and so does any
// failure met on the way: one line, exit 1.
int PrintRequests(const char* argv0, const std::string& address, const Console& console) {
  const fido::FidoAddress asked = fido::ParseAddress(address);
  if (!address.empty() && asked.Net == 0 && asked.Node == 0) {
    console.Error(address + " is no FidoNet address (zone:net/node.point)");
    return 1;
  }
  try {
    Configured configured;
    std::string binkdProblem;
    try {
      // Without a configuration the journal still tells what it can.
      ReadConfiguration(configured, SearchFromEnvironment(ThisProgram(argv0), Env), "",
                        [&binkdProblem](std::string_view l) {
                          if (l.substr(0, 15) == "zembrik: Binkd ") binkdProblem = std::string(l);
                        });
    } catch (const base::IoErrorStop&) {
    }
    if (!binkdProblem.empty()) {
      PrintConsoleLine(binkdProblem, console.cp, console.charset, stderr);
      return 1;
    }
    // A 2D address takes the zone of ours, as in the BBS list and the dialog.
    std::string wanted = address;
    if (!address.empty() && asked.Zone == 0)
      wanted = fido::FormatAddress(config::CompletedBbsAddress(asked, configured.settings));
    const std::string journal = request::JournalPath(Env);
    std::string out;
    const auto print = [&console, &out](const std::string& l) {
      out.clear();
      std::string_view rest = l;
      for (;;) {
        const std::size_t tab = rest.find('\t');
        out += ui::ConsoleText(rest.substr(0, tab), console.cp, console.charset);
        if (tab == std::string_view::npos) break;
        out += '\t';
        rest.remove_prefix(tab + 1);
      }
      out += '\n';
      std::fputs(out.c_str(), stdout);
    };
    const request::Report report = request::RequestReport(
        journal, request::PlacesOf(configured.settings, configured.binkd ? &*configured.binkd : nullptr),
        wanted, print);
    for (const std::string& n : report.notices) console.Error(n);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const base::Interrupted& i) {
    return 128 + i.signal;
  } catch (const base::IoErrorStop& e) {
    PrintConsoleLine(ErrorLine(e), console.cp, console.charset, stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    console.Error("out of memory reading the requests; nothing more printed");
    return 1;
  } catch (const std::exception& e) {
    console.Error(std::string("reading the requests: ") + e.what());
    return 1;
  }
}

// The exit code of a run that would end with `code`: a stop signal that
// arrived meanwhile (or cut a step short) decides.
int EndedWith(int code) {
  if (const int sig = base::StopSignal()) return 128 + sig;
  return code;
}

// A text for standard output; its exit code.
int PrintText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The configuration for viewing `first`; false when the run ends here,
// with `exitCode` set and its line printed. Read `again`, the lines of
// the text files are not printed twice.
bool Configure(const char* argv0, const std::string& first, const Console& console, Configured& configured,
               int& exitCode, bool again = false) {
  try {
    const std::string programPath = ThisProgram(argv0);
    const ConfigSearch search = SearchFromEnvironment(programPath, Env);
    // Read again, its lines were printed the first time.
    const config::MessageSink lines = [&console, again](std::string_view l) {
      if (!again) console.Line(l);
    };
    if (ReadConfiguration(configured, search, first, lines)) return true;
    // No configuration is a failure, with the way to a first one.
    if (!configured.configExists) console.Line(FirstStepsLine(ProgramDir(programPath), Env));
    exitCode = 1;
  } catch (const base::IoErrorStop& e) {
    PrintConsoleLine(ErrorLine(e), console.cp, console.charset, stderr);
    exitCode = kFailed;
  } catch (const base::RefusedFile& r) {
    console.Error(r.line);
    exitCode = 1;
  }
  return false;
}

// Whether the program can take the terminal it runs in; when not, the
// reason is printed.
bool TerminalUsable(const Console& console) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    console.Error(std::string("standard ") + (::isatty(STDIN_FILENO) == 0 ? "input" : "output") +
                  " is not a terminal; run it in one");
    return false;
  }
  if (const std::optional<std::string> problem = ui::CursesTerminal::Unusable(std::getenv("TERM"))) {
    console.Error(*problem);
    return false;
  }
  const ui::TerminalSize size = SizeBeforeStart();
  if (!size.known()) {
    console.Error("the terminal tells no size; " + ui::SizeNeeded());
    return false;
  }
  if (!ui::UsableSize(size.rows, size.columns)) {
    console.Error(ui::TooSmallLine(size.rows, size.columns));
    return false;
  }
  return true;
}

// The viewer on `first` until it ends, and the run's exit code. Every way
// out gives the terminal back and deletes the swap file.
int RunViewer(Session& s, ui::CursesTerminal& terminal, const std::string& first, const Console& console) {
  // A run that ends before its time: the terminal back, then its line.
  const auto endEarly = [&](std::string_view line, std::FILE* to, int code) {
    s.store.reset();
    terminal.Close();
    PrintConsoleLine(line, console.cp, console.charset, to);
    return EndedWith(code);
  };
  try {
    std::string error;
    if (!StartViewer(s, first, error)) return endEarly(error, stdout, 1);
    const viewer::KeyTable table = BuildKeyTable(s);
    if (!s.endedAtStart) viewer::KeyLoop(terminal, s.screen, table);
    Shutdown(s);
    terminal.Present(s.screen);
    return EndedWith(kDone);
  } catch (const base::FatalCondition& f) {
    ShowFatal(s, f.message);
    terminal.Close();
    // A stop signal that cut the step short is the cause, not the error.
    if (base::StopSignal() == 0) PrintConsoleLine(ErrorLine(f), console.cp, console.charset, stderr);
    return EndedWith(kFailed);
  } catch (const base::IoErrorStop& e) {
    return endEarly(ErrorLine(e), stderr, kFailed);
  } catch (const base::Interrupted& i) {
    s.store.reset();
    return 128 + i.signal;
  } catch (const std::exception& e) {
    // Anything else (memory, say) still gives the terminal back.
    return endEarly(std::string("zembrik: ") + e.what(), stderr, 1);
  }
}

// Viewing the file the command line names: the configuration, the
// terminal taken, the session made and the viewer run.
int View(const CommandLine& line, const char* argv0, Console console) {
  Configured configured;
  int exitCode = 0;
  std::string fileName = line.fileName;
  BbsLists found;
  if (!line.bbs.empty()) {
    // The newest list from the BBS: binkd's places come from the configuration.
    if (!Configure(argv0, "", console, configured, exitCode)) return exitCode;
    const fido::FidoAddress bbs =
        config::CompletedBbsAddress(fido::ParseAddress(line.bbs), configured.settings);
    found = ListsFrom(configured, bbs);
    if (fido::AddressMissing(bbs) || found.lists.empty()) {
      console.Error(NoListLine(line.bbs, found, configured));
      return 1;
    }
    fileName = found.lists.front().path;
    configured = Configured{};
  }
  if (!Configure(argv0, fileName, console, configured, exitCode, !line.bbs.empty())) return exitCode;
  console.cp = ChooseCodePage(configured.settings.CodePage, Env("LC_ALL"), Env("LC_CTYPE"), Env("LANG"));
  if (!TerminalUsable(console)) return 1;

  ui::CursesTerminal::InstallSignalHandlers();
  ui::CursesTerminal terminal(console.cp, console.charset);
  Session s(terminal);
  s.codePage = console.cp;
  s.switchText = line.switchText;
  s.palette = SwitchOn(line.switchText, "dn", false) ? DnPalette() : DefaultPalette();
  if (!terminal.HasColours()) s.palette = MonoPalette();
  TakeConfiguration(s, std::move(configured));
  // Another list is matched against the BBS list as the first one was.
  s.matchBbs = [&s, search = SearchFromEnvironment(ThisProgram(argv0), Env)](const std::string& name) {
    Configured fresh;
    try {
      if (!ReadConfiguration(fresh, search, name, {})) return;
    } catch (const base::IoErrorStop&) {
      return;
    } catch (const base::RefusedFile&) {
      return;
    }
    s.bbs = std::move(fresh.bbs);
    s.addressFound = fresh.addressFound;
    s.settings.BBSList = fresh.settings.BBSList;
    config::BindText(s.settings.BBSList, s.requestLog);
  };
  s.journalPath = request::JournalPath(Env);
  s.cacheDir = CacheDir(Env);
  if (found.lists.size() > 1) {
    // Several lists from the BBS: the operator picks; all came from it, so
    // the BBS found for the newest is theirs too.
    fileName = PickList(s.screen, terminal, s.palette, found.lists);
    if (fileName.empty()) {
      terminal.Close();
      return 0;
    }
  }
  return RunViewer(s, terminal, fileName, console);
}

}  // namespace

int Run(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const Console console{ChooseCodePage(0, Env("LC_ALL"), Env("LC_CTYPE"), Env("LANG")),
                        ui::Charset::Named(nl_langinfo(CODESET))};
  base::FoldByCodePage(console.cp == ui::CodePage::Cp866 ? 866 : 437);

  std::vector<std::string> args;
  if (argc > 1) args.assign(argv + 1, argv + argc);
  const CommandLine line = ReadCommandLine(args, [](const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
  });
  const char* argv0 = argc > 0 ? argv[0] : "";
  switch (line.action) {
    case Action::Usage:
      if (!line.problem.empty()) console.Error(line.problem);
      else
        for (const std::string& l : UsageLines()) console.Line(l);
      return kWrongCommandLine;
    case Action::Help: return PrintText(HelpText());
    case Action::Version: return PrintText(VersionText());
    case Action::Requests: return PrintRequests(argv0, line.address, console);
    case Action::View: break;
  }
  return View(line, argv0, console);
}

}  // namespace app

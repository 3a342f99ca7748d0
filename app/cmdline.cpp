/*
 * Turns the program's arguments into one CommandLine, and supplies the colour palettes.
 * ReadOptions first sorts the arguments into flags, operands and at most one problem; only then
 * does ReadCommandLine decide what was asked, handing the operands to RequestsLine, BbsLine or
 * ViewLine, which judge them differently. Switches stay a single joined string, made by
 * CollectSwitches and searched by SwitchOn.
 */
#include "app/cmdline.h"

#include <optional>

#include "base/text.h"

namespace app {

std::string CollectSwitches(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    if (!a.empty() && a[0] == '/') s += a;
  if (s.size() > 255) s.resize(255);
  return s;
}

bool SwitchOn(std::string_view switchText, std::string_view name, bool def) {
  const std::string text = base::FoldLower(switchText);
  std::string n(1, '/');
  n += base::FoldLower(name);
  // The minus form is tested first because "/dn-" contains "/dn" as well. Off therefore wins in
  // either order: "/dn/dn-" and "/dn-/dn" both give false.
  if (text.find(n + "-") != std::string::npos) return false;
  if (text.find(n) != std::string::npos) return true;
  return def;
}

ui::Palette DefaultPalette() { return ui::Palette{}; }

// In the attributes of the PC's monochrome screen: 0x07 plain, 0x70
// reverse, bit 3 bold, 0x01 underlined.
ui::Palette MonoPalette() {
  ui::Palette p;
  p.TextAttr = 0x07;
  p.FrameAttr = p.HeaderAttr = 0x70;
  p.QueuedAttr = 0x0F;
  p.RequestedAttr = 0x01;
  p.CursorAttr = 0x70;
  // The cursor's attributes are the marks of the other rows laid over reverse: 0x70 with bit 3
  // gives 0x78, with 0x01 gives 0x71, and with both, as for received, 0x79.
  p.CursorQueuedAttr = 0x78;
  p.CursorRequestedAttr = 0x71;
  p.WaitingAttr = 0x01;
  p.ReceivedAttr = 0x09;
  p.CursorWaitingAttr = 0x71;
  p.CursorReceivedAttr = 0x79;
  p.EntryPromptAttr = 0x07;
  p.EntryFieldAttr = 0x70;
  p.EntryEditAttr = 0x78;
  p.ShadowAttr = 0x07;
  return p;
}

ui::Palette DnPalette() {
  ui::Palette p;
  p.TextAttr = 0x8F;
  p.FrameAttr = 0x8F;
  p.HeaderAttr = 0x70;
  p.QueuedAttr = 0x8B;
  p.RequestedAttr = 0x87;
  p.CursorAttr = 0x30;
  p.CursorQueuedAttr = 0x3F;
  p.CursorRequestedAttr = 0x37;
  p.WaitingAttr = 0x8D;
  p.ReceivedAttr = 0x8A;
  p.CursorWaitingAttr = 0x35;
  p.CursorReceivedAttr = 0x32;
  p.EntryPromptAttr = 0x8F;
  p.EntryFieldAttr = 0x8F;
  p.EntryEditAttr = 0x8E;
  // ShadowAttr, which MonoPalette sets, keeps the Palette's own default here.
  return p;
}

namespace {

std::string Unknown(std::string_view option) {
  return "unknown option '" + std::string(option) + "' (zembrik --help lists them)";
}

// The options as read, before what they ask for is decided.
struct Options {
  bool help = false, version = false, requests = false;
  // Unset when --bbs was not given; an empty string when it was given without a value, which
  // BbsLine refuses.
  std::optional<std::string> bbs;
  std::vector<std::string> operands;
  std::string problem;
};

// As getopt_long: the whole name, or a start that fits one alone; empty
// when none or several fit.
std::string_view MatchLong(std::string_view name) {
  static constexpr std::string_view kLong[] = {"help", "version", "requests", "bbs"};
  std::string_view match;
  int fits = 0;
  for (std::string_view l : kLong) {
    if (l == name) return l;
    // Every name starts with the empty string, so an empty one, as in "--=x", is kept from
    // counting as a fit.
    if (!name.empty() && l.starts_with(name)) {
      match = l;
      ++fits;
    }
  }
  return fits == 1 ? match : std::string_view();
}

// A long option at args[at]; `at` moves on past a value it takes from the
// next argument. False on a problem.
bool ReadLongOption(const std::vector<std::string>& args, std::size_t& at, Options& o) {
  const std::string& a = args[at];
  const std::size_t eq = a.find('=');
  // The length leaves out the two dashes: in "--bbs=X" the "=" is at 5, so 3 characters from 2
  // give "bbs". Without "=", npos takes the rest.
  const std::string_view name = std::string_view(a).substr(2, eq == std::string::npos ? eq : eq - 2);
  const std::string_view match = MatchLong(name);
  if (match.empty()) {
    o.problem = Unknown(std::string_view(a).substr(0, eq));
    return false;
  }
  if (match == "requests") {
    o.requests = true;
    // The value goes in front of operands already read, so it is the address: "X --requests=Y"
    // gives Y, X, and RequestsLine complains of X.
    if (eq != std::string::npos) o.operands.insert(o.operands.begin(), a.substr(eq + 1));
    return true;
  }
  if (match == "bbs") {
    // Its ADDRESS as getopt_long takes a required value: after "=", else the next argument.
    if (eq != std::string::npos) o.bbs = a.substr(eq + 1);
    else if (at + 1 < args.size()) o.bbs = args[++at];
    else o.bbs = "";
    return true;
  }
  if (eq != std::string::npos) {
    o.problem = "option '--" + std::string(match) + "' takes no value (zembrik --help lists them)";
    return false;
  }
  (match == "help" ? o.help : o.version) = true;
  return true;
}

// Short options, grouped as "-hV". False on a problem.
bool ReadShortOptions(const std::string& a, Options& o) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == 'h') o.help = true;
    else if (a[i] == 'V') o.version = true;
    else {
      o.problem = Unknown(std::string("-") + a[i]);
      return false;
    }
  }
  return true;
}

Options ReadOptions(const std::vector<std::string>& args) {
  Options o;
  bool optionsDone = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& a = args[at];
    // A lone "-" and an empty argument are operands too; the size test also guards a[1] below.
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      o.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    // ReadLongOption may move `at` past a value. The first bad option ends the reading, so it is
    // the one reported.
    if (!(a[1] == '-' ? ReadLongOption(args, at, o) : ReadShortOptions(a, o))) break;
  }
  return o;
}

CommandLine RequestsLine(const Options& o) {
  CommandLine c;
  if (o.operands.size() > 1) {
    c.problem = "--requests takes one ADDRESS at most, not also " + o.operands[1] +
                " (usage: zembrik --requests [ADDRESS])";
    return c;
  }
  c.action = Action::Requests;
  if (!o.operands.empty()) c.address = o.operands[0];
  return c;
}

CommandLine BbsLine(const Options& o) {
  CommandLine c;
  const std::string& bbs = *o.bbs;
  // ReadLongOption takes the next argument whatever it is, so "--bbs --help" arrives here with
  // "--help" as the address and is refused.
  if (bbs.empty() || bbs[0] == '/' || bbs[0] == '-') {
    c.problem = "--bbs needs the BBS's ADDRESS (usage: zembrik --bbs ADDRESS [/dn])";
    return c;
  }
  // CollectSwitches would silently skip an operand that is no switch, so such operands are refused
  // first.
  for (const std::string& operand : o.operands)
    if (operand.empty() || operand[0] != '/') {
      c.problem =
          "--bbs opens the BBS's newest list, not also " + operand + " (usage: zembrik --bbs ADDRESS [/dn])";
      return c;
    }
  c.action = Action::View;
  c.bbs = bbs;
  c.switchText = CollectSwitches(o.operands);
  return c;
}

CommandLine ViewLine(const Options& o, const std::function<bool(const std::string&)>& isFile) {
  CommandLine c;
  // The untouched CommandLine means Usage with no problem: nothing was asked for.
  if (o.operands.empty() || o.operands[0].empty()) return c;
  c.action = Action::View;
  c.fileName = o.operands[0];
  // Later operands without a leading "/" come along but CollectSwitches drops them, so a second
  // file name has no effect.
  std::vector<std::string> switches(o.operands.begin() + 1, o.operands.end());
  // An absolute path never turns a switch on; "/dn" alone still does.
  if (c.fileName[0] == '/' && !isFile(c.fileName)) switches.insert(switches.begin(), c.fileName);
  c.switchText = CollectSwitches(switches);
  return c;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args,
                            const std::function<bool(const std::string&)>& isFile) {
  const Options o = ReadOptions(args);
  CommandLine c;
  // A problem outranks everything, even a --help read before it; the action stays Usage.
  if (!o.problem.empty()) {
    c.problem = o.problem;
    return c;
  }
  if (o.help) {
    c.action = Action::Help;
    return c;
  }
  if (o.version) {
    c.action = Action::Version;
    return c;
  }
  // When both are given, --requests wins and the --bbs address is not looked at.
  if (o.requests) return RequestsLine(o);
  if (o.bbs) return BbsLine(o);
  return ViewLine(o, isFile);
}

}  // namespace app

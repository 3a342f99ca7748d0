#include "app/cmdline.h"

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
  if (text.find(n + "-") != std::string::npos) return false;
  if (text.find(n) != std::string::npos) return true;
  return def;
}

ui::Palette DefaultPalette() { return ui::Palette{}; }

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
  return p;
}

CommandLine ReadCommandLine(const std::vector<std::string>& args,
                            const std::function<bool(const std::string&)>& isFile) {
  CommandLine c;
  if (args.empty() || args[0].empty()) return c;
  if (args.size() == 1 && args[0] == "--help") {
    c.action = Action::Help;
    return c;
  }
  if (args.size() == 1 && args[0] == "--version") {
    c.action = Action::Version;
    return c;
  }
  if (args[0] == "--requests") {
    if (args.size() > 2) {
      c.problem = "--requests takes one ADDRESS at most, not also " + args[2] +
                  " (usage: zembrik --requests [ADDRESS])";
      return c;
    }
    c.action = Action::Requests;
    if (args.size() == 2) c.address = args[1];
    return c;
  }
  if (args[0] == "--bbs") {
    if (args.size() < 2 || args[1].empty() || args[1][0] == '/') {
      c.problem = "--bbs needs the BBS's ADDRESS (usage: zembrik --bbs ADDRESS [/switches])";
      return c;
    }
    c.action = Action::View;
    c.bbs = args[1];
    c.switchText = CollectSwitches(std::vector<std::string>(args.begin() + 2, args.end()));
    return c;
  }
  c.action = Action::View;
  c.fileName = args[0];
  std::vector<std::string> switches(args.begin() + 1, args.end());
  // An absolute path never turns a switch on; "/dn" alone still does.
  if (args[0][0] == '/' && !isFile(args[0])) switches.insert(switches.begin(), args[0]);
  c.switchText = CollectSwitches(switches);
  return c;
}

}  // namespace app

#include "app/cmdline.h"

#include "app/session.h"
#include "app/startup.h"

namespace app {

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
  c.action = Action::View;
  c.fileName = args[0];
  std::vector<std::string> switches(args.begin() + 1, args.end());
  // An absolute path never turns a switch on; "/dn" alone still does.
  if (args[0][0] == '/' && !isFile(args[0])) switches.insert(switches.begin(), args[0]);
  c.switchText = CollectSwitches(switches);
  return c;
}

std::string HelpText() {
  return "Usage: zembrik FILE [/dn]\n"
         "       zembrik --help | --version\n"
         "\n"
         "Shows the file list FILE of a BBS full screen, lets you mark files and\n"
         "turns them into FidoNet file requests (NetMail stored messages).\n"
         "\n"
         "  /dn        the grey colour scheme (/dn- the usual one)\n"
         "  --help     this text\n"
         "  --version  the version\n"
         "\n"
         "The configuration zembrik.cfg and the BBS list zembrik.lst are looked for\n"
         "beside the program, then in $XDG_CONFIG_HOME/zembrik/ (~/.config/zembrik/),\n"
         "then in /etc/zembrik/; ZEMBRIK_CONFIG=FILE names the configuration.\n"
         "F1 shows the keys; man zembrik tells the rest.\n";
}

std::string VersionText() { return std::string("zembrik ") + Version + "\n"; }

}  // namespace app

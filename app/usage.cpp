/*
 * Builds the help and version texts as whole strings, each ending in a newline, and leaves the
 * writing of them to the caller.
 */
#include "app/usage.h"

#include "app/session.h"

namespace app {

// The exit statuses in the last line have to agree with base/stop.h and base/signal.h: 1 after a
// FatalCondition, 128 plus the signal after Interrupted.
std::string HelpText() {
  // The literals join into one string, so each line carries its own newline.
  return "Usage: zembrik FILE [/dn]\n"
         "       zembrik --bbs ADDRESS [/dn]\n"
         "       zembrik --requests [ADDRESS]\n"
         "       zembrik --help | --version\n"
         "       zembrik -- FILE [/dn]   (a FILE whose name begins with \"-\")\n"
         "\n"
         "Shows the file list FILE of a BBS full screen, lets you mark files and\n"
         "turns them into FidoNet file requests (NetMail stored messages, or request\n"
         "files in the mailer's outbound).\n"
         "\n"
         "  /dn        the grey colour scheme (/dn- the usual one)\n"
         "  --bbs ADDRESS  the newest file list that BBS sent, by binkd's log and\n"
         "             the inbound (several: a pick list)\n"
         "  --requests [ADDRESS]  the files requested before (of one BBS) and what\n"
         "             became of them: waiting, sent, received, missing\n"
         "  -h, --help     this text\n"
         "  -V, --version  the version\n"
         "\n"
         "The configuration zembrik.cfg is looked for beside the program, then in\n"
         "$XDG_CONFIG_HOME/zembrik/ (~/.config/zembrik/), then in /etc/zembrik/;\n"
         "ZEMBRIK_CONFIG=FILE names it. The BBS list zembrik.lst is read beside it.\n"
         "F1 shows the keys; man zembrik tells the rest.\n"
         "Exit status: 0 done, 1 an error, 2 a wrong command line, 128+N signal N.\n";
}

// The first literal is made a std::string because + cannot join two character pointers.
std::string VersionText() { return std::string("zembrik ") + Version + "\n"; }

}  // namespace app

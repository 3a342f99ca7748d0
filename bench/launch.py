#!/usr/bin/env python3
"""Times the whole program in a real terminal (tmux, 80x25) beside less.

From launch to " Total 64000" on the top row, to the last page after End,
and to a search hit on the last line; `less +G` on the same file (launch to
its last line) and `less -I` scanning it for an absent text. The same list
zipped and in a tar.xz, and a tar.gz bomb of 1 GiB (launch to the line
total), and `xz -dc` alone unpacking that tar.xz. The peak resident memory of the program for a 64000-line and a
6400-line list, the zipped list and the bomb. So that the ratios can be
read, less is also measured the way the program is (its first page, then G
as a key), and what tmux alone costs: a shell that prints the awaited text
at once, and one that prints it after one key.

    bench/launch.py [path/to/zembrik] [runs]

tmux is driven through one control-mode client: every command and every
look at the screen is a line on its pipe, not a new tmux process, so a
figure holds what the programs and tmux's own pane cost, and the screen is
looked at every 0.3 ms. The measures alternate, run by run. less reads the
list in its "dos" character set, as a file of PC bytes. When the build holds
bench/zembrik_bench beside the program, its in-process figures (loading
64000 lines, a whole-list search) are reported too, and every figure is
shown beside its goal. Builds nothing; needs tmux.
"""
import csv
import gzip
import io
import os
import random
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile


# A deterministic list in DOS form: banner, areas, entries with tabs, K
# sizes, counters, code page 866 descriptions, continuation lines, about
# 9 % of lines over 78 and a few over 255, CR LF, a final Ctrl-Z. Its last
# line is "End of list".
def make_list(lines, path):
    r = random.Random(1)
    en = ("utility program for DOS and Windows with full source code new release "
          "fixed bugs tosser mailer nodelist editor viewer game door BBS FidoNet "
          "points modem driver patch update archive manager v2.04g OS/2").split()

    def word(ru):
        if not ru:
            return r.choice(en).encode()
        return bytes(r.choice(list(range(0xA0, 0xB0)) + list(range(0xE0, 0xF0)))
                     for _ in range(r.randint(3, 10)))

    def words(target, ru):
        s = word(ru)
        while True:
            w = word(ru)
            if len(s) + 1 + len(w) > target:
                return s
            s += b" " + w

    def width(used):
        if r.random() < 0.003:
            return r.randint(260, 400)
        if r.random() < 0.09:
            return r.randint(80, 240) - used
        return 78 - used - r.randint(1, 4)

    out = []
    bar = b"\xcd" * 76
    out += [b"\xc9" + bar + b"\xbb",
            b"\xba" + b"      The Black Cat Station BBS  -  complete file list".ljust(76) + b"\xba",
            b"\xc8" + bar + b"\xbc", b""]
    area, left, tabs = 0, 0, False
    while len(out) < lines - 2:
        if left <= 0:
            area += 1
            sep = (b"\xc4" if r.random() < 0.5 else b"=") * 78
            out += [b"", sep, b" Area %d : Utilities and archivers" % area, sep, b""]
            left, tabs = r.randint(20, 400), r.random() < 0.15
        name = (b"FILE%d.%s" % (r.randint(0, 9999), r.choice([b"ZIP", b"ARJ", b"RAR", b"EXE"]))).ljust(12)
        size = r.randint(100, 4000000)
        size = (b"%dK" % (size // 1024 + 1)) if r.random() < 0.3 else b"%d" % size
        head = name + (b"\t" if tabs else b" ") + size.rjust(8) + b" %02d-%02d-%02d " % (
            r.randint(1, 12), r.randint(1, 28), r.randint(94, 98))
        if r.random() < 0.2:
            head += b"[%d] " % r.randint(0, 99)
        out.append(head + words(width(len(head)), r.random() < 0.15))
        for _ in range(r.randint(0, 3)):
            if len(out) >= lines - 2:
                break
            lead = r.choice([b" " * 31, b" " * 30 + b"| ", b"| ", b"\t\t\t\t "])
            out.append(lead + words(width(33 if lead.startswith(b"\t") else len(lead)), r.random() < 0.15))
        left -= 1
    while len(out) < lines - 1:
        out.append(b"")
    out.append(b"End of list")
    with open(path, "wb") as f:
        f.write(b"\r\n".join(out) + b"\r\n\x1a")


# The list packed, with a picture beside it; and a bomb: a tar.gz whose one
# file says it holds 1 GiB of lines and does (one gzip member repeated).
def make_archives(work):
    with open(os.path.join(work, "list64k.txt"), "rb") as f:
        text = f.read()
    gif = b"GIF89a\0\0\0"
    with zipfile.ZipFile(os.path.join(work, "list64k.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILES.TXT", text)
        z.writestr("LOGO.GIF", gif)
    with tarfile.open(os.path.join(work, "list64k.tar.xz"), "w:xz") as t:
        for name, data in (("FILES.TXT", text), ("LOGO.GIF", gif)):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    lines = b"".join(b"BOMB%04d.ZIP  1K  line %08d\r\n" % (i, i) for i in range(64))
    chunk = gzip.compress(lines * 512)
    info = tarfile.TarInfo("FILES.TXT")
    info.size = 1024 << 20
    with open(os.path.join(work, "bomb.tgz"), "wb") as f:
        f.write(gzip.compress(info.tobuf(format=tarfile.USTAR_FORMAT)))
        for _ in range(1024):
            f.write(chunk)
        f.write(gzip.compress(b"\0" * 1024))


class Tmux:
    """One control-mode client of a private tmux server."""

    def __init__(self, sock, conf, work):
        self.work = work
        self.proc = subprocess.Popen(
            ["tmux", "-L", sock, "-f", conf, "-C", "new-session", "-s", "ctl", "-x", "80", "-y", "25",
             "-c", work, "exec sleep 3600"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # The answer to the command line's own new-session comes first.
        self.send("display -p ready")
        while self.answer("display") != ["ready"]:
            pass

    def send(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def command(self, line):
        """Runs one tmux command; returns its output lines, raises on %error."""
        self.send(line)
        return self.answer(line)

    def answer(self, line):
        out, inside = [], False
        while True:
            raw = self.proc.stdout.readline()
            if not raw:
                raise RuntimeError("tmux ended")
            text = raw.rstrip(b"\n").decode("utf-8", "replace")
            if not inside:
                # Notifications come only between the blocks of answers.
                inside = text.startswith("%begin ")
                continue
            if text.startswith("%end ") or text.startswith("%error "):
                if text.startswith("%error "):
                    raise RuntimeError("tmux: %s: %s" % (line, " ".join(out)))
                return out
            out.append(text)

    def launch(self, name, shell_command):
        self.command("new-session -d -s %s -x 80 -y 25 -c %s %s" % (name, quote(self.work), quote(shell_command)))

    def screen(self, name):
        return "\n".join(self.command("capture-pane -p -t " + name))

    def keys(self, name, *keys):
        self.command("send-keys -t %s %s" % (name, " ".join(quote(k) for k in keys)))

    def pid(self, name):
        return int(self.command("display -p -t %s '#{pane_pid}'" % name)[0])

    def kill(self, name):
        self.command("kill-session -t " + name)

    def wait_for(self, name, start, pattern):
        """Milliseconds from `start` until the pane shows `pattern`; gives up after 30 s."""
        while True:
            if pattern in self.screen(name):
                return (time.perf_counter() - start) * 1000
            if time.perf_counter() - start > 30:
                raise RuntimeError("timed out waiting for %r in %s:\n%s" % (pattern, name, self.screen(name)))
            time.sleep(0.0003)

    def close(self):
        try:
            self.command("kill-server")
        except RuntimeError:
            pass
        self.proc.wait()


def quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def peak_rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


LESS = "LESS= LESSOPEN= LESSCLOSE= LESSCHARSET=dos exec less "
def top_field(label, lines, cut=False):
    """A field of the top row as the program shows it: up to five digits in
    six cells, a wider total (with "+" when cut) in one blank and its digits."""
    total = "%d%s" % (lines, "+" if cut else "")
    return label + total.rjust(max(6, len(total) + 1))


# The bomb's lines of 33 bytes up to the byte cap of 256 MiB, the last one cut.
BOMB_LINES = ((256 << 20) + 32) // 33


class Runs:
    def __init__(self, t):
        self.t = t
        self.n = 0

    def measure(self, kind, command, first, keys=(), awaited=None, quit=("Escape",), then=None):
        """Launches `command`, waits for `first`, types `keys` in one go (then,
        if given, waits for `then` first) and waits for `awaited`. Returns the
        milliseconds to `first` and to `awaited` (a text, or texts awaited one
        after the other), and the peak memory then."""
        t = self.t
        self.n += 1
        name = "%s%d" % (kind, self.n)
        start = time.perf_counter()
        t.launch(name, command)
        shown = t.wait_for(name, start, first)
        last = None
        if awaited:
            if then:
                t.keys(name, keys[0])
                t.wait_for(name, start, then)
                keys = keys[1:]
            t.keys(name, *keys)
            for text in (awaited,) if isinstance(awaited, str) else awaited:
                last = t.wait_for(name, start, text)
        rss = peak_rss_kb(t.pid(name))
        if quit:
            t.keys(name, *quit)
        t.kill(name)
        return shown, last, rss

    def total(self, file, lines, cut=False):
        """Launch to " Total N" (with "+" for a list cut short); peak memory then."""
        total = top_field("Total", lines, cut)
        shown, _, rss = self.measure("t", "exec ./zembrik " + file, total)
        return shown, rss

    def last_page(self, file, lines):
        """Launch, Total, End, the last page (its line number and its text)."""
        return self.measure("z", "exec ./zembrik " + file, "Total%6d" % lines, ["End"],
                            ("Col%6d" % lines, "End of list"))

    def xz_alone(self):
        """xz -dc unpacking the tar.xz, launched in tmux as the program is."""
        return self.measure("x", "exec sh -c 'xz -dc list64k.tar.xz >/dev/null; echo Unpacked; exec sleep 3600'",
                            "Unpacked", quit=())[0]

    def less_last(self):
        """less +G: launch to its last line."""
        shown, _, rss = self.measure("l", LESS + "+G list64k.txt", "End of list", quit=("q",))
        return shown, rss

    def less_key(self):
        """less measured as the program is: launch, first page, G, last page."""
        return self.measure("k", LESS + "list64k.txt", "Black Cat", ["G"], "End of list", quit=("q",))[1]

    def floor(self):
        """What tmux alone costs: a text a shell prints at once, and one it
        prints after a key (read with the terminal raw, which stty sets once
        the first text is out; a key typed before is kept for it)."""
        ready, last, _ = self.measure(
            "e", "exec sh -c 'echo Ready; stty raw -echo; dd bs=1 count=1 >/dev/null 2>&1;"
                 " echo End of list; exec sleep 3600'", "Ready", ["G"], "End of list", quit=())
        return ready, last

    def search(self, wait_window):
        """Launch to a search hit on the last line: F7, the text, Enter, typed
        once the first page shows in one go, as less gets its search; or the
        text typed once the find window shows."""
        return self.measure("f", "exec ./zembrik list64k.txt", "Total 64000", ["F7", "end of list", "Enter"],
                            "Col 64000", then="Find String" if wait_window else None)[1]

    def less_search(self):
        """less scanning the whole file for a text it does not hold."""
        return self.measure("g", LESS + "-I list64k.txt", "Black Cat", ["/qzxjv", "Enter"], "Pattern not found",
                            quit=("q", "q"))[1]


class LongRuns:
    """A list of a million lines, side by side with less in the same run."""

    def __init__(self, runs, file, lines):
        self.r, self.file, self.lines = runs, file, lines

    def first_page(self):
        """Launch to the first page: the banner's second row shown."""
        return self.r.measure("p", "exec ./zembrik " + self.file, "Black Cat")[0]

    def less_first(self):
        return self.r.measure("q", LESS + self.file, "Black Cat", quit=("q",))[0]

    def last_page(self):
        """Launch, the first page, End typed at once, the last page; peak memory then."""
        _, last, rss = self.r.measure("y", "exec ./zembrik " + self.file, "Black Cat", ["End"],
                                      (top_field("Col", self.lines), "End of list"))
        return last, rss

    def less_last(self):
        return self.r.measure("l", LESS + "+G " + self.file, "End of list", quit=("q",))[0]

    def less_key(self):
        """less measured as the program is: launch, first page, G, last line."""
        return self.r.measure("k", LESS + self.file, "Black Cat", ["G"], "End of list", quit=("q",))[1]

    def search(self):
        """Launch to a search hit on the last line, the keys typed once the first page shows."""
        return self.r.measure("s", "exec ./zembrik " + self.file, "Black Cat", ["F7", "end of list", "Enter"],
                              top_field("Col", self.lines))[1]

    def less_search(self):
        return self.r.measure("g", LESS + "-I " + self.file, "Black Cat", ["/qzxjv", "Enter"], "Pattern not found",
                              quit=("q", "q"))[1]


def make_long_list(lines, path):
    """The shared list maker's list when it is at hand, else this script's own."""
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "tools", "make-filelist.py")
    if os.path.exists(tool):
        subprocess.run([sys.executable, tool, "--lines", str(lines), "-o", path], check=True)
    else:
        make_list(lines, path)


def in_process(bench_bin, name, env=None):
    """The median of five repetitions of one benchmark, in ms."""
    out = subprocess.run([bench_bin, "--benchmark_filter=^%s$" % name, "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=csv"],
                         capture_output=True, text=True, env=dict(os.environ, **(env or {}))).stdout
    for row in csv.reader(out.splitlines()):
        if row and row[0] == name + "_median":
            return float(row[2])
    return None


def wc_l(path, runs):
    """The median time of `wc -l` counting the file's lines, in ms."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(["wc", "-l", path], stdout=subprocess.DEVNULL, check=True)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/zembrik"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    # "long": only the lists of a million lines and more.
    long_only = len(sys.argv) > 3 and sys.argv[3] == "long"
    if not os.access(binary, os.X_OK):
        sys.exit("no program at " + binary)
    if not shutil.which("tmux"):
        sys.exit("tmux is needed")

    work = tempfile.mkdtemp(prefix="zembrik-launch-", dir=os.environ.get("TMPDIR", "/tmp"))
    t = None
    try:
        # A copy of the program with a minimal configuration beside it.
        shutil.copy(binary, os.path.join(work, "zembrik"))
        with open(os.path.join(work, "zembrik.cfg"), "wb") as f:
            f.write(b"Name Test\r\n")
        conf = os.path.join(work, "tmux.conf")
        with open(conf, "w") as f:
            f.write('set -g status off\nset -g default-terminal "tmux-256color"\n'
                    "set -g remain-on-exit on\nset -g default-shell /bin/sh\n")
        make_list(64000, os.path.join(work, "list64k.txt"))
        make_list(6400, os.path.join(work, "list6k.txt"))
        make_archives(work)
        sizes = {k: os.path.getsize(os.path.join(work, v))
                 for k, v in (("zip", "list64k.zip"), ("tar.xz", "list64k.tar.xz"), ("tgz", "bomb.tgz"))}

        t = Tmux("zembrik-launch-%d" % os.getpid(), conf, work)
        r = Runs(t)
        size64 = os.path.getsize(os.path.join(work, "list64k.txt"))
        print("list: 64000 lines, %d bytes; %d runs, zembrik and less alternating" % (size64, runs))
        f = {k: [] for k in ("z64", "l64", "z6", "zs", "ls", "zw", "lk", "fl", "zip", "txz", "xz", "bomb")}
        for i in range(1, 0 if long_only else runs + 1):
            f["z64"].append(r.last_page("list64k.txt", 64000))
            f["l64"].append(r.less_last())
            f["z6"].append(r.last_page("list6k.txt", 6400))
            f["zs"].append(r.search(False))
            f["ls"].append(r.less_search())
            f["zw"].append(r.search(True))
            f["lk"].append(r.less_key())
            f["fl"].append(r.floor())
            f["zip"].append(r.total("list64k.zip", 64000))
            f["txz"].append(r.total("list64k.tar.xz", 64000))
            f["xz"].append(r.xz_alone())
            f["bomb"].append(r.total("bomb.tgz", BOMB_LINES, cut=True))
            z, l = f["z64"][-1], f["l64"][-1]
            print("  run %d: zembrik total %.1f ms, last page %.1f ms; less +G %.1f ms" % (i, z[0], z[1], l[0]))
        # A million lines: first page, last page, search, beside less.
        make_long_list(1000000, os.path.join(work, "list1m.txt"))
        size1m = os.path.getsize(os.path.join(work, "list1m.txt"))
        print("list: 1000000 lines, %d bytes; %d runs" % (size1m, runs))
        big = LongRuns(r, "list1m.txt", 1000000)
        for k in ("mp", "mq", "my", "ml", "mk", "ms", "mg", "m5y", "m5k", "mxz", "mxzc"):
            f[k] = []
        for i in range(1, runs + 1):
            f["mp"].append(big.first_page())
            f["mq"].append(big.less_first())
            f["my"].append(big.last_page())
            f["ml"].append(big.less_last())
            f["mk"].append(big.less_key())
            f["ms"].append(big.search())
            f["mg"].append(big.less_search())
            print("  run %d: zembrik first page %.1f ms, last page %.1f ms, search %.1f ms; "
                  "less first page %.1f ms, +G %.1f ms, -I %.1f ms"
                  % (i, f["mp"][-1], f["my"][-1][0], f["ms"][-1], f["mq"][-1], f["ml"][-1], f["mg"][-1]))
        wc_ms = wc_l(os.path.join(work, "list1m.txt"), runs)
        # The same million lines in a tar.xz: the program to its total, beside
        # xz -dc | wc -l.
        with tarfile.open(os.path.join(work, "list1m.tar.xz"), "w:xz", preset=1) as tar:
            tar.add(os.path.join(work, "list1m.txt"), arcname="FILES.TXT")
        for i in range(1, runs + 1):
            f["mxz"].append(r.total("list1m.tar.xz", 1000000))
            f["mxzc"].append(r.measure("w", "exec sh -c 'xz -dc list1m.tar.xz | wc -l; echo DONE; exec sleep 3600'",
                                       "DONE", quit=())[0])
            print("  run %d: zembrik tar.xz total %.1f ms; xz -dc | wc -l %.1f ms" % (i, f["mxz"][-1][0], f["mxzc"][-1]))
        # Five million lines: End, beside less then G.
        make_long_list(5000000, os.path.join(work, "list5m.txt"))
        huge = LongRuns(r, "list5m.txt", 5000000)
        print("list: 5000000 lines, %d bytes; %d runs" % (os.path.getsize(os.path.join(work, "list5m.txt")), runs))
        for i in range(1, runs + 1):
            f["m5y"].append(huge.last_page())
            f["m5k"].append(huge.less_key())
            print("  run %d: zembrik last page %.1f ms; less then G %.1f ms" % (i, f["m5y"][-1][0], f["m5k"][-1]))
        bench_bin = os.path.join(os.path.dirname(binary), "bench", "zembrik_bench")
        million_ms = None
        if os.access(bench_bin, os.X_OK):
            million_ms = in_process(bench_bin, "LoadFile/1M", {"ZEMBRIK_BENCH_LIST1M": os.path.join(work, "list1m.txt")})
    finally:
        if t:
            t.close()
        shutil.rmtree(work, ignore_errors=True)

    def med(key, col=None):
        return statistics.median(v if col is None else v[col] for v in f[key])

    if long_only:
        print_long(runs, med, wc_ms, million_ms)
        return
    z_total, z_last, z_rss = med("z64", 0), med("z64", 1), med("z64", 2)
    l_last, l_rss = med("l64", 0), med("l64", 1)
    lk, zs, ls, zw = med("lk"), med("zs"), med("ls"), med("zw")
    print()
    print("medians of %d runs (ms from launch):" % runs)
    print("  zembrik 64000 lines: Total shown %.1f, last page after End %.1f" % (z_total, z_last))
    print("  less +G 64000 lines: last line shown %.1f" % l_last)
    print("  ratio zembrik/less (last page): %.2f" % (z_last / l_last))
    print("  less, first page then G: last line shown %.1f" % lk)
    print("  ratio zembrik/less (last page, both after a key): %.2f" % (z_last / lk))
    print("  tmux alone: a shell's text at once %.1f, after one key %.1f" % (med("fl", 0), med("fl", 1)))
    print("  zembrik 6400 lines: Total shown %.1f" % med("z6", 0))
    print("  zembrik launch to a search hit on the last line: %.1f" % zs)
    print("  less -I launch to 'Pattern not found' for an absent text: %.1f" % ls)
    print("  ratio zembrik/less (search): %.2f" % (zs / ls))
    print("  zembrik, the text typed once the find window shows: %.1f" % zw)
    print("  ratio zembrik/less (search, waiting for the window): %.2f" % (zw / ls))
    print("  zembrik 64000 lines zipped (%d bytes): Total shown %.1f" % (sizes["zip"], med("zip", 0)))
    print("  zembrik 64000 lines in a tar.xz (%d bytes): Total shown %.1f" % (sizes["tar.xz"], med("txz", 0)))
    print("  xz -dc of the same tar.xz: unpacked %.1f" % med("xz"))
    print("  zembrik bomb (tar.gz of %d bytes, 1 GiB of lines, read to 256 MiB: %d lines): Total shown %.1f"
          % (sizes["tgz"], BOMB_LINES, med("bomb", 0)))
    print("peak resident memory (VmHWM):")
    print("  zembrik 64000 lines: %d kB" % z_rss)
    print("  zembrik  6400 lines: %d kB" % med("z6", 2))
    print("  zembrik 64000 lines zipped: %d kB" % med("zip", 1))
    print("  zembrik 64000 lines in a tar.xz: %d kB" % med("txz", 1))
    print("  zembrik bomb: %d kB" % med("bomb", 1))
    print("  less +G 64000 lines: %d kB" % l_rss)
    m_first, m_less_first = med("mp"), med("mq")
    m_last, m_rss, m_less_last = med("my", 0), med("my", 1), med("ml")
    m_search, m_less_search = med("ms"), med("mg")
    print("  zembrik 1000000 lines: %d kB" % m_rss)
    print("medians of %d runs, 1000000 lines (ms from launch):" % runs)
    print("  first page: zembrik %.1f, less %.1f" % (m_first, m_less_first))
    print("  last page after End: zembrik %.1f; less +G %.1f" % (m_last, m_less_last))
    print("  search hit on the last line: zembrik %.1f; less -I, an absent text %.1f" % (m_search, m_less_search))

    load_ms = search_ms = None
    if os.access(bench_bin, os.X_OK):
        load_ms = in_process(bench_bin, "LoadFile")
        search_ms = in_process(bench_bin, "SearchForward/absent")

    def ms(v):
        return "?" if v is None else "%.2f" % v

    print()
    print("against the goals:")
    print("  launch to the last page: %.1f ms, %.2f x less +G (goal at most 0.6)" % (z_last, z_last / l_last))
    print("  launch to a search hit: %.1f ms, %.2f x less -I (goal at most 0.25)" % (zs, zs / ls))
    print("  a tar.xz to its line total: %.1f ms, %.2f x xz -dc (goal at most 1.3)" % (med("txz", 0), med("txz", 0) / med("xz")))
    print("  peak memory, 64000 lines: %.1f MB (goal at most 6)" % (z_rss / 1024))
    print("  loading 64000 lines in-process: %s ms (goal at most 6)" % ms(load_ms))
    print("  a whole-list search in-process: %s ms (goal at most 5)" % ms(search_ms))
    print("  1000000 lines, launch to the first page: %.1f ms, %.2f x less (goal at most 1.2)"
          % (m_first, m_first / m_less_first))
    print("  1000000 lines, launch to the last page: %.1f ms, %.2f x less +G (goal at most 1.5)"
          % (m_last, m_last / m_less_last))
    print("  1000000 lines, launch to a search hit: %.1f ms, %.2f x less -I (goal at most 0.25)"
          % (m_search, m_search / m_less_search))
    print("  1000000 lines, peak memory: %.1f MB (goal at most 16)" % (m_rss / 1024))
    print_long(runs, med, wc_ms, million_ms)


def print_long(runs, med, wc_ms, million_ms):
    """The figures of the lists of a million lines and more, against their goals."""
    def ms(v):
        return "?" if v is None else "%.1f" % v

    m_last, m_rss, m_key = med("my", 0), med("my", 1), med("mk")
    m_search, m_less_search = med("ms"), med("mg")
    m5_last, m5_rss, m5_key = med("m5y", 0), med("m5y", 1), med("m5k")
    xz_total, xz_rss, xz_alone = med("mxz", 0), med("mxz", 1), med("mxzc")
    print()
    print("medians of %d runs, lists of a million lines and more:" % runs)
    print("  1000000 lines, launch to the last page after End: %.1f ms, %.2f x less then G %.1f ms (goal at most 2.5)"
          % (m_last, m_last / m_key, m_key))
    print("  1000000 lines, launch to a search hit on the last line: %.1f ms, %.2f x less -I %.1f ms (goal at most 0.1)"
          % (m_search, m_search / m_less_search, m_less_search))
    if million_ms is not None:
        print("  1000000 lines, the line count in-process: %s ms, %.2f x wc -l %.1f ms (goal at most 2)"
              % (ms(million_ms), million_ms / wc_ms, wc_ms))
    print("  1000000 lines, peak memory: %.1f MB" % (m_rss / 1024))
    print("  5000000 lines, launch to the last page after End: %.1f ms, %.2f x less then G %.1f ms (goal at most 4)"
          % (m5_last, m5_last / m5_key, m5_key))
    print("  5000000 lines, peak memory: %.1f MB (goal at most 16)" % (m5_rss / 1024))
    print("  1000000 lines in a tar.xz, launch to the total: %.1f ms, %.2f x xz -dc | wc -l %.1f ms (goal at most 1.1)"
          % (xz_total, xz_total / xz_alone, xz_alone))
    print("  1000000 lines in a tar.xz, peak memory: %.1f MB (goal at most 16)" % (xz_rss / 1024))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The states of a journal of years: `zembrik --requests` on 100,000 journal
lines against a binkd log of 100 MB over a year, all of it and for one BBS
(what the viewer's start reads), each run on the journal as it was before
any run settled lines into it. Prints CPU time and peak memory of each run.

    bench/requests_journal.py build-release/zembrik [runs]   (needs GNU time, /usr/bin/time)
"""
import os, resource, shutil, subprocess, sys, tempfile, time

REQUESTS = 100_000
BBSES = 200
LOG_BYTES = 100 << 20
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def addr(bbs):
    return "2:%d/%d" % (5000 + bbs // 100, 100 + bbs % 100)


def build(top):
    for d in ("outb", "inb", "config/zembrik", "state/zembrik"):
        os.makedirs(os.path.join(top, d), exist_ok=True)
    end = time.mktime((2027, 1, 3, 12, 0, 0, 0, 0, -1))
    start = end - 362 * 86400
    step = (end - start - 3600) / REQUESTS
    log = open(os.path.join(top, "binkd"), "w")
    journal = open(os.path.join(top, "requests.orig"), "w")
    written, pid, filler = 0, 1000, 0

    def line(t, pid, text):
        tm = time.localtime(t)
        return "+ %02d %s %02d:%02d:%02d [%d] %s\n" % (tm.tm_mday, MONTHS[tm.tm_mon - 1], tm.tm_hour,
                                                      tm.tm_min, tm.tm_sec, pid, text)

    def session(t, pid, a, req=None, name=None):
        s = line(t, pid, "call to %s@fidonet" % a) + line(t, pid, "addr: %s@fidonet" % a)
        if req:
            s += line(t, pid, "sent: %s (26, 26.00 CPS, %s@fidonet)" % (req, a))
        if name:
            s += line(t + 1, pid, "rcvd: %s (7, 7.00 CPS, %s@fidonet)" % (name, a))
        s += line(t + 1, pid, "rcvd: %08x.PKT (7, 7.00 CPS, %s@fidonet)" % (pid, a))
        return s + line(t + 2, pid, "done (to %s@fidonet, OK, S/R: 1/1 (26/7 bytes))" % a)

    per = None
    for i in range(REQUESTS):
        t = start + i * step
        bbs = i % BBSES
        a = addr(bbs)
        net, node = 5000 + bbs // 100, 100 + bbs % 100
        req = os.path.join(top, "outb", "%04x%04x.req" % (net, node))
        name = "FILE%05d.ZIP" % i
        journal.write("%s\t%s.0\t%s\toutbound\t%s\t-\t-\n" % (time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(t)),
                                                          a, name, req))
        s = session(t + 60, pid, a, req, name if i % 3 else None)
        pid += 1
        if per is None:
            per = max(0, (LOG_BYTES - REQUESTS * len(s)) // (REQUESTS * len(session(t, pid, "2:9999/1"))))
        for k in range(per):
            s += session(t + 70 + k, pid, "2:%d/%d" % (6000 + pid % 50, pid % 300))
            pid += 1
        log.write(s)
        written += len(s)
    log.close()
    journal.close()
    os.utime(os.path.join(top, "binkd"), (end, end))
    with open(os.path.join(top, "binkd.cfg"), "w") as c:
        c.write("domain fidonet %s/outb 2\naddress 2:5020/9999@fidonet\nlog %s/binkd\ninbound %s/inb\n"
                % (top, top, top))
    with open(os.path.join(top, "config/zembrik/zembrik.cfg"), "w") as c:
        c.write("Name Bench\r\nAddress 2:5020/9999\r\nBinkd %s/binkd.cfg\r\n" % top)
    return written


def run(program, top, args):
    journal = os.path.join(top, "state/zembrik/requests")
    shutil.copyfile(os.path.join(top, "requests.orig"), journal)
    os.chmod(journal, 0o600)
    # ZEMBRIK_CONFIG: no configuration beside the program is taken instead.
    env = dict(os.environ, ZEMBRIK_CONFIG=os.path.join(top, "config/zembrik/zembrik.cfg"),
               XDG_STATE_HOME=os.path.join(top, "state"))
    # GNU time: the peak is the program's own (a Python child's would count
    # the interpreter it was forked from).
    p = subprocess.run(["/usr/bin/time", "-f", "TIME %x %U %S %M", program, "--requests"] + args, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    fields = [l for l in p.stderr.splitlines() if l.startswith("TIME ")][-1].split()
    states = {}
    for line in p.stdout.splitlines():
        state = line.split("\t")[3]
        states[state] = states.get(state, 0) + 1
    return int(fields[1]), float(fields[2]) + float(fields[3]), int(fields[4]) / 1024, states


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    top = tempfile.mkdtemp(prefix="zembrik-journal-bench-")
    try:
        size = build(top)
        print("journal %d lines, log %.0f MB over a year, %d BBSes" % (REQUESTS, size / (1 << 20), BBSES))
        for label, args in (("--requests (all)", []), ("--requests 2:5000/100 (one BBS)", ["2:5000/100"])):
            figures = [run(program, top, args) for _ in range(runs)]
            cpu = sorted(f[1] for f in figures)
            mem = sorted(f[2] for f in figures)
            print("%-34s exit %s  CPU %.2f-%.2f s  peak %.1f-%.1f MB  %s" % (
                label, {f[0] for f in figures}, cpu[0], cpu[-1], mem[0], mem[-1], figures[0][3]))
    finally:
        shutil.rmtree(top, ignore_errors=True)


main()

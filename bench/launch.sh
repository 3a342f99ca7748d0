#!/bin/sh
# Times the whole program in a real terminal (tmux, 80x25): from launch to
# " Total 64000" on the top row, and to the last page after End, next to
# `less +G` on the same file (launch to its last line). The same list
# zipped and in a tar.xz beside the plain file, and a tar.gz bomb of 1 GiB
# (launch to the line total). Also the peak resident memory of the program
# for a 64000-line and a 6400-line list, the zipped list and the bomb.
# So that the ratios can be read, the same measure is taken of less given
# G as a key after its first page (as the program gets End), and of what
# tmux alone costs: a shell that prints the awaited text at once, and one
# that prints it after one key.
#
#   bench/launch.sh [path/to/zembrik] [runs]
#
# Needs tmux and python3 (for the list). Builds nothing. less reads the
# list in its "dos" character set, as a file of PC bytes. When the build
# holds bench/zembrik_bench beside the program, its in-process figures
# (loading 64000 lines, a whole-list search) are reported too, and every
# figure is shown beside its goal.
set -eu

binary=${1:-build/zembrik}
runs=${2:-7}
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zembrik-launch-XXXXXX")
sock="zembrik-launch-$$"
conf="$work/tmux.conf"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A copy of the program with a minimal configuration beside it.
cp "$binary" "$work/zembrik"
printf 'Name Test\r\n' >"$work/zembrik.cfg"
cat >"$conf" <<'EOF'
set -g status off
set -g default-terminal "tmux-256color"
set -g remain-on-exit on
set -g default-shell /bin/sh
EOF

# A deterministic list in DOS form: banner, areas, entries with tabs, K
# sizes, counters, code page 866 descriptions, continuation lines, about
# 9 % of lines over 78 and a few over 255, CR LF, a final Ctrl-Z. Its last
# line is "End of list".
make_list() {
  python3 - "$1" "$2" <<'EOF'
import random, sys
lines, path = int(sys.argv[1]), sys.argv[2]
r = random.Random(1)
EN = ("utility program for DOS and Windows with full source code new release "
      "fixed bugs tosser mailer nodelist editor viewer game door BBS FidoNet "
      "points modem driver patch update archive manager v2.04g OS/2").split()
def word(ru):
    if not ru:
        return r.choice(EN).encode()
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
EOF
}

make_list 64000 "$work/list64k.txt"
make_list 6400 "$work/list6k.txt"

# The list packed, with a picture beside it; and a bomb: a tar.gz whose one
# file says it holds 1 GiB of lines and does (one gzip member repeated).
python3 - "$work" <<'EOF'
import gzip, io, sys, tarfile, zipfile
work = sys.argv[1]
text = open(work + "/list64k.txt", "rb").read()
gif = b"GIF89a\0\0\0"
with zipfile.ZipFile(work + "/list64k.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("FILES.TXT", text)
    z.writestr("LOGO.GIF", gif)
with tarfile.open(work + "/list64k.tar.xz", "w:xz") as t:
    for name, data in (("FILES.TXT", text), ("LOGO.GIF", gif)):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
lines = b"".join(b"BOMB%04d.ZIP  1K  line %08d\r\n" % (i, i) for i in range(64))
chunk = gzip.compress(lines * 512)
info = tarfile.TarInfo("FILES.TXT")
info.size = 1024 << 20
with open(work + "/bomb.tgz", "wb") as f:
    f.write(gzip.compress(info.tobuf(format=tarfile.USTAR_FORMAT)))
    for _ in range(1024):
        f.write(chunk)
    f.write(gzip.compress(b"\0" * 1024))
EOF

now_ms() { date +%s%3N; }

screen() { tmux -L "$sock" capture-pane -p -t "$1" 2>/dev/null || true; }

# Polls the pane as fast as tmux answers until the pattern shows; prints
# the milliseconds since $2. Gives up after 30 s.
wait_for() {
  target=$1 start=$2 pattern=$3
  while :; do
    if screen "$target" | grep -q -- "$pattern"; then
      echo $(($(now_ms) - start))
      return 0
    fi
    if [ $(($(now_ms) - start)) -gt 30000 ]; then
      echo "timed out waiting for '$pattern' in $target" >&2
      screen "$target" >&2
      return 1
    fi
  done
}

peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo "?"; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

tmux -L "$sock" -f "$conf" new-session -d -s idle -x 80 -y 25 -c "$work" 'exec sleep 3600'

# Launch to " Total N"; peak RSS before Esc.
run_total() {
  file=$1 lines=$2 name="t$3"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" "exec ./zembrik $file"
  total=$(wait_for "$name" "$start" "Total$(printf '%6d' "$lines")") || return 1
  pid=$(tmux -L "$sock" display -p -t "$name" '#{pane_pid}')
  rss=$(peak_rss_kb "$pid")
  tmux -L "$sock" send-keys -t "$name" Escape
  tmux -L "$sock" kill-session -t "$name"
  echo "$total $rss"
}

# One run of the program: launch, Total, End, last page; peak RSS before Esc.
run_zembrik() {
  list=$1 lines=$2 name="z$3"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" "exec ./zembrik $list"
  total=$(wait_for "$name" "$start" "Total$(printf '%6d' "$lines")") || return 1
  tmux -L "$sock" send-keys -t "$name" End
  last=$(wait_for "$name" "$start" "Col$(printf '%6d' "$lines")") || return 1
  wait_for "$name" "$start" "End of list" >/dev/null || return 1
  pid=$(tmux -L "$sock" display -p -t "$name" '#{pane_pid}')
  rss=$(peak_rss_kb "$pid")
  tmux -L "$sock" send-keys -t "$name" Escape
  tmux -L "$sock" kill-session -t "$name"
  echo "$total $last $rss"
}

run_less() {
  list=$1 name="l$2"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" \
    "LESS= LESSOPEN= LESSCLOSE= LESSCHARSET=dos exec less +G $list"
  last=$(wait_for "$name" "$start" "End of list") || return 1
  pid=$(tmux -L "$sock" display -p -t "$name" '#{pane_pid}')
  rss=$(peak_rss_kb "$pid")
  tmux -L "$sock" send-keys -t "$name" q
  tmux -L "$sock" kill-session -t "$name"
  echo "$last $rss"
}

# less measured as the program is: launch, first page, G, last page.
run_less_key() {
  name="k$1"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" \
    "LESS= LESSOPEN= LESSCLOSE= LESSCHARSET=dos exec less list64k.txt"
  wait_for "$name" "$start" "Black Cat" >/dev/null || return 1
  tmux -L "$sock" send-keys -t "$name" G
  last=$(wait_for "$name" "$start" "End of list") || return 1
  tmux -L "$sock" send-keys -t "$name" q
  tmux -L "$sock" kill-session -t "$name"
  echo "$last"
}

# What tmux alone costs: launch to a text a shell prints at once, and to
# one it prints after a key (the terminal raw, one byte read).
run_floor() {
  name="e$1"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" \
    "exec sh -c 'stty raw -echo; echo Ready; dd bs=1 count=1 >/dev/null 2>&1; echo End of list; exec sleep 3600'"
  ready=$(wait_for "$name" "$start" "Ready") || return 1
  tmux -L "$sock" send-keys -t "$name" G
  last=$(wait_for "$name" "$start" "End of list") || return 1
  tmux -L "$sock" kill-session -t "$name"
  echo "$ready $last"
}

# Launch to a search hit on the last line: F7, the text, Enter.
run_zembrik_search() {
  name="f$1"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" "exec ./zembrik list64k.txt"
  wait_for "$name" "$start" "Total 64000" >/dev/null || return 1
  tmux -L "$sock" send-keys -t "$name" F7
  wait_for "$name" "$start" "Find String" >/dev/null || return 1
  tmux -L "$sock" send-keys -t "$name" -l "end of list"
  tmux -L "$sock" send-keys -t "$name" Enter
  hit=$(wait_for "$name" "$start" "Col 64000") || return 1
  tmux -L "$sock" send-keys -t "$name" Escape
  tmux -L "$sock" kill-session -t "$name"
  echo "$hit"
}
# less scanning the whole file for a text it does not hold.
run_less_search() {
  name="g$1"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 -c "$work" \
    "LESS= LESSOPEN= LESSCLOSE= LESSCHARSET=dos exec less -I list64k.txt"
  wait_for "$name" "$start" "Black Cat" >/dev/null || return 1
  tmux -L "$sock" send-keys -t "$name" -l "/qzxjv"
  tmux -L "$sock" send-keys -t "$name" Enter
  done=$(wait_for "$name" "$start" "Pattern not found") || return 1
  tmux -L "$sock" send-keys -t "$name" q q
  tmux -L "$sock" kill-session -t "$name"
  echo "$done"
}

size64=$(wc -c <"$work/list64k.txt")
echo "list: 64000 lines, $size64 bytes; $runs runs, zembrik and less alternating"
: >"$work/z64" ; : >"$work/l64" ; : >"$work/z6" ; : >"$work/zs" ; : >"$work/ls"
: >"$work/lk" ; : >"$work/fl"
: >"$work/zip" ; : >"$work/txz" ; : >"$work/bomb"
i=1
while [ "$i" -le "$runs" ]; do
  z=$(run_zembrik list64k.txt 64000 "$i")
  l=$(run_less list64k.txt "$i")
  s=$(run_zembrik list6k.txt 6400 "s$i")
  echo "$z" >>"$work/z64"
  echo "$l" >>"$work/l64"
  echo "$s" >>"$work/z6"
  run_zembrik_search "$i" >>"$work/zs"
  run_less_search "$i" >>"$work/ls"
  run_less_key "$i" >>"$work/lk"
  run_floor "$i" >>"$work/fl"
  run_total list64k.zip 64000 "zip$i" >>"$work/zip"
  run_total list64k.tar.xz 64000 "txz$i" >>"$work/txz"
  run_total bomb.tgz 64000 "bomb$i" >>"$work/bomb"
  echo "  run $i: zembrik total ${z%% *} ms, last page $(echo "$z" | cut -d' ' -f2) ms; less +G $(echo "$l" | cut -d' ' -f1) ms"
  i=$((i + 1))
done

z_total=$(cut -d' ' -f1 "$work/z64" | median)
z_last=$(cut -d' ' -f2 "$work/z64" | median)
z_rss=$(cut -d' ' -f3 "$work/z64" | median)
l_last=$(cut -d' ' -f1 "$work/l64" | median)
l_rss=$(cut -d' ' -f2 "$work/l64" | median)
s_total=$(cut -d' ' -f1 "$work/z6" | median)
s_rss=$(cut -d' ' -f3 "$work/z6" | median)

echo
echo "medians of $runs runs (ms from launch):"
echo "  zembrik 64000 lines: Total shown $z_total, last page after End $z_last"
echo "  less +G 64000 lines: last line shown $l_last"
awk -v z="$z_last" -v l="$l_last" 'BEGIN { printf "  ratio zembrik/less (last page): %.2f\n", z / l }'
lk=$(median <"$work/lk")
fl_ready=$(cut -d' ' -f1 "$work/fl" | median)
fl_key=$(cut -d' ' -f2 "$work/fl" | median)
echo "  less, first page then G: last line shown $lk"
awk -v z="$z_last" -v l="$lk" 'BEGIN { printf "  ratio zembrik/less (last page, both after a key): %.2f\n", z / l }'
echo "  tmux alone: a shell's text at once $fl_ready, after one key $fl_key"
echo "  zembrik 6400 lines: Total shown $s_total"
zs=$(median <"$work/zs")
ls_=$(median <"$work/ls")
echo "  zembrik launch to a search hit on the last line: $zs"
echo "  less -I launch to 'Pattern not found' for an absent text: $ls_"
awk -v z="$zs" -v l="$ls_" 'BEGIN { printf "  ratio zembrik/less (search): %.2f\n", z / l }'
echo "  zembrik 64000 lines zipped ($(wc -c <"$work/list64k.zip") bytes): Total shown $(cut -d' ' -f1 "$work/zip" | median)"
echo "  zembrik 64000 lines in a tar.xz ($(wc -c <"$work/list64k.tar.xz") bytes): Total shown $(cut -d' ' -f1 "$work/txz" | median)"
echo "  zembrik bomb (tar.gz of $(wc -c <"$work/bomb.tgz") bytes, 1 GiB of lines): Total shown $(cut -d' ' -f1 "$work/bomb" | median)"
echo "peak resident memory (VmHWM):"
echo "  zembrik 64000 lines: $z_rss kB"
echo "  zembrik  6400 lines: $s_rss kB"
echo "  zembrik 64000 lines zipped: $(cut -d' ' -f2 "$work/zip" | median) kB"
echo "  zembrik bomb: $(cut -d' ' -f2 "$work/bomb" | median) kB"
echo "  less +G 64000 lines: $l_rss kB"

# In-process figures: the medians of five repetitions.
bench_bin=$(dirname "$binary")/bench/zembrik_bench
load_ms="?" search_ms="?"
if [ -x "$bench_bin" ]; then
  # One benchmark at a time: the CSV form needs the same counters in every row.
  median_ms() {
    "$bench_bin" --benchmark_filter="^$1\$" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null | awk -F, -v n="\"$1_median\"" '$1 == n { printf "%.2f", $3 }'
  }
  load_ms=$(median_ms LoadFile)
  search_ms=$(median_ms SearchForward/absent)
fi

echo
echo "against the goals:"
awk -v z="$z_last" -v l="$l_last" 'BEGIN { printf "  launch to the last page: %s ms, %.2f x less +G (goal at most 0.6)\n", z, z / l }'
awk -v z="$zs" -v l="$ls_" 'BEGIN { printf "  launch to a search hit: %s ms, %.2f x less -I (goal at most 0.25)\n", z, z / l }'
awk -v r="$z_rss" 'BEGIN { printf "  peak memory, 64000 lines: %.1f MB (goal at most 6)\n", r / 1024 }'
echo "  loading 64000 lines in-process: ${load_ms:-?} ms (goal at most 6)"
echo "  a whole-list search in-process: ${search_ms:-?} ms (goal at most 5)"

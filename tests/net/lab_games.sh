#!/bin/sh
# Net games between three machines in network namespaces that this script
# makes and removes: each path about 80 ms there and back with up to 20 ms of
# jitter (vde_switch and wirefilter) and 2 % loss each way (nftables). The
# host and two guests run the built program headless, each on its own script.
#
#   lab_games.sh PROGRAM CASE [OUTDIR]
#     speed5     a 60 s three-player game at Speed 5: the same pictures everywhere
#     speed1     the same at Speed 1
#     partition  guest 2 cut off for 3 s: the game stalls, names it, and goes on
#     killed     guest 2 killed mid-game: the host and guest 1 play to the end
#     blocked    speed5 for 20 s with the guests unable to reach each other:
#                their keys go through the host, the same pictures everywhere
#     websocket5 speed5 with guest 2 over WebSocket, as a browser joins
#     websocket1 speed1 the same
#     page5      speed5 with guest 2 the web page in headless chromium, over
#                WebSocket (the page built into build-web/site, or $KIEMURA_SITE)
#     page1      speed1 the same
#     pagepause  a short page5 game that the page pauses twice, by its Pause
#                key and by losing its focus: every machine holds at one
#                time of the clock and names the page, the page's key ends it
# Each machine's figures (input delay, stall time, bytes sent) are printed as
# "figures: CASE SEAT ..." lines. Exit 0 when the case holds, 1 when not, 77
# when this machine cannot make namespaces (not root, or a tool missing).
# Nothing leaves the namespaces: the hosts have no route out.
set -u
PROGRAM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
CASE=$2
OUT=${3:-}

for tool in ip nft vde_switch wirefilter; do
  command -v "$tool" >/dev/null 2>&1 || { echo "lab: $tool is missing"; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "lab: namespaces need root"; exit 77; }
WEB=$(cd "$(dirname "$0")/../../web" && pwd)
case "$CASE" in
  page*)
    command -v node >/dev/null 2>&1 || { echo "lab: node is missing"; exit 77; }
    [ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "lab: chromium is missing"; exit 77; }
    [ -d "$WEB/node_modules/playwright-core" ] || { echo "lab: playwright-core is missing (cd web && npm ci)"; exit 77; }
    [ -f "${KIEMURA_SITE:-$WEB/../build-web/site}/kiemurakilpa.wasm" ] || { echo "lab: the page is not built"; exit 77; }
    ;;
esac

# A prefix of our own, so labs of several runs stand side by side.
P=k$(echo "$CASE" | cut -c1-2)$(( $$ % 10000 ))
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kiemura-lab-$CASE.XXXXXX")
PIDS=""

down() {
  for pid in $PIDS; do kill -9 "$pid" 2>/dev/null; done
  for i in 1 2 3; do
    [ -f "$WORK/wf$i.pid" ] && kill -- -"$(cat "$WORK/wf$i.pid")" 2>/dev/null
    [ -f "$WORK/sw$i.pid" ] && kill "$(cat "$WORK/sw$i.pid")" 2>/dev/null
  done
  for n in ${P}1 ${P}2 ${P}3 ${P}sw; do ip netns del "$n" 2>/dev/null; done
  if [ -n "$OUT" ]; then rm -rf "$OUT" && mkdir -p "$OUT" && cp -r "$WORK"/m* "$OUT"/ 2>/dev/null; fi
  rm -rf "$WORK"
}
trap down EXIT INT TERM

up() {
  DELAY=20 JIT=10 LOSS=1
  ip netns add ${P}sw || exit 77
  ip -n ${P}sw link set lo up
  ip -n ${P}sw link add br0 type bridge
  ip -n ${P}sw link set br0 up
  for i in 1 2 3; do
    ip netns add $P$i
    ip -n $P$i link set lo up
    ip link add ${P}v$i netns ${P}sw type veth peer name eth0 netns $P$i
    ip -n $P$i addr add 10.77.0.$i/24 dev eth0
    ip -n $P$i link set eth0 up
    ip -n ${P}sw link add b$i type bridge
    ip -n ${P}sw tuntap add ta$i mode tap
    ip -n ${P}sw tuntap add tb$i mode tap
    ip -n ${P}sw link set ${P}v$i master b$i
    ip -n ${P}sw link set ta$i master b$i
    ip -n ${P}sw link set tb$i master br0
    for l in ${P}v$i ta$i tb$i b$i; do ip -n ${P}sw link set $l up; done
    # Delay and jitter: a hub on the host's side, wirefilter to the bridge.
    ip netns exec ${P}sw vde_switch --daemon --hub --tap ta$i --sock "$WORK/s$i" --pidfile "$WORK/sw$i.pid" \
      </dev/null >"$WORK/sw$i.log" 2>&1
    ip netns exec ${P}sw setsid -f sh -c "echo \$\$ > '$WORK/wf$i.pid'; exec sh -c 'sleep infinity | wirefilter -v $WORK/s$i:tap://tb$i -d $DELAY+${JIT}U'" \
      </dev/null >"$WORK/wf$i.log" 2>&1
    # Loss at the host's input and output: about 2 % each way of a path.
    ip netns exec $P$i nft -f - <<NFT
table inet loss {
  chain in { type filter hook input priority 0; numgen random mod 100 < $LOSS drop; }
  chain out { type filter hook output priority 0; numgen random mod 100 < $LOSS drop; }
}
NFT
  done
  # Static neighbours, so that a lost ARP reply never stalls a game.
  for i in 1 2 3; do for j in 1 2 3; do
    [ $i = $j ] && continue
    mac=$(ip -n $P$j -o link show eth0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
    ip -n $P$i neigh replace 10.77.0.$j lladdr "$mac" dev eth0 nud permanent
  done; done
}

# setup.cfg at a speed: the game writes its defaults on quitting, and the
# third line is the speed.
settings() {
  mkdir -p "$WORK/m1/game"
  printf 'key Space\nwait 6100\nkey Esc\n' >"$WORK/quit.txt"
  (cd "$WORK/m1" && "$PROGRAM" --dir game --headless --script ../quit.txt >/dev/null 2>&1)
  awk -v s="$1" 'NR == 3 { printf "%d\r\n", s; next } { print }' "$WORK/m1/game/setup.cfg" >"$WORK/setup.cfg"
  mv "$WORK/setup.cfg" "$WORK/m1/game/setup.cfg"
}

# The host: a three-player game, Enter now and then to go on after a death,
# then back to the main menu and quit.
host_script() {
  printf 'key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n'
  t=0
  while [ $t -lt "$1" ]; do printf 'wait 3000\nkey Enter\n'; t=$((t + 3000)); done
  printf 'key Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 10000\n'
}

# A guest: its own player-1 keys (the defaults 4 6 8 5) in turn, then waits.
guest_script() {
  printf 'wait 7000\n'
  t=0
  while [ $t -lt "$1" ]; do printf 'key 8\nwait %d\nkey 6\nwait %d\nkey 5\nwait %d\nkey 4\nwait %d\n' "$2" "$2" "$2" "$2"; t=$((t + 4 * $2)); done
  printf 'wait 600000\n'
}

start() {  # start N ARGS...: machine N in its namespace, in the background
  n=$1; shift
  mkdir -p "$WORK/m$n/game"
  (cd "$WORK/m$n" && exec ip netns exec $P$n "$PROGRAM" --dir game --headless --script script.txt --record run.rec "$@" \
    >out.txt 2>err.txt </dev/null) &
  PIDS="$PIDS $!"
  eval "PID$n=$!"
}

waitfor() {  # waitfor N SECONDS: STATUS is machine N's exit status, 137 when killed for taking longer
  eval "pid=\$PID$1"
  # Its sleep outlives a kill of the watchdog: away from our output, so that
  # whoever reads it is not kept waiting for the sleep's end.
  (sleep "$2"; kill -9 "$pid" 2>/dev/null) >/dev/null 2>&1 &
  watchdog=$!
  wait "$pid"
  STATUS=$?
  kill "$watchdog" 2>/dev/null
}

screens() {  # the recording of machine N watched alone: a checksum of each second's screen
  (cd "$WORK/m$1" && rm -rf screens && "$PROGRAM" --headless --replay run.rec --shots-every 1000 screens >/dev/null 2>&1
   cd screens 2>/dev/null && md5sum shot-*.png)
}

fail=0
check() {  # check WHAT CONDITION...
  what=$1; shift
  if "$@"; then echo "lab: $CASE: $what"; else echo "lab: $CASE: FAILED: $what"; fail=1; fi
}

figures() {
  for n in "$@"; do
    line=$(grep 'net game:' "$WORK/m$n/err.txt" | tail -1)
    echo "figures: $CASE machine $n: ${line#kiemurakilpa: net game: }"
  done
}

# The page's pauses as each machine saw them: every one held at the same
# times of the clock, named the page's seat, and went on only after the
# page's hold (each machine's pause lasted most of it).
paused_page() {
  for n in 1 2 3; do
    sed -n 's/^kiemurakilpa: \(paused by .* at [0-9]* ms\).*/\1/p' "$WORK/m$n/err.txt" >"$WORK/pauses$n"
    sed -n 's/^kiemurakilpa: the pause ended after \([0-9.]*\) s; the game goes on from \([0-9]*\) ms.*/\1 \2/p' \
      "$WORK/m$n/err.txt" >"$WORK/ends$n"
    cut -d' ' -f2 "$WORK/ends$n" >"$WORK/on$n"
  done
  check "the page paused by its key and by its focus ($(grep -c 'page: pause by' "$WORK/m3/err.txt") of 2)" \
    [ "$(grep -c 'page: pause by' "$WORK/m3/err.txt")" = 2 ]
  check "the host held twice, paused by guest 2: $(tr '\n' ' ' <"$WORK/pauses1")" \
    [ "$(grep -c '^paused by guest 2 at' "$WORK/pauses1")" = 2 ]
  check "guest 1 and the page held at the host's times" sh -c \
    "cmp -s '$WORK/pauses1' '$WORK/pauses2' && cmp -s '$WORK/pauses1' '$WORK/pauses3'"
  check "every machine went on from the times it held at: $(tr '\n' ' ' <"$WORK/on1")" sh -c \
    "cut -d' ' -f6 '$WORK/pauses1' | cmp -s - '$WORK/on1' && cmp -s '$WORK/on1' '$WORK/on2' && cmp -s '$WORK/on1' '$WORK/on3'"
  check "each desktop machine held for most of the page's hold: $(cut -d' ' -f1 "$WORK/ends1" "$WORK/ends2" | tr '\n' ' ')s" \
    awk '{ if ($1 < 2.5) bad = 1 } END { exit bad }' "$WORK/ends1" "$WORK/ends2"
}

up
case "$CASE" in
  speed5) speed=5; play=60000; every=300 ;;
  speed1) speed=1; play=60000; every=150 ;;
  partition) speed=5; play=20000; every=300 ;;
  killed) speed=5; play=30000; every=300 ;;
  blocked) speed=5; play=20000; every=300 ;;
  websocket5) speed=5; play=60000; every=300; link3=ws:// ;;
  websocket1) speed=1; play=60000; every=150; link3=ws:// ;;
  page5) speed=5; play=60000; every=300; page3=1 ;;
  page1) speed=1; play=60000; every=150; page3=1 ;;
  # The host's script runs on in real time while held: its play is longer by
  # the holds (two of a little over 3 s), so that the game's is not shorter.
  pagepause) speed=5; play=14000; held=7000; every=300; page3=1; pauses=key@2500,focus@7000 ;;
  *) echo "lab: no case $CASE"; exit 2 ;;
esac
settings $speed
if [ "$CASE" = blocked ]; then
  # Guest 2 takes nothing from guest 1 and sends it nothing.
  ip netns exec ${P}3 nft -f - <<NFT
table inet block {
  chain in { type filter hook input priority -10; ip saddr 10.77.0.2 drop; }
  chain out { type filter hook output priority -10; ip daddr 10.77.0.2 drop; }
}
NFT
fi
host_script $((play + ${held:-0})) >"$WORK/m1/script.txt"
mkdir -p "$WORK/m2" "$WORK/m3"
guest_script $((play + 10000)) $every >"$WORK/m2/script.txt"
cp "$WORK/m2/script.txt" "$WORK/m3/script.txt"

start 1 --host 47123 --players 3
sleep 0.5
start 2 --join 10.77.0.1
# Seats go by join order: guest 1 is in before guest 2 starts, however long
# its join takes on a busy machine.
for i in $(seq 100); do grep -q "guest 1 joined" "$WORK/m1/err.txt" 2>/dev/null && break; sleep 0.1; done
if [ -n "${page3:-}" ]; then
  # The page's game clock starts when the host's does: its keys from then on.
  mkdir -p "$WORK/m3"
  (cd "$WORK/m3" && exec ip netns exec ${P}3 node "$WEB/tests/lab_guest.mjs" 10.77.0.1:47123 $((play + 10000)) $every run.rec ${pauses:-} \
    >out.txt 2>err.txt </dev/null) &
  PIDS="$PIDS $!"
  PID3=$!
else
  start 3 --join "${link3:-}10.77.0.1"
fi
limit=$((play / 1000 + 60))

case "$CASE" in
  partition)
    sleep 14
    ip netns exec ${P}3 nft -f - <<NFT
table inet cut {
  chain in { type filter hook input priority -10; drop; }
  chain out { type filter hook output priority -10; drop; }
}
NFT
    sleep 3
    ip netns exec ${P}3 nft delete table inet cut
    ;;
  killed)
    sleep 18
    eval "kill -9 \$PID3"
    ;;
esac

waitfor 1 $limit
s1=$STATUS
waitfor 2 30
s2=$STATUS
check "the host quits with status 0 (it gave $s1)" [ "$s1" = 0 ]
check "guest 1 quits with status 0 (it gave $s2)" [ "$s2" = 0 ]
if [ "$CASE" != killed ]; then
  waitfor 3 30
  s3=$STATUS
  check "guest 2 quits with status 0 (it gave $s3)" [ "$s3" = 0 ]
fi
screens 1 >"$WORK/screens1"
screens 2 >"$WORK/screens2"
count=$(wc -l <"$WORK/screens1")
check "the host's recording shows the game ($count screens)" [ "$count" -gt $((play / 1000)) ]
check "guest 1's recording shows the host's pictures" cmp -s "$WORK/screens1" "$WORK/screens2"
case "$CASE" in
  killed)
    check "the host dropped the killed guest" grep -q "guest 2 was dropped" "$WORK/m1/err.txt"
    figures 1 2 ;;
  blocked)
    screens 3 >"$WORK/screens3"
    check "guest 2's recording shows the host's pictures" cmp -s "$WORK/screens1" "$WORK/screens3"
    check "the guests' keys went through the host" grep -q "keys to each other go through the host" "$WORK/m1/err.txt"
    figures 1 2 3 ;;
  partition)
    screens 3 >"$WORK/screens3"
    check "guest 2's recording shows the host's pictures" cmp -s "$WORK/screens1" "$WORK/screens3"
    check "the stall named guest 2" grep -q "waiting for guest 2" "$WORK/m1/err.txt"
    check "no one was dropped" sh -c "! grep -q dropped '$WORK/m1/err.txt'"
    figures 1 2 3 ;;
  pagepause)
    screens 3 >"$WORK/screens3"
    check "guest 2's recording shows the host's pictures" cmp -s "$WORK/screens1" "$WORK/screens3"
    paused_page
    figures 1 2 3 ;;
  *)
    screens 3 >"$WORK/screens3"
    check "guest 2's recording shows the host's pictures" cmp -s "$WORK/screens1" "$WORK/screens3"
    figures 1 2 3 ;;
esac
[ $fail = 0 ] || for n in 1 2 3; do echo "--- machine $n:"; tail -5 "$WORK/m$n/err.txt"; done
exit $fail

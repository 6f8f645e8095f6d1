#!/usr/bin/env bash
# The game in a real window on a virtual X display, driven through X as a
# player would drive it.
#   x_session.sh GAME CHECK
# CHECK: picture | replay | net-guest | net-focus | net-lobby | net-lobby-focus | net-host-left | net-no-answer | esc-quit | topten-quit | x-killed | destroyed | close | sigterm | sigint | sighup
# Run under xvfb-run (the CTest entries do).
set -u
game=$1 check=$2
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/game" "$work/start"
# The window's remembered size goes to a config directory of the run's own.
export XDG_CONFIG_HOME="$work/config"
pid=""

fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$work/stderr" 2>/dev/null; exit 1; }

start() {
  (cd "$work/start" && exec "$game" --dir "$work/game" "$@" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window appeared"
  xdotool windowfocus --sync "$wid" 2>/dev/null
}

# A UDP port of the loopback that nothing uses now.
free_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $1 seconds for the game to end; sets status and took (ms).
await_end() {
  local limit_ms=$(($1 * 1000)) t0 now
  t0=$(date +%s%3N)
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s%3N)
    ((now - t0 > limit_ms)) && { took=$((now - t0)); status=running; return; }
    sleep 0.02
  done
  wait "$pid"
  status=$?
  took=$(($(date +%s%3N) - t0))
}

# The game has ended as the main menu's quit ends it.
expect_quit() {
  await_end 3
  [ "$status" = running ] && fail "still running 3 s after $1"
  [ "$status" = 0 ] || fail "status $status after $1"
  echo "$1: status 0 after $took ms"
}

# The window lost: ended within a second, status 1, one line on stderr.
expect_lost() {
  await_end 1
  [ "$status" = running ] && fail "still running 1 s after $1"
  [ "$status" = 1 ] || fail "status $status, not 1, after $1"
  lines=$(wc -l <"$work/stderr")
  [ "$lines" = 1 ] || fail "$lines lines on stderr, not one"
  echo "ended with status 1 after $took ms: $(cat "$work/stderr")"
}

# A game directory whose first level is walls all through but for one cell,
# one layer down and one column right of worm 1's start: the food can only go
# there, and the worm eats it when "ä" (layer down) is typed before its first
# step. Speed 100: 1.5 s a step. Nothing on the screen then depends on time.
prepare_game() {
  # A Finnish layout, so "ä" is a key of its own and xdotool need not borrow
  # a spare key code for it (a borrowed one can be given back before the game
  # has read the key).
  setxkbmap fi 2>/dev/null || true
  "$game" --dir "$work/game" --headless >/dev/null 2>&1   # writes the default setup.cfg
  sed -i '3s/.*/100\r/' "$work/game/setup.cfg"
  awk 'BEGIN {
    for (k = 0; k < 5520; k++) printf "%s\r\n", (k == 2 * 1104 + 7 * 69 + 35 ? 0 : 7)
    printf "35\r\n8\r\n1\r\n1\r\n0\r\n"
    for (w = 0; w < 2; w++) printf "1\r\n1\r\n0\r\n1\r\n0\r\n"
  }' >"$work/game/taso1a.dat"
}

# The keys of a short game: the intro cut short, Enter once its last picture
# has been held, "ä" at once, and the worm eats, then dies; the end-of-attempt
# box waits for a key.
play_keys() {
  xdotool key --window "$wid" space
  sleep 7
  xdotool key --window "$wid" Return
  sleep 0.3
  xdotool type --window "$wid" "ä"
  sleep 5
}

# The same keys at the same times, headless.
headless_picture() {
  printf 'key Space\nwait 7000\nkey Enter\nwait 300\ntext ä\nwait 5000\nshot headless.png\nwait 10\n' >"$work/keys.txt"
  cp -r "$work/game" "$work/headless-game"
  (cd "$work" && "$game" --dir "$work/headless-game" --script keys.txt >/dev/null 2>&1)
  [ -f "$work/headless.png" ] || fail "the headless run left no shot"
}

# A headless host on the loopback for two players, its keys the script $1,
# its recording host/host.rec; sets port and host (its pid).
start_net_host() {
  port=$(free_port)
  mkdir -p "$work/host"
  printf '%b' "$1" >"$work/host/keys.txt"
  (cd "$work/host" && exec "$game" --dir . --headless --script keys.txt --record host.rec --host "$port" --players 2 \
    >host.out 2>host.err) &
  host=$!
}

# The window's net game and the host's have ended well, and the two
# recordings, watched alone, show the same pictures; sets shots.
expect_net_game_alike() {
  await_end 40
  [ "$status" = 0 ] || fail "the guest ended with status $status"
  wait "$host"
  host_status=$?
  [ "$host_status" = 0 ] || fail "the host ended with status $host_status: $(cat "$work/host/host.err")"
  for side in host guest; do
    rec="$work/host/host.rec"
    [ $side = guest ] && rec="$work/guest.rec"
    mkdir -p "$work/$side-screens"
    (cd "$work/$side-screens" && "$game" --headless --replay "$rec" --shots-every 500 . >/dev/null 2>&1)
  done
  shots=$(ls "$work/host-screens" | wc -l)
  [ "$shots" -ge 25 ] || fail "only $shots screens in the host's recording"
  diff -rq "$work/host-screens" "$work/guest-screens" >/dev/null || fail "the guest's recording shows other pictures than the host's"
}

# The focus moved from the window to the root window.
focus_away() {
  local root
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  xdotool windowfocus --sync "$root" 2>/dev/null || fail "cannot move the focus away"
}

# The window's lost focus holds the net game: the other machine's stderr
# ($2) and the window's title name $1 as the one who paused; with the focus
# back a key ends the pause there. Sets title.
expect_focus_pause() {
  grep -q "paused by $1 at " "$2" || fail "the other machine did not hold for the lost focus: $(cat "$2")"
  title=$(xprop -id "$wid" WM_NAME)
  [[ $title == *"paused by $1"* ]] || fail "the window's title is $title"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  sleep 0.3
  xdotool key --window "$wid" x
  sleep 1
  grep -q "the pause ended" "$2" || fail "a key with the focus back did not end the pause: $(cat "$2")"
}

case $check in
  picture)
    prepare_game
    headless_picture
    start
    geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    [ "$geometry" = 1600x1200 ] || fail "the window opened at $geometry, not at 2 x (1600x1200)"
    if command -v xprop >/dev/null; then
      xprop -id "$wid" WM_NAME | grep -q '"Kiemurakilpa"' || fail "the window's title is not Kiemurakilpa"
      xprop -id "$wid" _NET_WM_ICON | head -c 200 | grep -q 'Icon (128 x 128)' || fail "the window has no 128 x 128 icon"
    fi
    play_keys
    import -window "$wid" "PNG24:$work/window.png" || fail "no screenshot"
    convert "$work/headless.png" -filter point -resize 200% "PNG24:$work/expected.png"
    differ=$(compare -metric AE "$work/window.png" "$work/expected.png" "$work/diff.png" 2>&1)
    if [ "$differ" != 0 ]; then
      # The pictures are kept for a look: window.png, expected.png, diff.png.
      keep=${KIEMURA_KEEP_SHOTS:-$PWD/window-picture-failed}
      mkdir -p "$keep" && cp "$work"/*.png "$keep"/
      fail "$differ pixels differ between the window and the headless screen scaled 2 x"
    fi
    echo "the window shows the headless screen at 2 x, pixel for pixel"
    ;;
  replay)
    # A game played in the window and recorded; its replay, run headless with
    # a shot added at its end, ends on the screen the window showed, and so
    # does the replay watched in the window at sixteen times its pace.
    prepare_game
    start --record "$work/replay.txt"
    play_keys
    import -window "$wid" "PNG24:$work/window.png" || fail "no screenshot"
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the recorded window"
    before=$(cd "$work/game" && find . -type f -exec md5sum {} + | sort)
    mkdir -p "$work/replayed"
    sed '$i shot replayed.png' "$work/replay.txt" >"$work/replayed/replay.txt"
    (cd "$work/replayed" && "$game" --headless --replay replay.txt >/dev/null 2>"$work/stderr")
    status=$?
    [ "$status" = 3 ] || fail "the headless replay ended with status $status, not 3"
    convert "$work/replayed/replayed.png" -filter point -resize 200% "PNG24:$work/expected.png"
    differ=$(compare -metric AE "$work/window.png" "$work/expected.png" "$work/diff.png" 2>&1)
    [ "$differ" = 0 ] || fail "$differ pixels differ between the window and its replay, run headless"
    # The copy with the shot line: watched, its shot writes nothing.
    start --replay "$work/replayed/replay.txt"
    xdotool key --window "$wid" plus plus plus plus
    sleep 2.5
    import -window "$wid" "PNG24:$work/watched.png" || fail "no screenshot of the replay"
    differ=$(compare -metric AE "$work/window.png" "$work/watched.png" "$work/diff.png" 2>&1)
    [ "$differ" = 0 ] || fail "$differ pixels differ between the window and its replay, watched"
    # Its game quit as the recorded one did; the picture stays and the title says so.
    title=$(xprop -id "$wid" WM_NAME)
    [[ $title == *"replay ended"* ]] || fail "the title of the ended replay is $title"
    xdotool key --window "$wid" Escape
    expect_quit "Esc in the replay"
    [ -e "$work/start/replayed.png" ] && fail "a watched replay wrote its shot"
    after=$(cd "$work/game" && find . -type f -exec md5sum {} + | sort)
    [ "$before" = "$after" ] || fail "the replays changed the game directory"
    echo "the replay, headless and watched, ends on the window's screen and stays, titled as ended; the game directory is untouched"
    ;;
  net-guest)
    # A headless host on the loopback and the window as its guest: the host's
    # script starts a two-player game and quits from the main menu; the
    # window steers player 2 with its own player-1 key. Both recordings show
    # the same pictures, and the window's title gives the input delay.
    start_net_host 'key Space\nwait 6100\nkey Down\nkey Enter\nkey Up\nwait 300\nkey Enter\nwait 6000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n'
    start --join "127.0.0.1:$port" --record "$work/guest.rec"
    sleep 9
    xdotool key --window "$wid" 8
    title=$(xprop -id "$wid" WM_NAME)
    [[ $title == *"input delay "*" ms"* ]] || fail "the guest's title is $title"
    expect_net_game_alike
    grep -q '^key r$' "$work/host/host.rec" || fail "the guest's 8 did not reach the host as player 2's up"
    [ -z "$(ls -A "$work/game")" ] || fail "the guest wrote into its own game directory: $(ls "$work/game")"
    echo "the window played the host's game as its guest: $shots screens alike; titled $title"
    ;;
  net-focus)
    # The window as a headless host's guest loses its focus in play: both
    # machines hold, the host names the guest, the window's title says who
    # paused; with the focus back a key ends the pause on both, that key not
    # the game's, and the two recordings still show the same pictures.
    start_net_host 'key Space\nwait 6100\nkey Down\nkey Enter\nkey Up\nwait 300\nkey Enter\nwait 9000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n'
    start --join "127.0.0.1:$port" --record "$work/guest.rec"
    sleep 9
    focus_away
    sleep 1.5
    expect_focus_pause "guest 1" "$work/host/host.err"
    expect_net_game_alike
    grep -q '^key x$' "$work/host/host.rec" && fail "the key that ended the pause reached the game"
    echo "a lost focus held both machines, titled $title; a key with the focus back went on; $shots screens alike"
    ;;
  net-lobby)
    # The window hosts: its lobby shows the guest who joined until Enter
    # starts the game; closing the window then ends the guest's game with
    # status 4, the host having left.
    port=$(free_port)
    mkdir -p "$work/guest"
    printf 'wait 60000\n' >"$work/guest/keys.txt"
    start --host "$port"
    (cd "$work/guest" && exec "$game" --dir . --headless --script keys.txt --join "127.0.0.1:$port" >guest.out 2>guest.err) &
    guest=$!
    sleep 2
    import -window "$wid" "PNG24:$work/lobby.png" || fail "no screenshot of the lobby"
    # The panel's fill, the menus' bevel colour 26, where the lobby lists the players.
    fill=$(convert "$work/lobby.png" -resize 800x600 -format '%[pixel:p{150,400}]' info:)
    [ "$fill" = "srgb(202,210,210)" ] || fail "the lobby has no panel: $fill"
    kill -0 "$guest" 2>/dev/null || fail "the guest ended in the lobby: $(cat "$work/guest/guest.err")"
    grep -q "guest 1 joined" "$work/stderr" || fail "the host did not see the guest join"
    xdotool key --window "$wid" Return
    sleep 2
    title=$(xprop -id "$wid" WM_NAME)
    [[ $title == *"net game as the host, input delay "* ]] || fail "the host's title is $title"
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the hosting window"
    wait "$guest"
    guest_status=$?
    [ "$guest_status" = 4 ] || fail "the guest ended with status $guest_status: $(cat "$work/guest/guest.err")"
    grep -q "the host left the game" "$work/guest/guest.err" || fail "the guest was not told: $(cat "$work/guest/guest.err")"
    echo "the lobby showed the guest, Enter started, the host's leaving ended the guest with status 4"
    ;;
  net-lobby-focus)
    # The hosting window loses its focus in the lobby: the game starts held
    # for both machines, the guest told that the host paused, until a key
    # with the focus back. A focus lost and back before the start is
    # carried into nothing.
    port=$(free_port)
    mkdir -p "$work/guest"
    printf 'wait 60000\n' >"$work/guest/keys.txt"
    start --host "$port" --players 2
    focus_away
    (cd "$work/guest" && exec "$game" --dir . --headless --script keys.txt --join "127.0.0.1:$port" >guest.out 2>guest.err) &
    guest=$!
    sleep 3
    expect_focus_pause "the host" "$work/guest/guest.err"
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the hosting window"
    wait "$guest"
    # Lost and back in the lobby: the game starts as ever.
    port=$(free_port)
    start --host "$port"
    (cd "$work/guest" && exec "$game" --dir . --headless --script keys.txt --join "127.0.0.1:$port" >guest.out 2>guest.err) &
    guest=$!
    sleep 1.5
    focus_away
    sleep 0.5
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key --window "$wid" Return
    sleep 3
    grep -q "the game starts" "$work/guest/guest.err" || fail "the second game did not start: $(cat "$work/guest/guest.err")"
    grep -q "paused by" "$work/guest/guest.err" "$work/stderr" && fail "a focus back before the start still paused: $(cat "$work/guest/guest.err")"
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the hosting window"
    wait "$guest"
    echo "a focus lost in the lobby held both machines from the start until a key; lost and back there, nothing"
    ;;
  net-host-left)
    # The headless host's script runs out and it leaves: the window's guest
    # says why in a box over its last picture until a key, then ends with
    # status 4.
    port=$(free_port)
    mkdir -p "$work/host"
    printf 'wait 6000\n' >"$work/host/keys.txt"
    (cd "$work/host" && exec "$game" --dir . --headless --script keys.txt --host "$port" --players 2 >host.out 2>host.err) &
    host=$!
    start --join "127.0.0.1:$port"
    wait "$host"
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "the guest ended before a key was pressed"
    import -window "$wid" "PNG24:$work/ended.png" || fail "no screenshot"
    fill=$(convert "$work/ended.png" -resize 800x600 -format '%[pixel:p{150,300}]' info:)
    [ "$fill" = "srgb(202,210,210)" ] || fail "no box tells that the game ended: $fill"
    xdotool key --window "$wid" space
    await_end 3
    [ "$status" = 4 ] || fail "the guest ended with status $status, not 4"
    grep -q "the host left the game" "$work/stderr" || fail "the guest's stderr does not say the host left"
    echo "the guest showed the end in a box until a key and ended with status 4"
    ;;
  net-no-answer)
    # The window joins a port where no game listens: while it waits for the
    # answer its lobby says it is connecting; when none comes the reason
    # stands on the panel until a key, and the run ends with status 4.
    port=$(free_port)
    start --join "127.0.0.1:$port"
    sleep 1.5
    import -window "$wid" "PNG24:$work/connecting.png" || fail "no screenshot while connecting"
    fill=$(convert "$work/connecting.png" -resize 800x600 -format '%[pixel:p{150,400}]' info:)
    [ "$fill" = "srgb(202,210,210)" ] || fail "no lobby panel while connecting: $fill"
    sleep 5
    kill -0 "$pid" 2>/dev/null || fail "the guest ended without showing why: $(cat "$work/stderr")"
    import -window "$wid" "PNG24:$work/failed.png" || fail "no screenshot of the reason"
    fill=$(convert "$work/failed.png" -resize 800x600 -format '%[pixel:p{150,400}]' info:)
    [ "$fill" = "srgb(202,210,210)" ] || fail "no panel says why: $fill"
    cmp -s "$work/connecting.png" "$work/failed.png" && fail "the panel still says it is connecting"
    xdotool key --window "$wid" space
    await_end 3
    [ "$status" = 4 ] || fail "the guest ended with status $status, not 4"
    grep -q "no answer from 127.0.0.1:$port" "$work/stderr" || fail "stderr does not say why"
    echo "the window said it was connecting, then why it could not, until a key; status 4"
    ;;
  esc-quit)
    # Esc in the main menu, once the intro is over, quits.
    prepare_game
    start
    xdotool key --window "$wid" space
    sleep 7
    rm -f "$work/game/setup.cfg"
    xdotool key --window "$wid" Escape
    await_end 3
    [ "$status" = running ] && fail "still running 3 s after Esc in the main menu"
    [ "$status" = 0 ] || fail "status $status after Esc"
    [ -f "$work/game/setup.cfg" ] || fail "setup.cfg was not written"
    echo "Esc ended the game with status 0 after $took ms; setup.cfg written"
    ;;
  topten-quit)
    # A game left with Esc at once enters the top ten (the table's scores are
    # all below 0); "a", extended keys and "b" typed after the default name,
    # then SIGTERM: the entry is kept as typed so far, just its letters.
    prepare_game
    sed -i '3s/.*/50\r/' "$work/game/setup.cfg"   # speed 50 or less, or no top ten
    # An open field: the worm lives until Esc.
    awk 'BEGIN {
      for (k = 0; k < 5520; k++) printf "0\r\n"
      printf "35\r\n8\r\n1\r\n1\r\n0\r\n"
      for (w = 0; w < 2; w++) printf "1\r\n1\r\n0\r\n1\r\n0\r\n"
    }' >"$work/game/taso1a.dat"
    for i in $(seq 10); do printf 'Vanha\r\n-%d\r\n' "$i"; done >"$work/game/pisteet.dat"
    od -An -tu1 -v "$work/game/pisteet.dat" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d", s }' \
      >>"$work/game/pisteet.dat"
    start
    xdotool key --window "$wid" space
    sleep 7
    xdotool key --window "$wid" Return
    sleep 1
    xdotool key --window "$wid" Escape
    sleep 1
    # Arrows, Home, Delete and F1 between the letters leave nothing.
    xdotool type --window "$wid" "a"
    xdotool key --window "$wid" Left Home Delete F1
    xdotool type --window "$wid" "b"
    sleep 0.5
    [ -n "${KIEMURA_KEEP_SHOTS:-}" ] && import -window "$wid" "PNG24:$KIEMURA_KEEP_SHOTS/topten.png"
    kill -TERM "$pid"
    expect_quit "SIGTERM in the name entry"
    [ "$(head -c 11 "$work/game/pisteet.dat")" = "$(printf 'Player1ab\r\n')" ] ||
      fail "the top-ten entry was not kept as typed: $(head -c 40 "$work/game/pisteet.dat" | od -c | head -3)"
    echo "the entry typed so far is in pisteet.dat"
    ;;
  x-killed)
    start
    sleep 0.5
    xdotool windowkill "$wid"
    expect_lost "its X connection was killed"
    ;;
  close)
    # Without a session bus the game starts none: a dbus-launch on the PATH
    # is never run.
    mkdir -p "$work/bin"
    printf '#!/bin/sh\ntouch "%s"\n' "$work/bus-started" >"$work/bin/dbus-launch"
    chmod +x "$work/bin/dbus-launch"
    unset DBUS_SESSION_BUS_ADDRESS
    PATH="$work/bin:$PATH" start
    sleep 0.5
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the window"
    [ -e "$work/bus-started" ] && fail "a session bus was started for the game"
    ;;
  sigterm | sigint | sighup)
    # The signal quits as the main menu's quit does: setup.cfg is written.
    start
    sleep 0.5
    rm -f "$work/game/setup.cfg"
    kill -"${check#sig}" "$pid"
    expect_quit "$check"
    [ -f "$work/game/setup.cfg" ] || fail "setup.cfg was not written after $check"
    ;;
  destroyed)
    # The window destroyed from outside (as a window manager may), while the
    # game is held in a pause: a close like any other, the quit as the main
    # menu's, and the size the player gave it kept for the next run.
    start
    xdotool windowsize "$wid" 1000 750
    sleep 0.5
    xdotool key --window "$wid" Pause
    sleep 0.3
    rm -f "$work/game/setup.cfg"
    xdotool windowclose "$wid"
    expect_quit "its window was destroyed"
    [ -s "$work/stderr" ] && fail "it said: $(cat "$work/stderr")"
    [ -f "$work/game/setup.cfg" ] || fail "setup.cfg was not written"
    start
    geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    [ "$geometry" = 1000x750 ] || fail "the next run opened at $geometry, not at the 1000x750 it was given"
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the window"
    # And in full screen while the intro draws: the toolkit's requests on
    # the windows around it fail too.
    start
    xdotool key --window "$wid" F11
    sleep 2
    xdotool windowclose "$wid"
    expect_quit "its window was destroyed in full screen"
    [ -s "$work/stderr" ] && fail "it said: $(cat "$work/stderr")"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
exit 0

#!/usr/bin/env bash
# The game in a real window on a virtual X display, driven through X as a
# player would drive it.
#   x_session.sh GAME CHECK
# CHECK: x-killed | destroyed | close | sigterm | sigint | picture | esc-quit
# Run under xvfb-run (the CTest entries do); exit 77 means skipped.
set -u
game=$1 check=$2
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/game" "$work/start"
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

case $check in
  x-killed)
    start
    sleep 0.5
    xdotool windowkill "$wid"
    await_end 1
    [ "$status" = running ] && fail "still running 1 s after its X connection was killed"
    [ "$status" = 1 ] || fail "status $status, not 1"
    lines=$(wc -l <"$work/stderr")
    [ "$lines" = 1 ] || fail "$lines lines on stderr, not one"
    echo "ended with status 1 after $took ms: $(cat "$work/stderr")"
    ;;
  close)
    start
    sleep 0.5
    "$KIEMURA_SEND_CLOSE" "$wid" || fail "cannot send the close request"
    expect_quit "closing the window"
    ;;
  sigterm | sigint)
    start
    sleep 0.5
    kill -"${check#sig}" "$pid"
    expect_quit "$check"
    ;;
  destroyed)
    start
    sleep 0.5
    xdotool windowclose "$wid"   # the window destroyed from outside
    await_end 1
    [ "$status" = running ] && fail "still running 1 s after its window was destroyed"
    [ "$status" = 1 ] || fail "status $status, not 1"
    lines=$(wc -l <"$work/stderr")
    [ "$lines" = 1 ] || fail "$lines lines on stderr, not one"
    echo "ended with status 1 after $took ms: $(cat "$work/stderr")"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
exit 0

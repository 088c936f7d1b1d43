#!/usr/bin/env bash
# A real mouse click under Xvfb: the game opens level 1 on its menu, xdotool clicks START, the trace must
# show the game starting. Usage: desktop_click_test.sh PATH/TO/railshot. Exits 77 (skip) without the tools.
set -uo pipefail

game=${1:?usage: desktop_click_test.sh PATH/TO/railshot}

if [ "${2:-}" != "--inside" ]; then
  for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "desktop_click_test: $tool is missing; skipping"
      exit 77
    fi
  done
  # A 540x960 window needs a screen taller than 960 lines, or X shifts it and clicks land off.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$game" --inside
fi

# From here on we run inside Xvfb, with DISPLAY set.
work=$(mktemp -d "${TMPDIR:-/tmp}/railshot-click.XXXXXX")
trace="$work/trace.jsonl"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "desktop_click_test: FAIL: $*"
  echo "--- game output"
  cat "$work/out.txt" "$work/err.txt" 2>/dev/null | tail -n 20
  echo "--- last trace lines"
  tail -n 5 "$trace" 2>/dev/null
  exit 1
}

# The X server's window, never an offscreen one left over in the environment; sound stays silent.
unset SDL_VIDEODRIVER
export ALSOFT_DRIVERS=null
: >"$trace"
# Fresh preferences: a first run, so level 1 opens on its menu. The frame watch lets us follow the run.
"$game" play 1 --trace "$trace" --prefs "$work/prefs.json" --settings "$work/settings.json" \
  --analytics "$work/analytics.jsonl" --frames 1200 --watch frame >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

last_frame() {
  grep -o '"frame":[0-9]*' "$trace" 2>/dev/null | tail -n 1 | cut -d: -f2
}

# Wait until the menu's opening animation is over (frame 40 at 60 frames a second is about 0.7 s).
deadline=$((SECONDS + 30))
while :; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended before frame 40"
  frame=$(last_frame)
  [ -n "$frame" ] && [ "$frame" -ge 40 ] && break
  [ "$SECONDS" -ge "$deadline" ] && fail "no frame 40 in the trace after 30 s (last: ${frame:-none})"
  sleep 0.1
done

# The window by its title, once it is mapped (only visible windows are listed).
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^railshot$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no visible window named railshot"

# START sits at (270, 240) from the bottom of the 540x960 window: 720 from its top. A click that lands
# while the menu is still settling is tried again a few seconds later.
started=""
for attempt in 1 2 3; do
  xdotool mousemove --window "$window" 270 720 click 1 || fail "xdotool could not click"
  deadline=$((SECONDS + 7))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if grep -q '"ev":"game.start"' "$trace"; then
      started=$attempt
      break 2
    fi
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
[ -n "$started" ] || fail "no game.start in the trace within 20 s of clicking START"

echo "desktop_click_test: the click on START started the game (attempt $started, frame $(last_frame))"
exit 0

#!/bin/sh
# "vidmoor FILE" puts FILE in the list; a second start with another file hands it to the
# running copy, whose list gets it, and ends with code 0.
# Usage: open_with_offscreen.sh DRIVER PROGRAM_DIR WORK_DIR
set -u
driver=$1
build=$2
work=$3

fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && sed 's/^/  first: /' "$work/log"
  [ -f "$work/report" ] && sed 's/^/  list: /' "$work/report"
  [ -n "${first:-}" ] && kill "$first" 2>/dev/null
  exit 1
}

# Waits up to two minutes for a line in the list report.
wait_for_entry() {
  tries=0
  until [ -f "$work/report" ] && grep -qxF "$1" "$work/report"; do
    kill -0 "$first" 2>/dev/null || fail "the first copy ended"
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && fail "$1 not in the list within two minutes"
    sleep 0.1
  done
}

. "$(dirname "$0")/../driver_program_dir.sh"
for name in "first clip" second; do
  ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4 "$work/clips/$name.avi" ||
    fail "cannot make the sample clips"
done

export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/runtime"
export VM_LIST_REPORT="$work/report"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Relative names, as a file manager or shell may give them.
(cd "$work/clips" && exec "$prog/vidmoor-driver" "first clip.avi") >"$work/log" 2>&1 &
first=$!
wait_for_entry "$work/clips/first clip.avi"

(cd "$work/clips" && exec "$prog/vidmoor-driver" second.avi) >"$work/log2" 2>&1 &
second=$!
tries=0
while kill -0 "$second" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -gt 600 ] && { kill "$second"; fail "the second start did not end within a minute"; }
  sleep 0.1
done
wait "$second"
code=$?
[ "$code" -eq 0 ] || fail "the second start ended with code $code"
wait_for_entry "$work/clips/second.avi"
[ "$(wc -l <"$work/report")" -eq 2 ] || fail "the list should hold exactly the two files"

kill -TERM "$first"
wait "$first"
echo "the running copy's list got the second start's file"

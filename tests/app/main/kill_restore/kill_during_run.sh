#!/bin/sh
# The windowed program killed with SIGKILL in the middle of a run comes back with its list:
# the finished entry "Done", the one that was converting "Ready", and nothing left of the
# unfinished output.
# Usage: kill_during_run.sh DRIVER PROGRAM_DIR WORK_DIR
set -u
driver=$1
build=$2
work=$3

fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log"
  [ -f "$work/report" ] && sed 's/^/  list: /' "$work/report"
  [ -f "$prog/List.dat" ] && grep -E '^(FilePath|State)=' "$prog/List.dat" | sed 's/^/  file: /'
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# Waits up to two minutes until the command succeeds.
wait_for() {
  tries=0
  until eval "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && fail "not within two minutes: $1"
    sleep 0.1
  done
}

. "$(dirname "$0")/../driver_program_dir.sh"
short="$work/clips/short.avi"
long="$work/clips/long.avi"
ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4 "$short" &&
  ffmpeg -v error -y -f lavfi -i testsrc=duration=600:size=320x240:rate=25 -c:v mpeg4 -q:v 20 "$long" ||
  fail "cannot make the sample clips"

export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/runtime"
export VM_LIST_REPORT="$work/report"
mkdir -m 700 "$XDG_RUNTIME_DIR"

VM_CONVERT=1 "$prog/vidmoor-driver" "$short" "$long" >"$work/log" 2>&1 &
pid=$!
# The state is on disk once the file says so; then the program dies without a word.
wait_for "grep -qxF 'State=Converting' '$prog/List.dat' 2>/dev/null && grep -qxF 'State=Done' '$prog/List.dat'"
# The long clip is being written under its temporary name only.
ls -A "$prog/Output" | grep -q '^\.long_(new)\..*\.part$' || fail "no temporary file while converting"
ls -A "$prog/Output" | grep -q '^long_' && fail "an unfinished file under its final name"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=

rm -f "$work/report"
"$prog/vidmoor-driver" >"$work/log" 2>&1 &
pid=$!
wait_for "[ -f '$work/report' ] && [ \$(wc -l <'$work/report') -eq 2 ]"
printf '%s\tDone\n%s\tReady\n' "$short" "$long" >"$work/expected"
cmp -s "$work/report" "$work/expected" || fail "the list came back wrong"
# The killed run's temporary file is gone; the finished output is all there is.
left=$(ls -A "$prog/Output")
case "$left" in
  short_\(new\).*) [ "$(printf '%s\n' "$left" | wc -l)" -eq 1 ] || fail "left in the output folder: $left" ;;
  *) fail "left in the output folder: $left" ;;
esac
kill -TERM "$pid"
wait "$pid"
echo "the list came back after SIGKILL with the right states"

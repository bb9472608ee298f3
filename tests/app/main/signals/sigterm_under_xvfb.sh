#!/bin/sh
# The windowed program on a virtual X server: after a conversion that played the completion
# sound, SIGTERM ends it within a few seconds with exit code 0, its output and settings kept.
# Usage: sigterm_under_xvfb.sh DRIVER PROGRAM_DIR WORK_DIR
set -u
driver=$1
build=$2
work=$3

fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && sed 's/^/  program: /' "$work/log"
  exit 1
}

rm -rf "$work"
prog="$work/program"
mkdir -p "$prog" || fail "cannot make $prog"
# A program folder of its own, so outputs and settings stay out of the build's.
cp "$driver" "$prog/vidmoor-driver" || fail "cannot copy the driver"
ln -s "$build/LibAV" "$prog/LibAV"
ln -s "$build/data" "$prog/data"
cp "$build/format.dat" "$build/Complete.wav" "$prog/" || fail "the build's format.dat or Complete.wav is missing"
ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 \
  -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest "$work/clip.avi" ||
  fail "cannot make the sample clip"

export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" "$prog/vidmoor-driver" "$work/clip.avi" "$work/played" >"$work/log" 2>&1 &
runner=$!

# The conversion and its sound take a few seconds on a loaded machine.
tries=0
while [ ! -s "$work/played" ]; do
  kill -0 "$runner" 2>/dev/null || fail "the program ended before the completion sound"
  tries=$((tries + 1))
  [ "$tries" -gt 1200 ] && { kill "$runner"; fail "no completion sound within two minutes"; }
  sleep 0.1
done
pid=$(head -n 1 "$work/played")

kill -TERM "$pid" || fail "no process $pid"
tries=0
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    kill -KILL "$pid"
    fail "still running ten seconds after SIGTERM"
  fi
  sleep 0.1
done
wait "$runner"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM"
ls "$prog/Output/"* >/dev/null 2>&1 || fail "the converted file is gone"
grep -q '^\[Setup\]' "$prog/Setup.ini" || fail "Setup.ini lost its settings"
echo "ended on SIGTERM after $tries tenths of a second"

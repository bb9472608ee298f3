#!/bin/sh
# Plays the same 30 s 1280x720 25 fps H.264/AAC file with our preview player (a window on a
# virtual X server, sound on SDL's dummy driver, which plays in real time into nothing) and
# with Debian's ffplay under the same conditions, and compares CPU time and A/V sync.
# Usage: bench/player.sh BUILD
# Last line: cpu_x=R mean_av_ms=M max_av_ms=X dropped=N
set -eu
BUILD=${1:-build}
DRIVER="$BUILD/vidmoor-player-bench"
[ -x "$DRIVER" ] || { echo "no $DRIVER; build the vidmoor-player-bench target first" >&2; exit 1; }
command -v ffplay >/dev/null || { echo "ffplay is missing (Debian package ffmpeg)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/source.mp4"
echo "making a 30 s 1280x720 source..." >&2
ffmpeg -nostdin -v error -f lavfi -i testsrc2=duration=30:size=1280x720:rate=25 \
  -f lavfi -i sine=frequency=440:duration=30:sample_rate=48000 -ac 2 \
  -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 160k "$SRC"

export SDL_AUDIODRIVER=dummy
cpu_of() {  # CPU seconds (user + system) of a command
  /usr/bin/time -f "%U %S" -o "$WORK/time" "$@" >"$WORK/out" 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  awk '{printf "%.2f\n", $1 + $2}' "$WORK/time"
}

echo "playing with vidmoor..." >&2
ours_cpu=$(cpu_of xvfb-run -a -s "-screen 0 1600x900x24" "$DRIVER" "$BUILD/LibAV" "$SRC" 1280 720)
line=$(tail -n 1 "$WORK/out")
cat "$WORK/err" >&2
echo "ours: $line (process CPU incl. the virtual X server: $ours_cpu s)" >&2
ours=$(echo "$line" | sed 's/.*cpu_s=\([0-9.]*\).*/\1/')

echo "playing with ffplay..." >&2
# ffplay's own process only, as for ours: run it inside xvfb-run and time just ffplay.
cat >"$WORK/ffplay.sh" <<'SH'
#!/bin/sh
/usr/bin/time -f "%U %S" -o "$1" ffplay -v error -autoexit -x 1280 -y 720 "$2" >/dev/null 2>&1
SH
chmod +x "$WORK/ffplay.sh"
xvfb-run -a -s "-screen 0 1600x900x24" "$WORK/ffplay.sh" "$WORK/ffplay_time" "$SRC"
theirs=$(awk '{printf "%.2f\n", $1 + $2}' "$WORK/ffplay_time")
echo "ffplay: cpu_s=$theirs" >&2

mean=$(echo "$line" | sed 's/.*mean_av_ms=\([0-9.]*\).*/\1/')
max=$(echo "$line" | sed 's/.*max_av_ms=\([0-9.]*\).*/\1/')
dropped=$(echo "$line" | sed 's/.*dropped=\([0-9]*\).*/\1/')
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "0" }')
echo "cpu_x=$ratio mean_av_ms=$mean max_av_ms=$max dropped=$dropped"

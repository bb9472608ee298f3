#!/bin/sh
# Makes a 60 s 1280x720 H.264/AAC file with a key frame every 8 s and seeks the preview player
# (without a window) to 20 targets spread over it, paused and playing.
# Usage: bench/seek.sh BUILD
# Last line: max_seek_err_ms=E mean_seek_ms=T max_seek_ms=M
set -eu
BUILD=${1:-build}
DRIVER="$BUILD/vidmoor-seek-bench"
[ -x "$DRIVER" ] || { echo "no $DRIVER; build the vidmoor-seek-bench target first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/source.mp4"
echo "making a 60 s 1280x720 source, a key frame every 8 s..." >&2
ffmpeg -nostdin -v error -f lavfi -i testsrc2=duration=60:size=1280x720:rate=25 \
  -f lavfi -i sine=frequency=440:duration=60:sample_rate=48000 -ac 2 \
  -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -g 200 -keyint_min 200 -sc_threshold 0 \
  -c:a aac -b:a 160k "$SRC"
SDL_AUDIODRIVER=dummy "$DRIVER" "$BUILD/LibAV" "$SRC" 20 2>"$WORK/err" >"$WORK/out" || { cat "$WORK/err" >&2; exit 1; }
cat "$WORK/err" >&2
tail -n 1 "$WORK/out"

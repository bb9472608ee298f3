#!/bin/sh
# The video effects' speed: milliseconds per 1280x720 frame for each effect at its strongest
# and for all of them (BUILD/vidmoor-effects-bench), then a 20 s 720p conversion with every
# effect on against the same conversion without effects (BUILD/vidmoor-cli), wall time.
# The last line is "all_effects_ms=M slowdown_x=R".
# Usage: bench/effects.sh BUILD [frames]
set -eu
BUILD=${1:-build}
FRAMES=${2:-30}
BENCH="$BUILD/vidmoor-effects-bench"
CLI="$BUILD/vidmoor-cli"
for tool in "$BENCH" "$CLI"; do
  [ -x "$tool" ] || { echo "no $tool; build vidmoor-effects-bench and vidmoor-cli first" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "per 1280x720 frame, each effect at its strongest (CPU time of one thread, wall time):" >&2
"$BENCH" "$FRAMES" | tee "$WORK/frames" >&2
ALL_MS=$(awk '$1 == "all" {print $2}' "$WORK/frames")  # CPU time

echo "making a 20 s 1280x720 source..." >&2
SRC="$WORK/source.mp4"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=duration=20:size=1280x720:rate=25 \
  -f lavfi -i sine=frequency=440:duration=20:sample_rate=48000 -ac 2 \
  -c:v libx264 -preset veryfast -crf 20 -c:a aac -b:a 160k "$SRC"

# Every effect on. At their strongest most of them flatten the picture (brightness 255 turns it
# white), which the encoder then compresses faster than the source; the conversion therefore
# uses strengths that keep a picture to encode, and the strongest set is timed as well.
EFFECTS="--brightness 30 --contrast 30 --saturation 60 --mosaic 2 --blur 3 --sharpen 2 --emboss 2
  --noise 16 --old-film 10 --red 10 --green -10 --blue 10"
STRONGEST="--brightness 255 --contrast 255 --saturation 255 --mosaic 30 --blur 10 --sharpen 10 --emboss 10
  --noise 255 --old-film 30 --red 255 --green 255 --blue 255"
seconds() {  # wall seconds of one conversion into its own folder
  out="$WORK/out$1"
  shift
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  "$CLI" convert -q -p 0 --size 1280x720 -o "$out" "$@" "$SRC" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN{printf "%.2f", e - s}'
}
PLAIN=$(seconds 1)
# shellcheck disable=SC2086
WITH=$(seconds 2 $EFFECTS)
# shellcheck disable=SC2086
STRONG=$(seconds 3 $STRONGEST)
echo "20 s 720p conversion: ${PLAIN} s without effects, ${WITH} s with every effect on," >&2
echo "  ${STRONG} s with every effect at its strongest (a flat picture, quick to encode)" >&2
awk -v m="$ALL_MS" -v w="$WITH" -v p="$PLAIN" 'BEGIN{printf "all_effects_ms=%.2f slowdown_x=%.2f\n", m, w / p}'

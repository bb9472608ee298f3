#!/bin/sh
# Wall time of converting several 720p files to the H.264 MP4 profile: vidmoor-cli with
# "-j 2" (two files at once), with "-j 1", and the ffmpeg tool once per file, one after
# another, with the profile's settings.
# Usage: bench/parallel.sh [build folder] [files] [seconds per file]
set -eu
BUILD=${1:-build}
FILES=${2:-10}
SECONDS_EACH=${3:-20}
CLI="$BUILD/vidmoor-cli"
[ -x "$CLI" ] || { echo "no $CLI; build the vidmoor-cli target first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROFILE="MP4 - H.264/AAC (1280x720)"

echo "making $FILES sources of $SECONDS_EACH s at 1280x720..." >&2
mkdir "$WORK/src"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=duration=$SECONDS_EACH:size=1280x720:rate=25" \
  -f lavfi -i "sine=frequency=440:duration=$SECONDS_EACH:sample_rate=48000" -ac 2 \
  -c:v libx264 -preset veryfast -crf 20 -c:a aac -b:a 160k "$WORK/src/clip1.mp4"
i=2
while [ $i -le "$FILES" ]; do
  cp "$WORK/src/clip1.mp4" "$WORK/src/clip$i.mp4"
  i=$((i + 1))
done
set --
i=1
while [ $i -le "$FILES" ]; do
  set -- "$@" "$WORK/src/clip$i.mp4"
  i=$((i + 1))
done

now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN{printf "%.2f", e - s}'; }
# Every output must be there and whole; a benchmark of broken files measures nothing.
check() {
  count=$(find "$1" -type f | wc -l)
  [ "$count" -eq "$FILES" ] || { echo "$1: $count outputs instead of $FILES" >&2; exit 1; }
  for f in "$1"/*; do
    d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$f")
    awk -v d="$d" -v s="$SECONDS_EACH" 'BEGIN{exit !(d > s * 0.98 && d < s * 1.02 + 0.1)}' ||
      { echo "$f lasts $d s" >&2; exit 1; }
  done
}

run_cli() {  # jobs files... -> wall seconds
  jobs=$1
  shift
  out="$WORK/j$jobs"
  start=$(now)
  "$CLI" convert -q -j "$jobs" -p "$PROFILE" -o "$out" "$@" >/dev/null
  end=$(now)
  check "$out"
  elapsed "$start" "$end"
}

run_ffmpeg() {
  out="$WORK/ffmpeg"
  mkdir "$out"
  start=$(now)
  for f in "$@"; do
    # The profile: 1280x720, H.264 at 2500 kbit/s, AAC 128 kbit/s, 48 kHz stereo.
    ffmpeg -nostdin -y -v error -i "$f" -c:v libx264 -b:v 2500k -s 1280x720 -pix_fmt yuv420p \
      -c:a aac -b:a 128k -ar 48000 -ac 2 "$out/$(basename "$f" .mp4)_(new).mp4"
  done
  end=$(now)
  check "$out"
  elapsed "$start" "$end"
}

J2=$(run_cli 2 "$@")
J1=$(run_cli 1 "$@")
FF=$(run_ffmpeg "$@")
printf "%d files of %d s at 720p to H.264 MP4, wall seconds:\n" "$FILES" "$SECONDS_EACH"
printf "  vidmoor-cli -j 2   %8s\n" "$J2"
printf "  vidmoor-cli -j 1   %8s\n" "$J1"
printf "  ffmpeg one by one  %8s\n" "$FF"
awk -v a="$J2" -v b="$J1" -v c="$FF" 'BEGIN{printf "j2_s=%.2f j1_s=%.2f ffmpeg_s=%.2f j2_vs_j1_x=%.2f j2_vs_ffmpeg_x=%.2f\n", a, b, c, a / b, a / c}'

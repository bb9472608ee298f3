#!/bin/sh
# Times the same conversions with vidmoor-bench (our engine) and Debian's ffmpeg tool, given
# the same explicit settings, alternating, and prints median wall time and peak memory ratios.
# Usage: bench/run.sh [build folder] [rounds] [job name]
set -eu
BUILD=${1:-build}
ROUNDS=${2:-3}
ONLY=${3:-}
BENCH="$BUILD/vidmoor-bench"
[ -x "$BENCH" ] || { echo "no $BENCH; build the vidmoor-bench target first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/source.mp4"
echo "making a 20 s 1280x720 source..." >&2
ffmpeg -nostdin -v error -f lavfi -i testsrc2=duration=20:size=1280x720:rate=25 \
  -f lavfi -i sine=frequency=440:duration=20:sample_rate=48000 -ac 2 \
  -c:v libx264 -preset veryfast -crf 20 -c:a aac -b:a 160k "$SRC"

# Our engine scales with bicubic and, as the pictures go from HD to SD size, converts the
# matrix from BT.709 to BT.601 (limited range); the ffmpeg tool is given the same scale filter.
SD=":in_color_matrix=bt709:in_range=limited:out_color_matrix=bt601:out_range=limited"
# name | our options | ffmpeg options (same settings) | output extension
JOBS="mpeg4_avi_mp3|-vcodec mpeg4 -acodec libmp3lame -s 640x480 -vb 1000000 -ab 128000 -ar 44100|-c:v mpeg4 -c:a libmp3lame -vf scale=640:480:flags=bicubic$SD -b:v 1000000 -b:a 128000 -ar 44100|avi
h264_mp4_aac|-vcodec libx264 -acodec aac -s 640x360 -vb 800000 -ab 128000|-c:v libx264 -c:a aac -vf scale=640:360:flags=bicubic$SD -b:v 800000 -b:a 128000|mp4
h263_3gp|-vcodec h263 -acodec aac -s 176x144 -vb 200000 -ab 32000 -ar 22050 -ac 1|-c:v h263 -c:a aac -vf scale=176:144:flags=bicubic$SD -b:v 200000 -b:a 32000 -ar 22050 -ac 1|3gp
mp3_audio|-vn -acodec libmp3lame -ab 128000 -ar 44100|-vn -c:a libmp3lame -b:a 128000 -ar 44100|mp3"

measure() {  # prints "seconds kilobytes cpu-seconds"
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}' "$WORK/time"
}
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

# Wall time on a busy machine is noisy; CPU time (user + system) shows the work each did, and
# CPU ÷ wall the cores each kept busy (both programs run at the nice level this script has).
printf "%-14s %9s %9s %7s %9s %9s %7s %7s %11s\n" job ours_s ffmpeg_s time_x ours_MB ffmpeg_MB mem_x cpu_x cores_o/f
echo "$JOBS" | while IFS='|' read -r name ours theirs ext; do
  [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || continue
  : >"$WORK/o_t"; : >"$WORK/o_m"; : >"$WORK/f_t"; : >"$WORK/f_m"; : >"$WORK/o_c"; : >"$WORK/f_c"
  i=0
  while [ $i -lt "$ROUNDS" ]; do
    # shellcheck disable=SC2086
    set -- $(measure "$BENCH" -i "$SRC" $ours "$WORK/ours.$ext"); echo "$1" >>"$WORK/o_t"; echo "$2" >>"$WORK/o_m"; echo "$3" >>"$WORK/o_c"
    rm -f "$WORK/ours.$ext"
    # shellcheck disable=SC2086
    set -- $(measure ffmpeg -nostdin -y -v error -i "$SRC" $theirs "$WORK/theirs.$ext"); echo "$1" >>"$WORK/f_t"; echo "$2" >>"$WORK/f_m"; echo "$3" >>"$WORK/f_c"
    rm -f "$WORK/theirs.$ext"
    i=$((i + 1))
  done
  ot=$(median <"$WORK/o_t"); ft=$(median <"$WORK/f_t"); om=$(median <"$WORK/o_m"); fm=$(median <"$WORK/f_m")
  oc=$(median <"$WORK/o_c"); fc=$(median <"$WORK/f_c")
  awk -v n="$name" -v ot="$ot" -v ft="$ft" -v om="$om" -v fm="$fm" -v oc="$oc" -v fc="$fc" \
    'BEGIN{printf "%-14s %9.2f %9.2f %7.2f %9.1f %9.1f %7.2f %7.2f %5.2f/%5.2f\n", n, ot, ft, ot/ft, om/1024, fm/1024, om/fm, oc/fc, oc/ot, fc/ft}'
done

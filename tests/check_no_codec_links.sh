#!/bin/sh
# Fails when an executable in the program folder links FFmpeg or SDL directly.
dir=${1:?program folder}
status=0
found=0
for exe in "$dir"/vidmoor "$dir"/vidmoor-cli "$dir"/Uninstall; do
  [ -x "$exe" ] || continue
  found=1
  if ldd "$exe" | grep -E 'lib(avcodec|avformat|avutil|avfilter|avdevice|swscale|swresample|SDL2)'; then
    echo "$exe links a codec library directly" >&2
    status=1
  fi
done
[ "$found" = 1 ] || { echo "no program found in $dir" >&2; exit 1; }
exit $status

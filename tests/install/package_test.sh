#!/bin/sh
# The Debian package: built from this tree, unpacked into a scratch root and run from there with
# its program folder read-only; when run as root, also installed and removed with apt-get.
set -eu
build=${1:?build folder}
work=${2:?scratch folder}
chmod -R u+w "$work" 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(ls "$work"/out/vidmoor_*_amd64.deb)
dpkg-deb -c "$deb" >"$work/contents"
dpkg-deb -f "$deb" Depends >"$work/depends"
fail() { echo "$*" >&2; exit 1; }
for lib in libavcodec-extra59 libavformat59 libavfilter8 libswscale6 libswresample4 libsdl2-2.0-0 \
  libqt6widgets6 libsodium23; do
  grep -q "$lib" "$work/depends" || fail "Depends lacks $lib: $(cat "$work/depends")"
done
for path in ./usr/lib/vidmoor/vidmoor ./usr/lib/vidmoor/vidmoor-cli ./usr/lib/vidmoor/format.dat \
  ./usr/lib/vidmoor/LibAV/libavcodec.so.59 ./usr/bin/vidmoor ./usr/bin/vidmoor-cli \
  ./usr/share/applications/vidmoor.desktop ./usr/share/icons/hicolor/scalable/apps/vidmoor.svg; do
  grep -q " $path\( ->.*\)\?\$" "$work/contents" || fail "the package lacks $path"
done
if grep -E 'Uninstall|CMakeFiles|Setup\.ini|List\.dat' "$work/contents"; then
  fail "the package holds files of a build or a user"
fi

# From a scratch root, read-only, as an unprivileged system install is used.
dpkg-deb -x "$deb" "$work/root"
chmod -R a-w "$work/root/usr/lib/vidmoor"
ffmpeg -v error -f lavfi -i testsrc=duration=1:size=320x240:rate=15 -c:v mpeg4 "$work/clip.avi"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_VIDEOS_DIR="$work/videos"
"$work/root/usr/bin/vidmoor-cli" check >"$work/check.log" || fail "vidmoor-cli check failed: $(cat "$work/check.log")"
out=$("$work/root/usr/bin/vidmoor-cli" convert -q -p 0 "$work/clip.avi")
[ "$out" = "$work/videos/Vidmoor/clip_(new).mp4" ] || fail "unexpected output: $out"
[ -s "$out" ] || fail "no output file"
[ -z "$(find "$work/root/usr/lib/vidmoor" -newer "$work/clip.avi")" ] || fail "the program folder changed"

# Installed and removed for real, where this may change the system.
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null && ! dpkg -s vidmoor >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/apt.log")"
  /usr/bin/vidmoor-cli check >/dev/null || fail "the installed vidmoor-cli does not start"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vidmoor >>"$work/apt.log" 2>&1 ||
    fail "apt-get remove failed: $(cat "$work/apt.log")"
  for path in /usr/lib/vidmoor /usr/bin/vidmoor /usr/bin/vidmoor-cli /usr/share/applications/vidmoor.desktop \
    /usr/share/icons/hicolor/scalable/apps/vidmoor.svg; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after apt-get remove"
  done
fi
chmod -R u+w "$work"
echo "package ok: $deb"

# Sourced by the windowed-program scripts: a fresh program folder in $work/program holding the
# list driver and links to the build's libraries and data; clips go to $work/clips.
rm -rf "$work"
prog="$work/program"
mkdir -p "$prog" "$work/clips" || fail "cannot make $prog"
cp "$driver" "$prog/vidmoor-driver" || fail "cannot copy the driver"
ln -s "$build/LibAV" "$prog/LibAV"
ln -s "$build/data" "$prog/data"
cp "$build/format.dat" "$prog/" || fail "the build's format.dat is missing"

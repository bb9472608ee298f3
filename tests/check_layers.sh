#!/bin/sh
# Fails when a source file includes from a folder above its own (calls only go down), when the
# two programs reach into each other, or when a layer below the windows includes Qt.
src=${1:?source folder}
status=0

# What each top folder may include, itself included.
allowed() {
  case $1 in
    common) echo "common" ;;
    engine) echo "common engine" ;;
    media) echo "common engine media" ;;
    core) echo "common engine media core" ;;
    platform) echo "common engine platform" ;;
    service) echo "common engine media core platform service" ;;
    editors) echo "common engine media core platform service editors" ;;
    app) echo "common engine media core platform service editors app" ;;
    cli) echo "common engine media core cli" ;;
    uninstall) echo "common platform uninstall" ;;
    install) echo "common platform uninstall install" ;;
    *) echo "" ;;
  esac
}

for dir in "$src"/*/; do
  top=$(basename "$dir")
  ok=$(allowed "$top")
  if [ -z "$ok" ]; then
    echo "$top: a folder without a place among the layers" >&2
    status=1
    continue
  fi
  for file in $(find "$dir" -name '*.h' -o -name '*.cpp'); do
    for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"/]*\)\/.*".*/\1/p' "$file" | sort -u); do
      case " $ok " in
        *" $target "*) ;;
        *) echo "${file#"$src"/} includes from $target/, above or beside its own layer" >&2; status=1 ;;
      esac
    done
    case $top in
      common | engine | media | core)
        if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
          echo "${file#"$src"/} includes Qt below the windows" >&2
          status=1
        fi
        ;;
    esac
  done
done
exit $status

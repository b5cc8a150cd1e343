#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a folder that does not stand below its own:
# every include arrow points down, none back up or sideways, so no two folders include each other.
# Usage: tests/include_floors.sh [SRC_DIR]   (src/ beside this script's folder by default)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

# The floors. Each folder names the folders it stands on; it may include its own headers and
# those of every folder below it, however far down. A folder that is not listed may include
# nothing outside itself. The batching layer stands on render so that it can compile the scene's
# loop of cells (render/scene_cells.h) with its own entry points called directly.
floors='
platform:
platform/gl_batch: platform render
platform/posix: platform
platform/sdl: platform platform/gl_batch platform/posix
platform/web: platform platform/gl_batch
platform/win32: platform
core: platform
world: core
text: core
render: world text
assets: render
app: assets
'

declare -A below
while IFS=: read -r folder under; do
  [ -n "$folder" ] && below[$folder]=$under
done <<<"$floors"

# Every folder that `folder` stands on, directly or through others.
reachable() {
  local folder
  for folder in ${below[$1]:-}; do
    echo "$folder"
    reachable "$folder"
  done
}

faults=0
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  own=$(dirname "$relative")
  allowed=" $own $(reachable "$own" | tr '\n' ' ') "
  while IFS= read -r header; do
    target=$(dirname "$header")
    [ "$target" = . ] && continue  # a file of the same folder, named without it
    if [[ "$allowed" != *" $target "* ]]; then
      echo "src/$relative includes $header: $target does not stand below $own" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the floors" >&2
  exit 1
fi

#!/usr/bin/env bash
# The release archives as a user gets them: scripts/package makes all three; each desktop one
# unpacks into an empty folder with the program, its six pictures, an empty map folder and a
# README.txt listing the keys; started there, the program shows the same start picture as the
# build's own program and Escape ends it with 27. The Linux program does not need the system's
# SDL2. The browser one holds the page, which served from its folder shows that picture too.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify ldd objdump cmake
web_tests_init
root=$(cd "$(dirname "$0")/../.." && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || e2e_fail "$build/CMakeCache.txt names no project version"

echo "package: scripts/package into a folder of the test's own"
"$root/scripts/package" "$work/dist" >"$work/package.log" 2>&1 || {
    tail -n 20 "$work/package.log" >&2
    e2e_fail "scripts/package failed"
}
expected_archives="zul-$version-linux-x86_64.tar.gz zul-$version-web.zip zul-$version-windows-x64.zip"
[ "$(ls "$work/dist" | tr '\n' ' ')" = "$expected_archives " ] ||
    e2e_fail "dist holds \"$(ls "$work/dist" | tr '\n' ' ')\", expected \"$expected_archives\""
e2e_step "scripts/package made $expected_archives"

# unpack ARCHIVE NAME: unpacks into an empty folder and prints the folder the archive made there.
unpack() {
    local into="$work/unpacked-$2"
    mkdir "$into"
    (cd "$into" && cmake -E tar xf "$1") || e2e_fail "could not unpack $(basename "$1")"
    [ "$(ls "$into")" = "$2" ] || e2e_fail "$(basename "$1") unpacks to \"$(ls "$into" | tr '\n' ' ')\", expected \"$2\""
    echo "$into/$2"
}

# expect_contents FOLDER PROGRAM: exactly the program, the six pictures, an empty map folder and
# README.txt, whose key lines are those of README.md's table.
expect_contents() {
    local folder=$1 program=$2 listing expected picture key
    listing=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
    expected=$(printf '%s\n' "./$program" ./README.txt ./map ./bmp_cube \
        ./bmp_cube/{structure_castle,brickold2,PAVENT,4_VIDEOGAME,brickold3,green}.bmp | sort | tr '\n' ' ')
    [ "$listing" = "$expected" ] || e2e_fail "the archive holds \"$listing\", expected \"$expected\""
    for picture in "$folder"/bmp_cube/*.bmp; do
        cmp -s "$picture" "$reference_run/bmp_cube/$(basename "$picture")" ||
            e2e_fail "$(basename "$picture") differs from the build's own"
    done
    grep -q "^ZUL $version " "$folder/README.txt" || e2e_fail "README.txt does not start with \"ZUL $version\""
    while IFS= read -r key; do
        grep -qF "  $key " "$folder/README.txt" || e2e_fail "README.txt does not list the key \"$key\""
    done < <(sed -n '/^## Keys and mouse/,/^## /s/^| \([^|]*[^ ]\) *| .*/\1/p' "$root/README.md" |
        sed '1,2d; s/`//g; s/…/.../g')
}

# check_package ARCHIVE NAME PROGRAM REFERENCE_RUN COMMAND...: the archive's contents, then its
# program against the start picture of the build's own program in REFERENCE_RUN.
check_package() {
    local archive=$work/dist/$1 name=$2 program=$3 folder
    reference_run=$4
    shift 4
    folder=$(unpack "$archive" "$name")
    expect_contents "$folder" "$program"
    e2e_step "$(basename "$archive") unpacks to $name/ with $program, bmp_cube/ (the six pictures), an empty map/ and README.txt"

    take_start_picture "$work/reference.ppm" "$reference_run" "$@"
    expect_start_picture "$folder" "$work/reference.ppm" "$@"
    e2e_step "$program started in $name/ shows the build's own start picture; Escape ended it with 27"
}

echo "package: the Linux archive on $DISPLAY"
check_package "zul-$version-linux-x86_64.tar.gz" "zul-$version-linux-x86_64" zul "$build/run" ./zul
linux_program="$work/unpacked-zul-$version-linux-x86_64/zul-$version-linux-x86_64/zul"
libraries=$(ldd "$linux_program") || e2e_fail "ldd cannot read $linux_program"
! grep -qi 'libSDL2' <<<"$libraries" || e2e_fail "the packaged zul needs the system's SDL2: $(grep -i libSDL2 <<<"$libraries")"
! grep -q 'not found' <<<"$libraries" || e2e_fail "the packaged zul needs missing libraries: $(grep 'not found' <<<"$libraries")"
e2e_step "ldd shows no libSDL2 in the packaged zul"
newest=$(objdump -T "$linux_program" | grep -oE 'GLIBC_[0-9]+\.[0-9]+' | sort -Vu | tail -n 1)
[ "$(printf '%s\n' "$newest" GLIBC_2.34 | sort -V | tail -n 1)" = GLIBC_2.34 ] ||
    e2e_fail "the packaged zul needs $newest: $(objdump -T "$linux_program" | grep -E 'GLIBC_2\.(3[5-9]|[4-9][0-9])' | head -n 3)"
! objdump -p "$linux_program" | grep -E 'NEEDED +libOpenGL\.so' ||
    e2e_fail "the packaged zul needs libOpenGL.so.0, which not every system with libGL.so.1 has"
e2e_step "objdump -T shows no symbol newer than GLIBC_2.34 ($newest), and no libOpenGL.so.0 is needed"

# The browser archive: exactly the page (also as index.html), its code, its pictures, its manifest,
# icons and service worker, and README.txt; served from the folder it unpacks to, the page shows
# the Linux program's start picture in headless Chromium.
echo "package: the browser archive in headless Chromium"
folder=$(unpack "$work/dist/zul-$version-web.zip" "zul-$version-web")
listing=$(cd "$folder" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "./README.txt ./index.html ./zul-192.png ./zul-32.png ./zul-512.png ./zul-sw.js ./zul.data ./zul.html ./zul.js ./zul.wasm ./zul.webmanifest " ] ||
    e2e_fail "the browser archive holds \"$listing\", expected README.txt, zul.html, .js, .wasm, .data, index.html, the manifest, its icons and the service worker"
grep -q "^ZUL $version for web browsers" "$folder/README.txt" || e2e_fail "the browser archive's README.txt does not name it"
node "$root/tests/web/start_picture.mjs" "$folder" "$work/web_start.ppm" || e2e_fail "the packaged page showed no start picture"
matching=$(matching_pixels "$work/web_start.ppm" "$work/reference.ppm")
[ "$matching" = 691200 ] || e2e_fail "only $matching of the 691200 pixels of the packaged page equal the Linux program's start picture"
e2e_step "zul-$version-web.zip unpacks to the page and README.txt; served, it shows the Linux program's start picture"

echo "package: the Windows archive under Wine on $DISPLAY"
check_package "zul-$version-windows-x64.zip" "zul-$version-windows-x64" zul.exe "$build/win/run" wine zul.exe
echo "package: passed"

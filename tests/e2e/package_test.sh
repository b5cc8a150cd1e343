#!/usr/bin/env bash
# The release archives as a user gets them: scripts/package makes all three and the Debian
# package; each desktop archive unpacks into an empty folder with the program, its six pictures,
# an empty map folder and a README.txt listing the keys; started there, the program shows the same
# start picture as the build's own program and Escape ends it with 27. The Linux program needs
# the system's SDL2 and none of the libraries that SDL2 may load (Wayland's, libdecor, sound).
# The Debian package holds the program, its pictures, a valid menu entry and the icon, with a
# Depends line made by dpkg-shlibdeps, and lintian finds no error in it; unpacked, its program
# started from a home folder shows the textured start picture and saves map 0 into
# ~/.local/share/zul/map/, as does the archive started by a user who may not write its folder.
# The Windows program holds an icon and its version; started under Wine
# from another folder it works in its own. The browser one holds the page, which served from its
# folder shows that picture too.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify ldd objdump cmake dpkg-deb \
    desktop-file-validate lintian wrestool
web_tests_init
root=$(cd "$(dirname "$0")/../.." && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || e2e_fail "$build/CMakeCache.txt names no project version"

echo "package: scripts/package into a folder of the test's own"
"$root/scripts/package" "$work/dist" >"$work/package.log" 2>&1 || {
    tail -n 20 "$work/package.log" >&2
    e2e_fail "scripts/package failed"
}
expected_archives="zul-$version-linux-x86_64.tar.gz zul-$version-web.zip zul-$version-windows-x64.zip zul_${version}_amd64.deb"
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

# expect_contents FOLDER PROGRAM...: exactly the program (with its start script), the six
# pictures, an empty map folder and README.txt, whose key lines are those of README.md's table.
expect_contents() {
    local folder=$1 listing expected picture key
    shift
    listing=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
    expected=$(printf '%s\n' "${@/#/./}" ./README.txt ./map ./bmp_cube \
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

# check_package ARCHIVE NAME PROGRAMS REFERENCE_RUN COMMAND...: the archive's contents, then its
# program against the start picture of the build's own program in REFERENCE_RUN.
check_package() {
    local archive=$work/dist/$1 name=$2 program=$3 folder
    reference_run=$4
    shift 4
    folder=$(unpack "$archive" "$name")
    # shellcheck disable=SC2086  # PROGRAMS is a list
    expect_contents "$folder" $program
    e2e_step "$(basename "$archive") unpacks to $name/ with $program, bmp_cube/ (the six pictures), an empty map/ and README.txt"

    take_start_picture "$work/reference.ppm" "$reference_run" "$@"
    expect_start_picture "$folder" "$work/reference.ppm" "$@"
    e2e_step "$program started in $name/ shows the build's own start picture; Escape ended it with 27"
}

echo "package: the Linux archive on $DISPLAY"
check_package "zul-$version-linux-x86_64.tar.gz" "zul-$version-linux-x86_64" "zul zul.bin" "$build/run" ./zul
linux_program="$work/unpacked-zul-$version-linux-x86_64/zul-$version-linux-x86_64/zul.bin"
libraries=$(ldd "$linux_program") || e2e_fail "ldd cannot read $linux_program"
! grep -q 'not found' <<<"$libraries" || e2e_fail "the packaged zul needs missing libraries: $(grep 'not found' <<<"$libraries")"
needed=$(objdump -p "$linux_program" | awk '$1 == "NEEDED" { print $2 }' | sort | tr '\n' ' ')
grep -q 'libSDL2-2.0.so.0 ' <<<"$needed" || e2e_fail "the packaged zul does not use the system's SDL2: it needs $needed"
! grep -qE 'libdecor|libpulse|libasound|libwayland|libxkbcommon|libdrm|libgbm' <<<"$needed" ||
    e2e_fail "the packaged zul itself needs libraries that SDL2 loads only when used: $needed"
e2e_step "the packaged zul needs $needed(no Wayland, libdecor or sound library of its own)"
newest=$(objdump -T "$linux_program" | grep -oE 'GLIBC_[0-9]+\.[0-9]+' | sort -Vu | tail -n 1)
[ "$(printf '%s\n' "$newest" GLIBC_2.34 | sort -V | tail -n 1)" = GLIBC_2.34 ] ||
    e2e_fail "the packaged zul needs $newest: $(objdump -T "$linux_program" | grep -E 'GLIBC_2\.(3[5-9]|[4-9][0-9])' | head -n 3)"
! objdump -p "$linux_program" | grep -E 'NEEDED +libOpenGL\.so' ||
    e2e_fail "the packaged zul needs libOpenGL.so.0, which not every system with libGL.so.1 has"
e2e_step "objdump -T shows no symbol newer than GLIBC_2.34 ($newest), and no libOpenGL.so.0 is needed"

# The Debian package: its files, its fields, its menu entry and what lintian says of it.
echo "package: the Debian package"
deb="$work/dist/zul_${version}_amd64.deb"
listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')
expected=$(printf '%s\n' ./usr/games/zul ./usr/share/applications/zul.desktop ./usr/share/doc/zul/changelog.gz \
    ./usr/share/doc/zul/copyright ./usr/share/man/man6/zul.6.gz ./usr/share/games/zul/bmp_cube/{structure_castle,brickold2,PAVENT,4_VIDEOGAME,brickold3,green}.bmp \
    ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/zul.png | sort | tr '\n' ' ')
[ "$listing" = "$expected" ] || e2e_fail "the Debian package holds \"$listing\", expected \"$expected\""
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps names each library's package with the version that the symbols used need.
for package in 'libc6 (>= 2.' 'libsdl2-2.0-0 (>= 2.' libgl1; do
    grep -qF "$package" <<<"$depends" || e2e_fail "the package's Depends \"$depends\" names no $package"
done
! grep -qE 'libdecor|libpulse|libasound|libwayland' <<<"$depends" || e2e_fail "the package's Depends names SDL2's own needs: $depends"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || e2e_fail "the package's section is $(dpkg-deb -f "$deb" Section), not games"
e2e_step "dpkg-deb shows the program, its pictures, the menu entry, 7 icons and the manual page; Depends: $depends"
root_folder="$work/deb-root"
dpkg-deb -x "$deb" "$root_folder" || e2e_fail "dpkg-deb could not unpack $deb"
desktop-file-validate "$root_folder/usr/share/applications/zul.desktop" || e2e_fail "desktop-file-validate refuses zul.desktop"
grep -qx 'Categories=Game;.*' "$root_folder/usr/share/applications/zul.desktop" || e2e_fail "zul.desktop is not in the category Game"
for size in 16 24 32 48 64 128 256; do
    [ "$(identify -format '%wx%h %m' "$root_folder/usr/share/icons/hicolor/${size}x$size/apps/zul.png")" = "${size}x$size PNG" ] ||
        e2e_fail "the ${size}x$size icon is $(identify -format '%wx%h %m' "$root_folder/usr/share/icons/hicolor/${size}x$size/apps/zul.png")"
done
for picture in "$root_folder"/usr/share/games/zul/bmp_cube/*.bmp; do
    cmp -s "$picture" "$build/run/bmp_cube/$(basename "$picture")" || e2e_fail "the package's $(basename "$picture") differs from the build's own"
done
# lintian ends with 0 when it ran and found no error (warnings are listed, not failed).
code=0
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || code=$?
[ "$code" = 0 ] || { cat "$work/lintian.log" >&2; e2e_fail "lintian ended with $code on the package"; }
e2e_step "the menu entry is valid, the icons are 16 to 256 px, lintian finds no error ($(grep -c '^W: ' "$work/lintian.log") warnings)"

# The installed program, whose own folder holds no pictures, started from a home folder: the
# pictures come from its data folder, and map 0 goes to the user's data folder, made (for the
# user alone) on the save: ~/.local/share/zul/, or $XDG_DATA_HOME/zul/ when that is set (a
# relative one does not count). Cases: name, environment, the folder the save must make.
while read -r case environment made; do
    home="$work/home-$case"
    mkdir "$home"
    start_program "$home" env -u XDG_DATA_HOME HOME="$home" ${environment//@/$home} "$root_folder/usr/games/zul"
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    wait_for_start_view "the installed zul ($case)" "$root_folder/usr/share/games/zul"
    [ -z "$(ls -A "$home")" ] || e2e_fail "the installed zul ($case) wrote into the home folder before any save: $(ls -A "$home")"
    save_world_zero "$id" "$home/$made/zul/map/0.map" "the installed zul ($case)"
    [ "$(stat -c %a "$home/$made/zul" "$home/$made/zul/map" | tr '\n' ' ')" = "700 700 " ] ||
        e2e_fail "the folders made for the map are not the user's alone: $(stat -c '%n %a' "$home/$made/zul" "$home/$made/zul/map")"
    [ "$(find "$home" -type f | wc -l)" = 1 ] || e2e_fail "the installed zul ($case) wrote more than its map: $(find "$home" -type f)"
    end_with_escape "$id"
    e2e_step "the installed zul ($case) started in a home folder showed the textured start view; Ctrl+S wrote world 0 into $made/zul/map/0.map"
done <<'CASES'
home               HOME=@                      .local/share
xdg_data_home      XDG_DATA_HOME=@/data        data
relative_xdg       XDG_DATA_HOME=data          .local/share
CASES

# The unpacked archive as root leaves it, started from its folder by another user, who may not
# write there: the pictures come from the folder, and map 0 goes to that user's data folder.
other_home="$work/home-nobody"
mkdir "$other_home"
chown 65534:65534 "$other_home"
chmod 755 "$work"
archive_folder="$work/unpacked-zul-$version-linux-x86_64/zul-$version-linux-x86_64"
start_program "$archive_folder" setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_DATA_HOME HOME="$other_home" ./zul
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
wait_for_start_view "the archive started by another user" "$archive_folder"
save_world_zero "$id" "$other_home/.local/share/zul/map/0.map" "the archive started by another user"
[ -z "$(ls -A "$archive_folder/map")" ] || e2e_fail "the other user's save wrote into the archive's map/: $(ls -A "$archive_folder/map")"
end_with_escape "$id"
e2e_step "the archive, started in its folder by a user who may not write there, saved world 0 into that user's ~/.local/share/zul/map/0.map"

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
windows_folder="$work/unpacked-zul-$version-windows-x64/zul-$version-windows-x64"
resources=$(wrestool -l "$windows_folder/zul.exe") || e2e_fail "wrestool cannot read zul.exe's resources"
grep -q -- '--type=14 ' <<<"$resources" || e2e_fail "zul.exe holds no icon group: $resources"
[ "$(grep -c -- '--type=3 ' <<<"$resources")" = 7 ] || e2e_fail "zul.exe does not hold the icon's 7 sizes: $resources"
version_text=$(wrestool -x --raw --type=16 "$windows_folder/zul.exe" | tr -d '\0')
for field in "ProductNameZUL" "ProductVersion$version" "FileVersion$version" "FileDescriptionZUL"; do
    grep -qF "$field" <<<"$version_text" || e2e_fail "zul.exe's version resource has no $field"
done
e2e_step "zul.exe holds an icon group of 7 sizes and a version resource naming ZUL $version"
start_program "$work" wine "$windows_folder/zul.exe"
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
wait_for_start_view "zul.exe started from another folder" "$windows_folder"
save_world_zero "$id" "$windows_folder/map/0.map" "zul.exe started from another folder"
end_with_escape "$id"
e2e_step "zul.exe started from another folder showed the textured start view; Ctrl+S wrote world 0 into map/ beside it"
echo "package: passed"

#!/usr/bin/env bash
# The Linux archive, the Debian package and scripts/run on fresh systems, as a newcomer meets
# them. On a minimal Debian 12 made with debootstrap (--variant=minbase): the unpacked archive,
# started before its libraries are there, says in one line which are missing and ends with 1;
# the Debian package installed with apt brings what it needs by itself, and zul started from the
# home folder shows the textured start view, Ctrl+S writes world 0 into
# ~/.local/share/zul/map/0.map, Ctrl+L loads it back, and removing the package keeps the map.
# Then the system gets exactly the apt-get line of README.md's "Download and install"; the
# archive there starts on the test's Xvfb with the build's own start picture, and Escape ends it
# with 27. Then it gets the rows of scripts/dependencies that scripts/run needs, and
# scripts/run, in a clean copy of the sources there, builds the Linux program alone, starts it,
# and ends with 0 after Escape. Last, on a minimal Debian 11, whose glibc is too old, the archive
# says so in one line and ends with 1.
# Downloads some 400 packages from Debian's archive, so scripts/package --check runs it, not
# scripts/test. Usage: fresh_debian_check.sh LINUX_ARCHIVE DEBIAN_PACKAGE; needs root, and
# DISPLAY (Xvfb); ZUL_BUILD names the build folder whose program and tools it compares with.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools debootstrap chroot xdotool import convert compare
archive=$(realpath "$1")
package=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || e2e_fail "debootstrap and chroot need root"
debian="$work/debian"
mirror=http://deb.debian.org/debian

# The X server's socket is reached through Linux's abstract socket namespace, which a chroot
# shares, so only /proc is mounted into each system; it is unmounted before anything is removed.
unmount_proc() {
    local system
    for system in "$debian" "${old_debian:-}"; do
        if [ -n "$system" ] && mountpoint -q "$system/proc" 2>/dev/null; then umount "$system/proc" || umount -l "$system/proc"; fi
    done
}
# e2e_cleanup reads the test's exit status, so it is handed on past the unmount.
trap 'status=$?; set +e; unmount_proc; (exit "$status"); e2e_cleanup' EXIT

# in_system SYSTEM COMMAND: a shell command run as root inside a system, in a clean environment.
in_system() {
    chroot "$1" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/usr/games HOME=/root \
        DISPLAY="$DISPLAY" DEBIAN_FRONTEND=noninteractive /bin/sh -c "$2"
}
in_debian() { in_system "$debian" "$1"; }

packages_installed() { in_debian "dpkg-query -W -f='\${Status}\n' | grep -c 'install ok installed'"; }

# make_system SUITE FOLDER: a minimal Debian of that suite, with /proc mounted. A suite that has
# left Debian's mirrors is taken from archive.debian.org.
make_system() {
    local started=$SECONDS from
    for from in "$mirror" http://archive.debian.org/debian; do
        echo "fresh_debian: debootstrap --variant=minbase $1 from $from"
        debootstrap --variant=minbase "$1" "$2" "$from" >"$work/debootstrap-$1.log" 2>&1 && break
        rm -rf "$2"
    done
    [ -d "$2" ] || {
        tail -n 20 "$work/debootstrap-$1.log" >&2
        e2e_fail "debootstrap could not make the $1 system"
    }
    mount -t proc proc "$2/proc"
    e2e_step "a minimal Debian $1 made in $((SECONDS - started)) s"
}

# unpack_archive SYSTEM: the Linux archive unpacked under /opt/zul there; prints the folder's name.
unpack_archive() {
    mkdir -p "$1/opt/zul"
    (cd "$1/opt/zul" && tar xzf "$archive") || e2e_fail "could not unpack $archive"
    ls "$1/opt/zul"
}

# expect_one_line SYSTEM NAME PATTERN WHAT: the unpacked archive's ./zul, started there, ends
# with 1 after one line on standard error that matches PATTERN (grep -E), and opens no window.
expect_one_line() {
    local code=0 said
    said=$(in_system "$1" "cd /opt/zul/$2 && exec ./zul" 2>&1 >/dev/null) || code=$?
    [ "$code" = 1 ] || e2e_fail "$4: ./zul ended with $code, expected 1; it said: $said"
    [ "$(wc -l <<<"$said")" = 1 ] && grep -qE "$3" <<<"$said" ||
        e2e_fail "$4: ./zul said \"$said\", expected one line matching \"$3\""
    e2e_step "$4: ./zul ended with 1 and said: $said"
}

started=$SECONDS
make_system bookworm "$debian"
in_debian "apt-get update -q" >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; e2e_fail "apt-get update failed"; }
base=$(packages_installed)
e2e_step "Debian 12 has $base packages"

name=$(unpack_archive "$debian")
expect_one_line "$debian" "$name" '^zul: this system lacks .*libSDL2-2\.0\.so\.0.*; .*apt-get install' "before its libraries"

# The Debian package, installed with apt, which fetches what it needs.
cp "$package" "$debian/tmp/"
in_debian "apt-get install -y -q /tmp/$(basename "$package")" >"$work/apt.log" 2>&1 ||
    { tail -n 20 "$work/apt.log" >&2; e2e_fail "apt could not install $(basename "$package")"; }
e2e_step "apt installed $(basename "$package") with $(($(packages_installed) - base - 1)) packages it needs"
take_start_picture "$work/reference.ppm" "$build/run" ./zul
start_program "$work" chroot "$debian" /usr/bin/env -i DISPLAY="$DISPLAY" HOME=/root PATH=/usr/bin:/bin:/usr/games \
    /bin/sh -c "cd && exec zul"
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
wait_for_start_view "the installed zul" "$debian/usr/share/games/zul"
map="$debian/root/.local/share/zul/map/0.map"
save_world_zero "$id" "$map" "the installed zul"
e2e_step "zul started from the home folder showed the textured start view; Ctrl+S wrote world 0 into ~/.local/share/zul/map/0.map"
focus_window "$id"
# Key 2's world no longer shows the start view's ceiling, so the load can be told from it.
other_world_shown() {
    local ceiling
    ceiling=$(ceiling_pixels other_world "$debian/usr/share/games/zul")
    seen="$ceiling pixels of the start view's ceiling"
    [ "$ceiling" -lt 61440 ]
}
press_key 2
wait_until "$e2e_start_seconds" "key 2's world in the installed zul" other_world_shown
press_ctrl l
wait_until "$e2e_transfer_seconds" "the progress message of the installed zul's load" message_shown 3 0 0
wait_for_transfer_end "Ctrl+L" "$e2e_transfer_seconds"
wait_for_start_view "Ctrl+L after key 2" "$debian/usr/share/games/zul"
end_with_escape "$id"
e2e_step "key 2, then Ctrl+L brought world 0 back from ~/.local/share/zul/map/0.map"
# Removed, and then what it brought with it too, so that README.md's line below starts afresh.
in_debian "apt-get remove -y -q zul && apt-get autoremove -y -q" >"$work/apt.log" 2>&1 ||
    { tail -n 20 "$work/apt.log" >&2; e2e_fail "apt could not remove zul"; }
[ ! -e "$debian/usr/games/zul" ] || e2e_fail "apt remove zul left /usr/games/zul"
cmp -s "$map" "$work/world0.map" || e2e_fail "apt remove zul did not leave ~/.local/share/zul/map/0.map as it was"
e2e_step "apt remove zul and apt autoremove left $(packages_installed) packages (from $base before the package); the saved map stayed"

line=$(sed -n 's/^ *\(apt-get install --no-install-recommends .*\)$/\1/p' "$root/README.md")
[ "$(wc -l <<<"$line")" = 1 ] && [ -n "$line" ] || e2e_fail "README.md has no one \"apt-get install --no-install-recommends\" line"
before=$(packages_installed)
in_debian "$line -y -q" >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; e2e_fail "README.md's line failed: $line"; }
e2e_step "README.md's line installed $(($(packages_installed) - before)) packages more"
expect_start_picture "$work" "$work/reference.ppm" chroot "$debian" /usr/bin/env -i DISPLAY="$DISPLAY" \
    /bin/sh -c "cd /opt/zul/$name && exec ./zul"
e2e_step "the unpacked $name/zul showed the build's own start picture; Escape ended it with 27"

copy_sources "$debian/opt/src"
before=$(packages_installed)
in_debian "cd /opt/src && scripts/install-deps run" >"$work/install-deps.log" 2>&1 || {
    tail -n 20 "$work/install-deps.log" >&2
    e2e_fail "scripts/install-deps run failed"
}
e2e_step "scripts/install-deps run installed $(($(packages_installed) - before)) more packages"
start_program "$work" chroot "$debian" /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
    DISPLAY="$DISPLAY" /bin/sh -c "cd /opt/src && exec scripts/run"
id=$(wait_for_window ZUL 300 960 720)
wait_for_start_view "scripts/run" "$debian/opt/src/build/run"
focus_window "$id"
press_key Escape
expect_exit_code 0 "Escape"
[ -z "$(find "$debian/opt/src" -name zul.exe -o -name zul.wasm -o -name zul_tests)" ] && [ ! -e "$debian/opt/src/build/win" ] ||
    e2e_fail "scripts/run made more than the Linux program"
e2e_step "scripts/run built the Linux program alone there and started it; Escape ended it with 0"

# Debian 11 has glibc 2.31, older than the program needs.
old_debian="$work/debian11"
make_system bullseye "$old_debian"
name=$(unpack_archive "$old_debian")
expect_one_line "$old_debian" "$name" '^zul: this system has glibc 2\.31; ZUL needs glibc 2\.34 or newer' "on Debian 11"
echo "fresh_debian: passed in $((SECONDS - started)) s"

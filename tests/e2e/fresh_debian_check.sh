#!/usr/bin/env bash
# The Linux archive and scripts/run on a fresh Debian 12, as a newcomer meets them: a minimal
# system made with debootstrap (--variant=minbase) gets exactly the apt-get line of README.md's
# "Download and run"; the archive unpacked there starts on the test's Xvfb with the build's own
# start picture, and Escape ends it with 27. Then the same system gets the rows of
# scripts/dependencies that scripts/run needs, and scripts/run, in a clean copy of the sources
# there, builds the Linux program alone, starts it, and ends with 0 after Escape.
# Downloads some 200 packages from Debian's archive, so scripts/package --check runs it, not
# scripts/test. Usage: fresh_debian_check.sh LINUX_ARCHIVE; needs root, and DISPLAY (Xvfb);
# ZUL_BUILD names the build folder whose program and tools it compares with.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools debootstrap chroot xdotool import convert compare
archive=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || e2e_fail "debootstrap and chroot need root"
debian="$work/debian"
mirror=http://deb.debian.org/debian

# The X server's socket is reached through Linux's abstract socket namespace, which a chroot
# shares, so only /proc is mounted into the system; it is unmounted before anything is removed.
unmount_proc() {
    if mountpoint -q "$debian/proc" 2>/dev/null; then umount "$debian/proc" || umount -l "$debian/proc"; fi
}
# e2e_cleanup reads the test's exit status, so it is handed on past the unmount.
trap 'status=$?; set +e; unmount_proc; (exit "$status"); e2e_cleanup' EXIT

# in_debian COMMAND: a shell command run as root inside the system, in a clean environment.
in_debian() {
    chroot "$debian" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
        DISPLAY="$DISPLAY" DEBIAN_FRONTEND=noninteractive /bin/sh -c "$1"
}

packages_installed() { in_debian "dpkg-query -W -f='\${Status}\n' | grep -c 'install ok installed'"; }

started=$SECONDS
echo "fresh_debian: debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$debian" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    e2e_fail "debootstrap could not make the system"
}
mount -t proc proc "$debian/proc"
in_debian "apt-get update -q" >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; e2e_fail "apt-get update failed"; }
base=$(packages_installed)
e2e_step "a minimal Debian 12 with $base packages, made in $((SECONDS - started)) s"

line=$(sed -n 's/^ *sudo \(apt-get install .*\)$/\1/p' "$root/README.md")
[ "$(wc -l <<<"$line")" = 1 ] && [ -n "$line" ] || e2e_fail "README.md has no one \"sudo apt-get install\" line"
in_debian "$line -y -q" >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; e2e_fail "README.md's line failed: $line"; }
e2e_step "README.md's line installed $(($(packages_installed) - base)) packages"

mkdir "$debian/opt/zul"
(cd "$debian/opt/zul" && tar xzf "$archive") || e2e_fail "could not unpack $archive"
name=$(ls "$debian/opt/zul")
take_start_picture "$work/reference.ppm" "$build/run" ./zul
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
echo "fresh_debian: passed in $((SECONDS - started)) s"

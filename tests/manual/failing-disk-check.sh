#!/bin/bash
# Manual check (not part of CI): "Сохранить настройки" with Settings.ini on a
# disk whose writes stop reaching the medium. The program folder lies on an
# ext4 image on a loop device whose backing file is on a small tmpfs; once
# that tmpfs is full, a write into the page cache still succeeds but its
# flush to the disk fails, as on a failing disk or a lost network share.
# The program runs, its settings page shows, then the tmpfs is filled, BUP
# is ticked and the save pressed. Told: the program's windows (an "Ошибка"
# box is wanted), whether Settings.ini is as it was, what else lies beside
# it, and what the medium holds of it once the disk has been mounted anew; a
# picture of the screen is kept in the run folder.
#
#   usage: failing-disk-check.sh BUILD_DIR
#
# Needs root (mount, losetup), Debian's xvfb, xdotool, python3-xlib,
# e2fsprogs.
set -e
BUILD=${1:?usage: failing-disk-check.sh BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)

RUN=$(mktemp -d /tmp/failing-disk-check.XXXXXX)
BACKING="$RUN/носитель"
DISK="$RUN/диск"
APP="$DISK/папка программы"
BASE="$RUN/база данных"
mkdir -p "$BACKING" "$DISK" "$BASE"
mount -t tmpfs -o size=16m tmpfs "$BACKING"
LOOP=
cleanup() {
    stop
    umount "$DISK" 2>/dev/null || umount -l "$DISK" 2>/dev/null || true
    [ -n "$LOOP" ] && losetup -d "$LOOP" 2>/dev/null || true
    umount "$BACKING" 2>/dev/null || true
}
truncate -s 64M "$BACKING/img"
# Without a journal (ext2), so a failed write fails its own call and does not
# take the whole file system read-only; inode tables made now, not later in
# the background.
mkfs.${FS:-ext2} -q -F -E lazy_itable_init=0 "$BACKING/img"
LOOP=$(losetup -f --show "$BACKING/img")
mount -o noatime "$LOOP" "$DISK"
mkdir -p "$APP"
# Without its debugging data the program takes a small part of the medium.
strip -o "$APP/velmora" "$BUILD/velmora"
cp "$BUILD"/libvelmora_like.so "$APP/"
cp "$BUILD/Korvane.mdb" "$BASE/"
printf '[Main]\r\nBase_Path=%s/\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n' "$BASE" >"$APP/Settings.ini"
# The lock file of an earlier save: the save makes no new name but its side file.
: >"$APP/.Settings.ini-lock"
sync
# All of it on the medium, with room to spare.
umount "$DISK"
mount -o noatime "$LOOP" "$DISK"
df -h "$BACKING" | tail -1

. "$HERE/display.sh"
trap cleanup EXIT
start_display
echo "display $DISPLAY, run folder $RUN"
"$APP/velmora" >"$RUN/program.log" 2>&1 & PIDS+=($!)
/usr/bin/python3 "$HERE/failing-disk-check.py" "$APP" $! "$BACKING" "$RUN"
# What the medium holds, as the next start after a power cut would read it:
# the program ended, the disk let go, room made, the disk mounted again.
stop
wait 2>/dev/null || true
PIDS=()
# Let go while the medium is still full: what never reached it is gone.
umount "$DISK"
rm -f "$BACKING/filler"
mount -o noatime "$LOOP" "$DISK"
printf 'Settings.ini on the medium: '
/usr/bin/python3 -c 'import sys; print(repr(open(sys.argv[1], "rb").read()))' "$APP/Settings.ini"

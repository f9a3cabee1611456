#!/bin/sh
# in_root.sh: mmdebstrap's customize hook in an unprivileged run: the
# installed programs' versions, for deb_install.py to read back.
set -e
root=$1
for program in zolv-headless zolv; do
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 \
    chroot "$root" "$program" --version >>"$root/tmp/zolv-versions.txt"
done

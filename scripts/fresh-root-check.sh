#!/usr/bin/env bash
# Before a release: runs the README's two commands, scripts/demo.sh and then
# scripts/test.sh, as a newcomer would on a fresh minimal Debian 12 system,
# with no step by hand.  Not part of CI: it downloads a whole Debian root and
# every package, and takes many minutes.
#
#   scripts/fresh-root-check.sh [--keep] [DIRECTORY]
#
# Run as root on a Debian machine (with CAP_SYS_ADMIN, as the end-to-end
# tests need).  It makes a minimal bookworm root with debootstrap in
# DIRECTORY (default: a new directory under /var/tmp), bind-mounts it onto
# itself so that its "/" is a mount point as in a container, mounts /proc,
# /sys and /dev in it, copies this working tree (committed or not, less
# what .gitignore leaves out) to /root/tepsil there, and runs the two
# commands in it with a clean environment.  Each command's whole output is
# kept in DIRECTORY-logs/; the demo's output and the test run's last lines
# are shown.  Everything is unmounted at the end, and the root
# removed unless --keep is given.  Exits non-zero if either command fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

keep=0
if [[ ${1:-} == --keep ]]; then
  keep=1
  shift
fi
(($(id -u) == 0)) || { echo "fresh-root-check: run as root" >&2; exit 1; }

say() { printf 'fresh-root-check: %s\n' "$*"; }

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

if [[ -n ${1:-} ]]; then
  base=$(mkdir -p "$1" && cd "$1" && pwd)
  [[ -z $(ls -A "$base") ]] || { echo "fresh-root-check: $base is not empty" >&2; exit 1; }
else
  base=$(mktemp -d /var/tmp/tepsil-fresh-root.XXXXXX)
fi
logs=$(dirname "$base")/$(basename "$base")-logs
mkdir -p "$logs"
target=$base

mounted=0
cleanup() {
  if ((mounted)); then
    umount -R "$target" 2>/dev/null || umount -R -l "$target" 2>/dev/null || true
  fi
  if ((keep)); then
    say "kept the root in $target"
  else
    rm -rf --one-file-system "$target"
  fi
}
trap cleanup EXIT

say "making a minimal Debian 12 root in $target (debootstrap; log: $logs/debootstrap.log)"
debootstrap --variant=minbase bookworm "$target" >"$logs/debootstrap.log" 2>&1 ||
  { tail -n 30 "$logs/debootstrap.log" >&2; exit 1; }

# "/" a mount point of its own, private so that nothing mounted inside shows
# outside; then what a booted system or a container has mounted.
mount --bind "$target" "$target"
mounted=1
mount --make-rprivate "$target"
mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --rbind /dev "$target/dev"
mount --make-rslave "$target/dev"
# The root's package manager reaches the same mirror as this machine's.
cp /etc/resolv.conf "$target/etc/resolv.conf"

say "copying the working tree to /root/tepsil"
mkdir -p "$target/root/tepsil"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf -) | tar -xf - -C "$target/root/tepsil"

# Runs the command $2 in the root's copy of the project, as root with a
# login's plain environment, its output kept in $logs/$1.log.
run_in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/tepsil && $2" >"$logs/$1.log" 2>&1
}

status=0
say "running scripts/demo.sh there (log: $logs/demo.log)"
if run_in_root demo scripts/demo.sh; then
  say "the demo passed; its output:"
else
  status=1
  say "the demo FAILED; its output:"
fi
sed 's/^/    /' "$logs/demo.log"

say "running scripts/test.sh there (log: $logs/test.log; this takes a while)"
if run_in_root test scripts/test.sh; then
  say "test.sh passed; its last lines:"
else
  status=1
  say "test.sh FAILED; its last lines:"
fi
tail -n 3 "$logs/test.log" | sed 's/^/    /'

if ((status)); then
  say "FAILED: see the logs in $logs"
else
  say "both README commands passed in a fresh Debian 12 root"
fi
exit "$status"

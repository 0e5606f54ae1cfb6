#!/usr/bin/env bash
# Runs the test command as a new user would on a bare Debian 12: a minbase
# bookworm made by debootstrap, with nothing installed beyond it, the tree
# put in without .git, `./test` run inside as root with no DISPLAY and no
# standard input. A missing install step in the project's own scripts fails
# here, where a developer's machine that has the package anyway hides it.
#
# Usage: scripts/bare-debian.sh [--logs DIR] [--keep] [TREE-OR-REF] [-- TEST-ARGS...]
#   TREE-OR-REF  a git ref of this repository (default HEAD), put in with
#                `git archive`, or a directory, copied without .git and
#                without its build trees
#   --logs DIR   where the run's log and the test command's own logs are
#                kept (default bare-debian-logs/ in the current directory)
#   --keep       leaves the chroot on disk (unmounted) and says where
#   TEST-ARGS    passed to ./test (e.g. --quick)
#
# Must run as root. The pristine chroot is made once and kept as a tarball
# in BARE_DEBIAN_CACHE (default ~/.cache/tavolin-bare-debian), beside the
# .deb files the test command's apt-get downloads, so a second run neither
# bootstraps nor downloads again; every package is still installed inside
# by scripts/deps.sh as on a new machine. BARE_DEBIAN_MIRROR names the
# Debian mirror (default: the one this machine's apt uses for bookworm).
# Everything mounted is unmounted
# and every process left in the chroot is ended on every way out.
set -uo pipefail

usage() {
  echo "usage: $0 [--logs DIR] [--keep] [TREE-OR-REF] [-- TEST-ARGS...]" >&2
  exit 2
}

here=$(cd "$(dirname "$0")/.." && pwd) || exit 1
logs=$PWD/bare-debian-logs
keep=0
source_arg=HEAD
test_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --logs) [ $# -ge 2 ] || usage; logs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; test_args=("$@"); break ;;
    -*) usage ;;
    *) source_arg=$1; shift ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "$0: debootstrap, mount and chroot need root" >&2
  exit 1
fi
for tool in debootstrap chroot mount umount findmnt; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: needs $tool (apt-get install debootstrap util-linux)" >&2
    exit 1
  fi
done

cache=${BARE_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavolin-bare-debian}
# shellcheck source=debian-mirror.sh
source "$here/scripts/debian-mirror.sh"
# shellcheck source=drive.sh
source "$here/scripts/drive.sh"
mirror=${BARE_DEBIAN_MIRROR:-$(debian_mirror bookworm)}
if [ -z "$mirror" ]; then
  echo "$0: no source of this machine's apt configuration carries bookworm; give BARE_DEBIAN_MIRROR" >&2
  exit 1
fi
pristine=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives/partial" "$logs" || exit 1
logs=$(cd "$logs" && pwd) || exit 1
log=$logs/bare-debian.log
: >"$log"
say() { echo "== $*" | tee -a "$log"; }

root=$(mktemp -d "${TMPDIR:-/tmp}/bare-debian.XXXXXX") && chmod 755 "$root" || exit 1

# shellcheck disable=SC2317  # run by the trap
# Processes still running inside the chroot (a server a test left behind)
# would keep its mounts busy: each one whose root is the chroot is ended by
# its id.
stop_inside() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in
      "$root"|"$root"/*) kill -KILL "${p#/proc/}" 2>/dev/null ;;
    esac
  done
}
# shellcheck disable=SC2317  # run by the trap
# unmount_once: ends what is inside, then unmounts every mount under the
# chroot, deepest first; true when none is left.
unmount_once() {
  local m
  stop_inside
  mapfile -t mounts < <(findmnt -rn -o TARGET | grep -F "$root/" | sort -r)
  [ ${#mounts[@]} -eq 0 ] && return 0
  for m in "${mounts[@]}"; do
    umount "$m" 2>/dev/null
  done
  ! findmnt -rn -o TARGET | grep -qF "$root/"
}
# shellcheck disable=SC2317  # run by the trap
# The chroot itself is removed only when no mount is left, and never
# across a file system boundary.
unmount_all() {
  local m
  # A mount stays busy until the last process in it has gone: until none
  # is left or the deadline passes, end what is inside and unmount again.
  poll_until 10 unmount_once && return 0
  mapfile -t mounts < <(findmnt -rn -o TARGET | grep -F "$root/" | sort -r)
  for m in "${mounts[@]}"; do
    umount -l "$m" 2>/dev/null || echo "$0: could not unmount $m" >&2
  done
  ! findmnt -rn -o TARGET | grep -qF "$root/"
}
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  trap - EXIT INT TERM
  if unmount_all; then
    if [ "$keep" -eq 1 ]; then
      echo "the chroot is kept in $root"
    else
      rm -rf --one-file-system "$root"
    fi
  else
    echo "$0: mounts are left under $root; it is not removed" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$(date +%s)
if [ -f "$pristine" ]; then
  say "unpacking the pristine chroot from $pristine"
  tar -xpf "$pristine" -C "$root" --numeric-owner || exit 1
else
  say "debootstrap --variant=minbase bookworm from $mirror"
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >>"$log" 2>&1; then
    tail -n 20 "$log"
    echo "debootstrap failed (its output in $log)"
    exit 1
  fi
  # A new install's sources: the release, its updates and its security
  # updates, as Debian's installer writes them.
  # The security archive is the machine's own, or beside the mirror.
  security=$(debian_mirror bookworm-security) || security=${mirror%/debian}/debian-security
  cat >"$root/etc/apt/sources.list" <<EOF || exit 1
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  rm -rf "$root/var/cache/apt/archives/"*.deb "$root/var/lib/apt/lists/"*_* 2>/dev/null
  tar -cpf "$pristine.part" -C "$root" --numeric-owner . && mv "$pristine.part" "$pristine" || exit 1
  say "kept the pristine chroot as $pristine"
fi
# The chroot's root as a system's is (mktemp made it private), so apt's
# own user reaches its lists and downloads.
chmod 755 "$root" || exit 1
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null

# Where the tree goes inside, as a user's checkout would be.
inside=/usr/src/tavolin
say "putting in the tree: $source_arg"
mkdir -p "$root$inside" || exit 1
if [ -d "$source_arg" ]; then
  tar -C "$source_arg" -cf - --exclude=./.git --exclude='./build*' --exclude=./bare-debian-logs . |
    tar -C "$root$inside" -xf - || exit 1
else
  git -C "$here" archive --format=tar "$source_arg" | tar -C "$root$inside" -xf - || exit 1
fi
[ -x "$root$inside/test" ] || { echo "$0: no ./test in $source_arg" >&2; exit 1; }

# What the tests need of a running system, and no more: a private /dev
# with the usual nodes (not the machine's own), its own pseudo-terminals,
# shared memory, /proc, /sys and a tmpfs /tmp.
mount -t proc proc "$root/proc" &&
  mount -t sysfs -o ro sysfs "$root/sys" &&
  mount -t tmpfs -o mode=755,size=64m tmpfs "$root/dev" || exit 1
for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
  read -r name type major minor <<<"$node"
  mknod -m 666 "$root/dev/$name" "$type" "$major" "$minor" || exit 1
done
mkdir -p "$root/dev/pts" "$root/dev/shm" || exit 1
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" || exit 1
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
# The .deb files survive from one run to the next; the packages are still
# installed inside, by the project's scripts.
mount --bind "$cache/archives" "$root/var/cache/apt/archives" || exit 1

say "./test ${test_args[*]} inside, as root, no DISPLAY, no standard input"
test_start=$(date +%s)
# shellcheck disable=SC2016  # expanded by the shell inside
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'cd "$0" && exec ./test "$@"' "$inside" "${test_args[@]}" </dev/null 2>&1 | tee -a "$log"
status=${PIPESTATUS[0]}
end=$(date +%s)

rm -rf "$logs/test-logs" "$logs/LastTest.log"
cp -r "$root$inside/build/test-logs" "$logs/" 2>/dev/null
cp "$root$inside/build/Testing/Temporary/LastTest.log" "$logs/" 2>/dev/null
say "./test ended with status $status after $((end - test_start)) s ($((end - start)) s in all); logs in $logs"
exit "$status"

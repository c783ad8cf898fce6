#!/usr/bin/env bash
# Proves that debian/control's Build-Depends name everything the package build and its tests
# need: the .deb is built in a fresh Debian 12 chroot holding nothing but a minimal system,
# build-essential and what `apt-get build-dep` installs for this tree. Slow (several
# minutes), so not part of CI. As root, with debootstrap:
#   scripts/check-build-depends.sh [CHROOT]     (default: a scratch folder, removed after)
# An existing CHROOT made by an earlier run is used again as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot, mount)" >&2; exit 1; }
scripts/install-deps.sh debootstrap

root=${1:-}
scratch=
[ -n "$root" ] || { scratch=$(mktemp -d); root=$scratch/root; }
mounted=()
cleanup() {
  local point
  for point in "${mounted[@]}"; do umount "$point" || true; done
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap cleanup EXIT

[ -x "$root/usr/bin/apt-get" ] ||
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")

# The tree's files (tracked, and new ones not ignored, so no build tree comes along).
rm -rf "$root/build" && mkdir -p "$root/build/okikae"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$root/build/okikae"

chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive /bin/sh -exc '
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends build-essential
    cd /build/okikae
    apt-get build-dep -y -qq ./
    dpkg-buildpackage -us -uc -b -j2
  '
ls -l "$root"/build/okikae_*.deb

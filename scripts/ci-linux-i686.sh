#!/usr/bin/env bash
# The 32-bit code at work (preset linux-i686, build-linux-i686/): the sources built for
# 32-bit Linux like the 32-bit Windows release (SSE2, static), the tests (every one but the
# end-to-end differential's engine-only cases) run under qemu-i386-static, which runs a 32-bit
# executable without the kernel's 32-bit support. The memory caps fall on the tool's own
# address space through qemu's -R.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-i686-linux-gnu qemu-user-static googletest

echo "=== build-linux-i686: i686, static, SSE2"
cmake --preset linux-i686 >/dev/null
cmake --build --preset linux-i686 -j2
# A 32-bit x86 executable with no program interpreter and no shared library.
exe=build-linux-i686/okikae
headers=$(i686-linux-gnu-readelf -h -l -d "$exe")
grep -Eq '^ *Class: +ELF32$' <<<"$headers" && grep -Eq '^ *Machine: +Intel 80386$' <<<"$headers" ||
  { echo "FAILED: $exe is not a 32-bit x86 executable" >&2; exit 1; }
! grep -Eq 'INTERP|\(NEEDED\)' <<<"$headers" ||
  { echo "FAILED: $exe is not linked statically" >&2; exit 1; }
echo "$exe: ELF32, Intel 80386, static"
echo "=== every test under qemu-i386-static"
ctest --preset linux-i686 </dev/null

#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Extra package names given as arguments are installed too.
set -euo pipefail
# chromium and fonts-noto-cjk: okikae-preview's report rendered in a browser (ctest -L browser).
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev python3 python3-pytest python3-hypothesis
          chromium fonts-noto-cjk "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null

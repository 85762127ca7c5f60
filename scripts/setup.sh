#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Run as root on Debian 12; installs nothing that is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libcurl4-openssl-dev libssl-dev
  libgtest-dev libbenchmark-dev
  unicode-data libdw-dev
  python3 python3-h2 openssl iproute2 util-linux
  curl jq time
  ca-certificates  # the system's roots, as users have them (the tests bring their own)
  valgrind
  clang libclang-rt-14-dev
  llvm-14          # llvm-symbolizer: sanitizer and fuzzer reports with names and lines
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

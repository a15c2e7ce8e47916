#!/usr/bin/env bash
# Installs the Debian packages the suite needs, those that are missing: as root directly, or
# through sudo when it exists. Does nothing when all are there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-dev       # compilers, sanitizer runtimes
  libgtest-dev libgmock-dev libbenchmark-dev                   # tests and benchmarks
  libjsoncpp-dev libgeographiclib-dev                          # JSON records, geodesy
  libfltk1.3-dev xvfb xauth xdotool                            # the task window and its tests
  iproute2
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env)
else
  echo "setup: missing ${missing[*]}; run this as root, or install sudo" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
echo "setup: packages installed"

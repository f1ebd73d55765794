#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, only what is missing.
set -euo pipefail
source "$(dirname "$0")/checkout-path.sh"
check_checkout_path "$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev    # host build and tests
  g++-mingw-w64-x86-64                                              # the Win64 cross build
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick         # running it for real
  python3 python3-pefile                                            # end-to-end and file checks
  clang-14 libclang-rt-14-dev valgrind                              # fuzzing, sanitizers, leaks
  clang-format-14 clang-tidy-14                                     # layout and lint stages
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

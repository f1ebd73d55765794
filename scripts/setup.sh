#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, only what is missing.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: scripts/setup.sh [--help]

Installs the Debian 12 packages that building and testing need, only those
missing (apt-get, as root or through sudo), and generates the French and
Russian locales the Wine tests run in. Changes nothing in the checkout.
USAGE
}
source "$(dirname "$0")/command-line.sh"
take_help_only setup "$@"
source "$(dirname "$0")/checkout-path.sh"
check_checkout_path "$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev    # host build and tests
  g++-mingw-w64-x86-64                                              # the Win64 cross build
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick         # running it for real
  python3 python3-pefile                                            # end-to-end and file checks
  locales                                                           # the languages the Wine tests run in
  clang-14 libclang-rt-14-dev valgrind                              # fuzzing, sanitizers, leaks
  clang-format-14 clang-tidy-14 shellcheck pyflakes3                # layout and lint stages
  help2man                                                          # formc's man page
)

# Wine speaks the language of LANG only when that locale is generated; the
# back end's tests run in French and Russian too.
locales=(fr_FR.UTF-8 ru_RU.UTF-8)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# `locale -a` names them in lower case without the dash: fr_FR.utf8.
available=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8$/utf8/')
absent=()
for name in "${locales[@]}"; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"${name/UTF-8/utf8}")
  grep -qx "$lower" <<<"$available" || absent+=("$name")
done
if [[ ${#absent[@]} -gt 0 ]]; then
  echo "Generating locales: ${absent[*]}"
  for name in "${absent[@]}"; do
    # Uncommented where Debian lists it, added where it does not.
    line="$name ${name##*.}"
    if grep -qE "^# *$line\$" /etc/locale.gen; then
      "${sudo_cmd[@]}" sed -i -E "s/^# *($line)\$/\1/" /etc/locale.gen
    elif ! grep -qx "$line" /etc/locale.gen; then
      echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo_cmd[@]}" locale-gen
fi

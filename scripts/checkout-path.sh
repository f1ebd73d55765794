# shellcheck shell=bash
# Sourced by the commands that build (setup.sh, build.sh): stops at once when
# the checkout's path holds a character the build cannot take. CMake cannot
# build in such a folder (its own compiler check, its lists, its generated
# files break; a # in a custom command's output it refuses); spaces, single
# quotes, other letters and the rest are fine.
# usage: check_checkout_path ROOT
check_checkout_path() {
  local root=$1 found=() c
  for c in '"' ';' "\\" '|' '#'; do
    [[ $root == *"$c"* ]] && found+=("'$c'")
  done
  [[ $root == *$'\n'* ]] && found+=("a line break")
  [[ ${#found[@]} -eq 0 ]] && return 0
  local named
  named=$(printf ', %s' "${found[@]}")
  echo "the checkout's path holds ${named:2}, which CMake cannot take in a path; clone or move the" \
    "checkout to a folder whose path has none of \" ; \\ | # or a line break: $(printf %q "$root")" >&2
  exit 1
}

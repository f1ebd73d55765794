# Sourced by release.sh and run.sh: stops at once, in one line, when a folder
# the command is to write in cannot be written, before anything is built.
# usage: check_folder_to_write PREFIX WHAT PATH
#   PREFIX  the command's word for its messages ("release", "run")
#   WHAT    how the person named the folder ("--output", "WINEPREFIX")
#   PATH    the folder, made later if it is not there yet
check_folder_to_write() {
  local prefix=$1 what=$2 path=$3 at probe
  local named
  named=$(printf %q "$path")
  if [[ -e $path && ! -d $path ]]; then
    echo "$prefix: $what $named is a file, not a folder" >&2
    exit 1
  fi
  # The folder, or the nearest folder above it that is there: made in that.
  at=$path
  while [[ ! -e $at ]]; do
    at=$(dirname "$at")
  done
  if [[ ! -d $at ]]; then
    echo "$prefix: $what $named cannot be made: $(printf %q "$at") is a file, not a folder" >&2
    exit 1
  fi
  # Tried, not judged from the mode: root writes in a folder of mode 555,
  # nobody on a read-only file system.
  if ! probe=$(mktemp -p "$at" ".write-check.XXXXXX" 2>/dev/null); then
    if [[ $at == "$path" ]]; then
      echo "$prefix: $what $named is a folder this user cannot write in (read-only, or not theirs)" >&2
    else
      echo "$prefix: $what $named cannot be made: $(printf %q "$at") is a folder this user cannot write in (read-only, or not theirs)" >&2
    fi
    exit 1
  fi
  rm -f "$probe"
}

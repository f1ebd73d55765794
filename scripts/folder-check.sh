# shellcheck shell=bash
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

# Sourced by run.sh and called by run_program.py: stops at once, in one line,
# when WINEPREFIX names a folder that is not Wine's to fill. A prefix is
# absent (made there), an empty folder (made in it), a Wine prefix already
# (its system.reg and drive_c), or one this command began to make (its mark
# .winedesk-making: made again); any other folder, the root and the home
# folder too, is a person's own, never filled with Wine's files.
# usage: check_wine_prefix PREFIX PATH
check_wine_prefix() {
  local prefix=$1 path=$2 named whose
  named=$(printf %q "$path")
  if [[ $path != /* ]]; then
    echo "$prefix: WINEPREFIX $named is not an absolute path, as Wine needs" >&2
    exit 1
  fi
  check_folder_to_write "$prefix" WINEPREFIX "$path"
  [[ -d $path ]] || return 0
  if [[ ! -O $path ]]; then
    echo "$prefix: WINEPREFIX $named is not this user's: Wine takes only a prefix its user owns" >&2
    exit 1
  fi
  whose=
  if [[ $path -ef / ]]; then
    whose="the root folder"
  elif [[ -n ${HOME:-} && $path -ef $HOME ]]; then
    whose="the home folder"
  elif [[ -n $(ls -A -- "$path") && ! (-f $path/system.reg && -d $path/drive_c) && ! -f $path/.winedesk-making ]]; then
    whose="a folder holding other things"
  fi
  if [[ -n $whose ]]; then
    echo "$prefix: WINEPREFIX $named is $whose, not a Wine prefix (no system.reg and drive_c): name a Wine" \
      "prefix, an empty folder or a new one" >&2
    exit 1
  fi
}

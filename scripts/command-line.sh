# shellcheck shell=bash
# Sourced by every command: reads its command line as GNU tools do, and
# stops at once, in one line, in a checkout this user cannot write in. The
# command defines usage() first, whose first line is "usage: scripts/...".

# The command line of a command that takes no option but --help (-h): the
# usage on the standard output; anything else, one line and status 2.
# usage: take_help_only WORD "$@"
take_help_only() {
  local word=$1 arg
  shift
  for arg in "$@"; do
    [[ $arg == -h || $arg == --help ]] || refuse_argument "$word" "$arg"
  done
  if [[ $# -gt 0 ]]; then
    usage
    exit 0
  fi
}

# usage: refuse_argument WORD ARG
refuse_argument() {
  local what="unknown option"
  [[ $2 == -* ]] || what="unexpected argument"
  echo "$1: $what $(printf %q "$2") ($(usage | head -n 1))" >&2
  exit 2
}

# The build and its logs go in the checkout's build/ folder: a checkout this
# user cannot write in (read-only, or not theirs) is named before anything
# starts. Tried, not judged from the mode, as for any folder to write in.
# usage: check_checkout_writable WORD ROOT
check_checkout_writable() {
  local word=$1 root=$2 at=$2 probe
  [[ -d $root/build ]] && at=$root/build
  if probe=$(mktemp -p "$at" .write-check.XXXXXX 2>/dev/null); then
    rm -f "$probe"
    return 0
  fi
  echo "$word: the checkout $(printf %q "$root") is read-only for this user: nothing can be built or" \
    "logged in its build/ folder; clone it to a folder you can write in" >&2
  exit 1
}

# shellcheck shell=bash
# Sourced by the lint stages of the scripts: the files of one language git
# knows, one a line: those named with its extension, and those whose first
# line runs its interpreter.
# usage: tracked_scripts EXTENSION INTERPRETER-PATTERN
#   e.g. tracked_scripts .py 'python'
tracked_scripts() {
  local extension=$1 interpreter=$2 file
  git ls-files -z | while IFS= read -r -d '' file; do
    [[ -f $file ]] || continue
    if [[ $file == *"$extension" ]] || head -n 1 -- "$file" | grep -qE "^#!.*$interpreter"; then
      printf '%s\n' "$file"
    fi
  done
}

#!/bin/bash
# The layering of the sources: the parts below the front ends (src/core, src/harness) include
# nothing of the front ends (src/cli, src/ui, src/app), of Qt or of the command-line parser, and
# src/core includes nothing of src/harness. Prints every include that breaks it; fails on any.
set -u
src=${1:?usage: check_include_direction.sh SRC_DIR}
status=0

# refuse FOLDER REGEX WHY: every include line in FOLDER's sources that matches REGEX.
refuse() {
  local found
  found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.S' --include='*.inc' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$src/$1")
  if [[ -n $found ]]; then
    echo "src/$1 must not include $3:"
    echo "$found" | sed "s|^$src/|  src/|"
    status=1
  fi
}

for part in core harness; do
  refuse "$part" 'cli/|ui/|app/' "the front ends"
  refuse "$part" 'Q[A-Za-z]+(/|>|\.h)|qt' "Qt"
  refuse "$part" 'CLI/' "the command-line parser"
done
refuse core 'harness/' "the harness"
exit $status

#!/usr/bin/env bash
# Each manual page (as installed, gzip-compressed) renders with man -l and with groff -ww without
# a single warning, and its rendering carries the page's name and the project's version.
set -euo pipefail
version=${1:?usage: check_man_render.sh VERSION PAGE.1.gz...}
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for page in "$@"; do
  name=$(basename "$page" .1.gz)
  groff_warnings=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
  [ -z "$groff_warnings" ] || { echo "FAIL: groff -ww warns on $page:"; echo "$groff_warnings"; status=1; }
  rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/warnings") || { echo "FAIL: man -l $page exits $?"; status=1; }
  if [ -s "$scratch/warnings" ]; then echo "FAIL: man --warnings -l warns on $page:"; cat "$scratch/warnings"; status=1; fi
  grep -q "^NAME" <<<"$rendered" || { echo "FAIL: $page has no NAME section"; status=1; }
  grep -Eq "^ +$name +- " <<<"$rendered" || { echo "FAIL: $page does not name $name"; status=1; }
  grep -q "roundbench $version" <<<"$rendered" || { echo "FAIL: $page does not carry version $version"; status=1; }
done
[ $status -eq 0 ] && echo "ok: $* render without warnings"
exit $status

#!/usr/bin/env bash
# Each package installed by dpkg into a scratch root of its own runs there.
# roundbench: the window program prints its version, its libraries and the print module's all
# resolve (the module where the program looks for it; the program itself links no printing), and
# its man page opens.
# roundbench-cli: installed into a root that holds nothing else but the files of the packages its
# Depends name (and theirs, in turn), so no Qt library at all, its programs run in that root
# (chroot): roundbench-cli validates the seven candidates and checks the unit, roundbench-unit
# (and the i386 one, natively and under qemu-i386 as a 486) checks the unit, and the installed
# examples, built from where they are installed into a folder of the user's (the documentation
# folder left as it was), validate as loaded routines.
set -euo pipefail
out=${1:?usage: check_deb_runs.sh OUT_DIR}
here=$(dirname "$0")
. "$here/file_list.sh"
scratch=$(mktemp -d)
# KEEP_SCRATCH=1 keeps the roots for a look.
[ -n "${KEEP_SCRATCH:-}" ] || trap 'rm -rf "$scratch"' EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

# install_into ROOT DEB: dpkg installs DEB into ROOT, a dpkg database of its own; the Depends are
# not there (yet), which dpkg is told to accept.
install_into() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  touch "$1/var/lib/dpkg/status"
  dpkg --root="$1" --force-depends --force-script-chrootless -i "$2" >"$1/dpkg.log" 2>&1 ||
    { fail "dpkg cannot install $2: $(cat "$1/dpkg.log")"; return 1; }
  dpkg --root="$1" -s "$(dpkg-deb --field "$2" Package)" | grep -qx 'Status: install ok installed' ||
    fail "dpkg does not list $2 as installed in $1"
}

# --- roundbench, the window
window_root=$scratch/window
install_into "$window_root" "$(deb_of "$out" roundbench)"
bin=$window_root/usr/bin
missing=$(ldd "$bin/roundbench" | grep 'not found' || true)
[ -z "$missing" ] || fail "roundbench lacks libraries: $missing"
"$bin/roundbench" --version | grep -qx "roundbench [0-9.]*" || fail "roundbench --version"
module=$(find "$window_root/usr/lib" -name roundbench-print.so)
[ -n "$module" ] || fail "no print module in the window's package"
# Where the program looks for it: the path from the program's folder it was built with.
[ -n "$module" ] && { strings -e l "$bin/roundbench" | grep -qF "${module#"$window_root/usr/"}" ||
  fail "roundbench does not look for its print module at ${module#"$window_root/"}"; }
# Read whole before matching: under pipefail, grep -q ending the pipe early fails ldd with SIGPIPE.
module_libraries=$(ldd "$module")
missing=$(grep 'not found' <<<"$module_libraries" || true)
[ -z "$missing" ] || fail "the print module lacks libraries: $missing"
grep -q 'libcups\.so' <<<"$module_libraries" || fail "the print module does not link libcups"
linked=$(readelf -d "$bin/roundbench" | grep NEEDED | grep -E 'libcups|PrintSupport' || true)
[ -z "$linked" ] || fail "roundbench links printing at start-up: $linked"
MANWIDTH=80 man -l "$window_root/usr/share/man/man1/roundbench.1.gz" | grep -q '^SYNOPSIS' ||
  fail "the window's man page does not open"

# --- roundbench-cli, alone with its dependencies
cli_root=$scratch/cli
cli_deb=$(deb_of "$out" roundbench-cli)
install_into "$cli_root" "$cli_deb"
# The packages of a Depends field, and theirs, as installed on this machine (the first of each
# set of alternatives).
# The root has Debian's merged /usr, as this machine has, so that /lib/... and /usr/lib/... meet.
for top in bin sbin lib lib64; do mkdir -p "$cli_root/usr/$top" && ln -sfn "usr/$top" "$cli_root/$top"; done
declare -A copied=()
copy_package() {
  local package=${1%%:*}
  [ -n "${copied[$package]:-}" ] && return
  copied[$package]=1
  dpkg-query -W "$package" >/dev/null 2>&1 || { fail "$package, depended on, is not installed here"; return; }
  dpkg-query -L "$package" | while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
      mkdir -p "$cli_root$(dirname "$path")" && cp -a "$path" "$cli_root$path"
    fi
  done
  local depends
  depends=$(dpkg-query -W -f='${Pre-Depends}, ${Depends}' "$package")
  for next in $(sed -e 's/([^)]*)//g' -e 's/|[^,]*//g' -e 's/,/ /g' <<<"$depends"); do copy_package "$next"; done
}
for package in $(dpkg-deb --field "$cli_deb" Depends | sed -e 's/([^)]*)//g' -e 's/|[^,]*//g' -e 's/,/ /g'); do
  copy_package "$package"
done
qt=$(find "$cli_root" -name 'libQt*' -o -name 'libcups*' | head -3)
[ -z "$qt" ] || fail "the command line's root holds Qt or CUPS: $qt"

# in_root COMMAND...: COMMAND run with the root as /, as root or in a user namespace.
in_root() {
  if [ "$(id -u)" -eq 0 ]; then chroot "$cli_root" "$@"; else unshare --map-root-user chroot "$cli_root" "$@"; fi
}
in_root /bin/true 2>/dev/null || in_root /usr/bin/roundbench-unit --version >/dev/null 2>&1 ||
  { echo "SKIP: cannot chroot here (not root, no user namespaces)"; exit 77; }

for program in roundbench-cli roundbench-unit; do
  in_root "/usr/bin/$program" --version | grep -qx "$program [0-9.]*" || fail "$program --version in the root"
done
set +e
lines=$(in_root /usr/bin/roundbench-cli validate 2>"$scratch/stderr")
validate_status=$?
set -e
[ $validate_status -eq 0 ] || fail "roundbench-cli validate exits $validate_status: $(cat "$scratch/stderr")"
[ "$(grep -c $'^Round[A-Za-z0-9]*\tPassed$' <<<"$lines")" -eq 7 ] || fail "validate did not pass seven candidates:
$lines"
for program in "roundbench-cli unit" roundbench-unit; do
  # shellcheck disable=SC2086
  in_root /usr/bin/$program --count 100 >"$scratch/unit" 2>&1 || fail "$program exits $?: $(tail -3 "$scratch/unit")"
  grep -qx 'The x87 unit conforms.' "$scratch/unit" || fail "$program did not report: $(tail -3 "$scratch/unit")"
done
# The i386 program as installed, in the root and under qemu-i386 as a 486 (no CMOV: the program
# it holds for such CPUs): a report either way, the parts a 486 lacks not probed.
i386_unit=/usr/lib/roundbench/i386/roundbench-unit
in_root "$i386_unit" --count 100 >"$scratch/unit" 2>&1 || fail "$i386_unit exits $?: $(tail -3 "$scratch/unit")"
grep -qx 'The x87 unit conforms.' "$scratch/unit" || fail "$i386_unit did not report: $(tail -3 "$scratch/unit")"
if command -v qemu-i386 >/dev/null; then
  set +e
  qemu-i386 -cpu 486 "$cli_root$i386_unit" --count 100 >"$scratch/unit" 2>&1
  unit_status=$?
  set -e
  [ $unit_status -eq 3 ] && grep -qx 'MXCSR: not probed: the CPU has no SSE' "$scratch/unit" ||
    fail "$i386_unit under qemu-i386 -cpu 486 exits $unit_status: $(tail -3 "$scratch/unit")"
fi

examples=/usr/share/doc/roundbench-cli/examples
(cd "$cli_root$examples" && find . -printf '%p %s %T@\n' | sort) >"$scratch/docs-before"
mkdir -p "$cli_root/home/user/examples"
make -s -C "$cli_root/home/user/examples" -f "$cli_root$examples/Makefile" >"$scratch/make.log" 2>&1 ||
  fail "the installed examples do not build in a folder of the user's: $(cat "$scratch/make.log")"
(cd "$cli_root$examples" && find . -printf '%p %s %T@\n' | sort) >"$scratch/docs-after"
cmp -s "$scratch/docs-before" "$scratch/docs-after" || fail "building the examples wrote into $examples"
readme=$cli_root$examples/README.md
grep -qF "make -f $examples/Makefile" "$readme" || fail "the installed README does not say how to build from $examples"
set +e
loaded=$(in_root /usr/bin/roundbench-cli validate --load /home/user/examples/round_example.so:RoundDoubleExample:double 2>&1)
set -e
[ "$loaded" = $'RoundDoubleExample\tPassed' ] || fail "the installed example does not validate: $loaded"
MANWIDTH=80 man -l "$cli_root/usr/share/man/man1/roundbench-cli.1.gz" | grep -q '^EXIT STATUS' ||
  fail "the command line's man page does not open"

[ $status -eq 0 ] && { echo "$lines"; echo "ok: both packages run where dpkg installed them, the command line with no Qt"; }
exit $status

#!/usr/bin/env bash
# Installs the Debian packages listed in the file given as $1 that are not installed yet.
# Uses apt-get directly when root, sudo otherwise; when neither works it prints the line to run.
set -euo pipefail
list=${1:?usage: install-packages.sh PACKAGE-LIST}
mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list")
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
cannot() {
  echo "Cannot install the missing packages ($1). Run this as root, then try again:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
}
echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then
  { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; } || cannot "apt-get failed"
elif command -v sudo >/dev/null 2>&1; then
  { sudo apt-get update -q &&
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; } ||
    cannot "sudo apt-get failed"
else
  cannot "not root and no sudo"
fi

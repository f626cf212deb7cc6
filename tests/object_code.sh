# Sourced by the object-code checks, which read the output of objdump -d of one object in $dump.

# routine_body SYMBOL: the instructions of the routine whose symbol matches SYMBOL, an extended
# regular expression for the whole name, leaving out the nops that pad between routines (the
# first such routine of the dump). A name index_routines took is read from its index.
routine_body() {
  if [ -n "${routine_index:-}" ] && [ -f "$routine_index/$1" ]; then
    printf '%s\n' "$(<"$routine_index/$1")"
    return
  fi
  awk -v pattern="^<($1)>:\$" '$2 ~ pattern {on = 1; next} on && /^$/ {exit} on && !/[[:space:]]nop/ {print}' <<<"$dump"
}

# index_routines REGEX: reads $dump once and keeps the body of every routine whose whole name
# matches REGEX, as routine_body gives it, so that a check of many routines does not read the
# whole dump for each. The index is removed when the shell exits.
index_routines() {
  routine_index=$(mktemp -d)
  trap 'rm -rf "$routine_index"' EXIT
  awk -v pattern="^<($1)>:\$" -v dir="$routine_index" '
    /^[0-9a-f]+ <[^>]+>:$/ {
      if (out != "") close(out)
      out = ""
      name = substr($2, 2, length($2) - 3)
      if ($2 ~ pattern && !(name in seen)) { seen[name] = 1; out = dir "/" name; printf "" > out }
      next
    }
    out != "" && /^$/ { close(out); out = ""; next }
    out != "" && !/[[:space:]]nop/ { print > out }' <<<"$dump"
}

# sequence_in REGEX: what matches REGEX in $body, in order, on one line separated by spaces.
sequence_in() {
  grep -oE "$1" <<<"$body" | tr -d ' \t' | paste -sd' '
}

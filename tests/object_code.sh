# Sourced by the object-code checks, which read the output of objdump -d of one object in $dump.

# routine_body SYMBOL: the instructions of the routine whose symbol matches SYMBOL, an extended
# regular expression for the whole name, leaving out the nops that pad between routines.
routine_body() {
  awk -v pattern="^<($1)>:\$" '$2 ~ pattern {on = 1; next} on && /^$/ {exit} on && !/\snop/ {print}' <<<"$dump"
}

# sequence_in REGEX: what matches REGEX in $body, in order, on one line separated by spaces.
sequence_in() {
  grep -oE "$1" <<<"$body" | tr -d ' \t' | paste -sd' '
}

# Sourced by the object-code checks. routine_body SYMBOL prints the instructions of the routine
# whose symbol matches SYMBOL, an extended regular expression for the whole name, from $dump (the
# object's objdump -d output), leaving out the nops that pad between routines.
routine_body() {
  awk -v pattern="^<($1)>:\$" '$2 ~ pattern {on = 1; next} on && /^$/ {exit} on && !/\snop/ {print}' <<<"$dump"
}

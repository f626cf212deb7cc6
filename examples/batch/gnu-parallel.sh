#!/bin/bash
# A random validation of 10^9 cases per width in 16 shards on one machine or, with parallel's
# --sshlogin, on several: GNU parallel's job number {#} is the shard. Then the merge.
# Arguments are passed to validate (candidate LABELs, --load PATH:SYMBOL:WIDTH, ...); COUNT, SEED,
# SHARDS and RESULTS (the folder of the parts) may be set in the environment.
set -euo pipefail
shards=${SHARDS:-16}
results=${RESULTS:-.}
# The line itself, for 16 shards:
#   parallel roundbench-cli validate --cases random --count 1000000000 --shard {#}/16 --json '>' part-{#}.json ::: $(seq 16)
parallel --halt never roundbench-cli validate --cases random --count "${COUNT:-1000000000}" --seed "${SEED:-1}" \
  --shard "{#}/$shards" --json "$@" '>' "$results/part-{#}.json" ::: $(seq "$shards") || true
roundbench-cli merge "$results"/part-*.json

#!/bin/bash
# A random validation of 10^9 cases per width in 16 shards, one per task of a Slurm array job.
# Each task writes its part's JSON; merge them when the array has finished:
#
#   sbatch --wait examples/batch/slurm-array.sh && roundbench-cli merge part-*.json
#
# --shard slurm takes K and N from the task's SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and
# SLURM_ARRAY_TASK_COUNT, so the array needs no gaps. Arguments after the script are passed to
# validate (candidate LABELs, --load PATH:SYMBOL:WIDTH, --rounding, ...). COUNT, SEED and
# RESULTS (the folder of the parts, the submission folder by default) may be set in the
# environment sbatch passes on. Each task runs on the CPUs it asks for: --cpus-per-task, which
# Slurm passes on as SLURM_CPUS_PER_TASK, is the threads of its run (-j), so that no task takes
# more of its node than it was given.
#SBATCH --job-name=roundbench-random
#SBATCH --array=1-16
#SBATCH --cpus-per-task=4
#SBATCH --output=roundbench-%A_%a.log
set -euo pipefail
results=${RESULTS:-${SLURM_SUBMIT_DIR:-.}}
exec roundbench-cli validate --cases random --count "${COUNT:-1000000000}" --seed "${SEED:-1}" --shard slurm \
  -j "${SLURM_CPUS_PER_TASK:-1}" --json "$@" > "$results/part-$SLURM_ARRAY_TASK_ID.json"

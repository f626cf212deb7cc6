#!/usr/bin/env bash
# Runs the batch examples of examples/batch as a user would, with fewer cases: the GNU parallel
# line over three local shards, the Kubernetes Indexed Job's command with the environment each
# pod gets, and the Slurm array script with `sbatch --wait` on a one-node Slurm cluster started
# here (as root only: slurmd runs the jobs as their users). Each merge must equal the whole run.
#   check_batch_examples.sh ROUNDBENCH-CLI-DIR WRONG_ROUNDING.so EXAMPLES-DIR [parallel|kubernetes|slurm]
set -uo pipefail
bin=$(cd "${1:?usage: check_batch_examples.sh ROUNDBENCH-CLI-DIR WRONG_ROUNDING.so EXAMPLES-DIR [WHICH]}" && pwd)
wrong=$(realpath "${2:?}")
examples=$(cd "${3:?}" && pwd)
which=${4:-all}
export PATH="$bin:$PATH" LC_ALL=C
work=$(mktemp -d /tmp/roundbench-batch-XXXXXX)
chmod 755 "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
export COUNT=30000 SEED=5
# A wrong routine whose first disagreement lies in a later shard than the first, and a right one.
candidates=(--load "$wrong:RoundDoubleSaturating:double" RoundDoubleSaturating RoundDoubleIbis)
roundbench-cli validate --cases random --count "$COUNT" --seed "$SEED" --json "${candidates[@]}" > "$work/whole.json"

# same_as_whole NAME MERGED.json: the verdicts, counts and first disagreements of the whole run.
same_as_whole() {
  python3 - "$work/whole.json" "$2" "$1" <<'PY' || failed=1
import json, sys
whole, merged, name = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3]
keys = ["label", "verdict", "checked", "disagreements", "firstDisagreement", "unitDisagreements", "stoppedAtCase"]
a = [{k: r[k] for k in keys} for r in whole["results"]]
b = [{k: r[k] for k in keys} for r in merged["results"]]
if a != b or whole["passed"] != merged["passed"] or merged["shard"] is not None:
    print(f"FAIL: {name}: the merge differs from the whole run:\n  whole:  {a}\n  merged: {b}")
    sys.exit(1)
if a[0]["firstDisagreement"] is None or a[0]["verdict"] != "Failed":
    print(f"FAIL: {name}: the wrong routine passed the whole run")
    sys.exit(1)
PY
}

# threads_are N NAME PART.json...: every part's runs took N threads, the CPUs the task was given.
threads_are() {
  local want=$1 name=$2
  shift 2
  python3 - "$want" "$name" "$@" <<'PY' || failed=1
import json, sys
want, name = int(sys.argv[1]), sys.argv[2]
for path in sys.argv[3:]:
    threads = {r["threads"] for r in json.load(open(path))["results"]}
    if threads != {want}:
        print(f"FAIL: {name}: {path} ran on {sorted(threads)} threads, not the {want} CPUs it was given")
        sys.exit(1)
PY
}

if [[ $which == all || $which == parallel ]]; then
  mkdir "$work/parallel"
  SHARDS=3 RESULTS="$work/parallel" "$examples/gnu-parallel.sh" "${candidates[@]}" > "$work/parallel.txt"
  [ "$(ls "$work/parallel" | wc -l)" = 3 ] || fail "gnu-parallel.sh: not 3 parts: $(ls "$work/parallel")"
  roundbench-cli merge --json "$work"/parallel/part-*.json > "$work/parallel.json"
  same_as_whole gnu-parallel.sh "$work/parallel.json"
  grep -q $'^RoundDoubleSaturating\tFailed$' "$work/parallel.txt" || fail "gnu-parallel.sh printed: $(cat "$work/parallel.txt")"
fi

if [[ $which == all || $which == kubernetes ]]; then
  # The manifest's command with the environment of each of three pods: its own variables (with
  # fewer cases and shards), and JOB_COMPLETION_INDEX.
  mkdir "$work/kubernetes"
  command=$(python3 - "$examples/kubernetes-indexed-job.yaml" <<'PY'
import sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
job_fields = job["spec"]
assert job_fields["completionMode"] == "Indexed" and job_fields["completions"] == job_fields["parallelism"]
container = job_fields["template"]["spec"]["containers"][0]
env = {e["name"]: e["value"] for e in container["env"]}
assert env["SHARDS"] == str(job_fields["completions"]), "SHARDS is not the completions"
resources = container["resources"]
assert str(resources["requests"]["cpu"]) == str(resources["limits"]["cpu"]) == env["CPUS"], \
    "the pod's CPU requests, limits and CPUS differ"
assert '-j "$CPUS"' in container["args"][0], "the pod's threads are not its CPUS"
assert container["command"] == ["/bin/sh", "-c"]
print(container["args"][0])
PY
  ) || fail "the Kubernetes manifest does not read as an Indexed Job"
  for index in 0 1 2; do
    JOB_COMPLETION_INDEX=$index SHARDS=3 CPUS=2 RESULTS="$work/kubernetes" /bin/sh -c "$command ${candidates[*]}"
  done
  threads_are 2 kubernetes-indexed-job.yaml "$work"/kubernetes/part-*.json
  roundbench-cli merge --json "$work"/kubernetes/part-*.json > "$work/kubernetes.json"
  same_as_whole kubernetes-indexed-job.yaml "$work/kubernetes.json"
fi

if [[ $which == all || $which == slurm ]]; then
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the Slurm array script needs root to start a one-node Slurm cluster (slurmd runs jobs as their users)"
  elif ! command -v slurmctld >/dev/null || ! command -v slurmd >/dev/null || ! command -v munged >/dev/null; then
    echo "SKIP: slurmctld, slurmd or munged is not installed"
  else
    s=$work/slurm
    mkdir -p "$s/state" "$s/spool" "$s/munge" "$s/parts"
    chmod 700 "$s/munge"
    cleanup() {
      for pid in $(cat "$s"/*.pid 2>/dev/null); do kill "$pid" 2>/dev/null; done
      sleep 0.5
      for pid in $(cat "$s"/*.pid 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    }
    trap 'cleanup; rm -rf "$work"' EXIT
    # Free ports for the two daemons.
    read -r ctld_port slurmd_port < <(python3 -c '
import socket
ports = []
sockets = [socket.socket() for _ in range(2)]
for s in sockets: s.bind(("127.0.0.1", 0)); ports.append(s.getsockname()[1])
print(*ports)')
    mungekey --create --keyfile="$s/munge/munge.key" 2>/dev/null || dd if=/dev/urandom of="$s/munge/munge.key" bs=1024 count=1 2>/dev/null
    chmod 400 "$s/munge/munge.key"
    munged --socket="$s/munge/socket" --key-file="$s/munge/munge.key" --pid-file="$s/munge.pid" \
      --log-file="$s/munged.log" --seed-file="$s/munge/seed" --force
    cat > "$s/slurm.conf" <<CONF
ClusterName=roundbench
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$s/munge/socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
ReturnToService=2
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=batch Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$s/slurm.conf
    slurmctld -i -f "$SLURM_CONF"
    slurmd -N localhost -f "$SLURM_CONF"
    for _ in $(seq 100); do
      sinfo -h -o %t 2>/dev/null | grep -qE '^(idle|mix|alloc)' && break
      sleep 0.1
    done
    if ! sinfo -h -o %t 2>/dev/null | grep -qE '^(idle|mix|alloc)'; then
      fail "the one-node Slurm cluster did not come up: $(sinfo 2>&1 | tail -2); $(tail -3 "$s/slurmctld.log" "$s/slurmd.log" 2>&1)"
    else
      # Three tasks instead of the script's sixteen: --array on the command line wins over #SBATCH.
      # Two CPUs a task, over the script's four, so that a small machine runs the tasks too.
      grep -q '^#SBATCH --cpus-per-task=' "$examples/slurm-array.sh" && grep -q -- '-j "${SLURM_CPUS_PER_TASK' "$examples/slurm-array.sh" ||
        fail "slurm-array.sh: its tasks' threads are not their --cpus-per-task"
      (cd "$s/parts" && RESULTS="$s/parts" timeout 120 sbatch --wait --array=1-3 --cpus-per-task=2 --export=ALL \
        "$examples/slurm-array.sh" "${candidates[@]}" > "$s/sbatch.txt" 2>&1)
      [ "$(ls "$s/parts"/part-*.json 2>/dev/null | wc -l)" = 3 ] ||
        fail "slurm-array.sh: not 3 parts: $(ls "$s/parts"); $(cat "$s/sbatch.txt"); $(cat "$s"/parts/*.log 2>/dev/null | tail -5)"
      threads_are 2 slurm-array.sh "$s"/parts/part-*.json
      roundbench-cli merge --json "$s"/parts/part-*.json > "$work/slurm.json" && :
      same_as_whole slurm-array.sh "$work/slurm.json"
    fi
  fi
fi
[ -n "$(trap -p EXIT)" ] || rm -rf "$work"
[ $failed = 0 ] && echo "the batch examples' merges equal the whole run"
exit $failed

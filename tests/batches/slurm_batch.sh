#!/usr/bin/env bash
# Runs docs/batches.md's SLURM job array on a cluster of one node that this test starts in a
# folder of its own (munged, slurmctld, slurmd; no accounting store), with the scripts and
# commands taken from the page itself: the conversion array gives the PLX files of one
# `vorlend-cli --all-blocks` run; every task's state and exit code read as the page's table
# says (a block without the named stores, a block listed twice, a task cancelled and a task
# killed while converting); submitting the indexes the table says to submit again finishes the
# tank, the killed task's temporary file removed by the next run. Then the transfer array, one
# of its tasks killed in the middle of its index: every index ends as one brindle-cli run writes
# it. Last, the page's form for several machines, GNU parallel over ssh, against an sshd of the
# test's own on the loopback address: the same PLX files, in the time zone handed on.
#
# Usage: slurm_batch.sh VORLEND_CLI BRINDLE_CLI MAKE_DEMO_TANK
# Needs root (it starts the daemons). Exit status 77 (skipped) when not root, or when SLURM,
# munge, the ssh server or client, GNU parallel or python3 is missing, unless CI is set: then a
# missing package is a failure.
set -euo pipefail

skip_or_fail() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $* (bash scripts/deps.sh test installs it)" >&2
        exit 1
    fi
    echo "SKIP: $* (bash scripts/deps.sh test installs it)"
    exit 77
}
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the SLURM test starts munged, slurmctld, slurmd and sshd, which needs root"
    exit 77
fi
for tool in mungekey munged slurmctld slurmd sbatch scontrol squeue scancel sinfo \
    /usr/sbin/sshd ssh ssh-keygen parallel python3; do
    command -v "$tool" >/dev/null || skip_or_fail "$tool is missing"
done

here=$(cd "$(dirname "$0")" && pwd)
docs="$here/../../docs/batches.md"
# Full paths, as the tasks run in other folders and over ssh.
vorlend_cli=$(realpath "$1")
brindle_cli=$(realpath "$2")
make_demo_tank=$(realpath "$3")

# munged wants every folder on the way to its socket open to all.
work=$(mktemp -d "${TMPDIR:-/tmp}/slurm_batch.XXXXXX")
chmod 755 "$work"
daemons=()  # the pids of the daemons this test started
jobs_submitted=()
made_sshd_folder=0
stop_everything() {
    set +e
    # Before slurmd goes, so that no task of ours outlives the cluster.
    if [ ${#jobs_submitted[@]} -gt 0 ]; then
        scancel "${jobs_submitted[@]}" 2>/dev/null
        for _ in $(seq 50); do
            [ -z "$(squeue -h -j "$(IFS=,; echo "${jobs_submitted[*]}")" 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        kill -TERM "${daemons[i]}" 2>/dev/null
    done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ "$made_sshd_folder" -eq 0 ] || rmdir /run/sshd
    rm -rf "$work"
}
trap stop_everything EXIT

# Each step with the seconds since the start, to see where the test's time goes.
step() { echo "== [${SECONDS}s] $*"; }
# shellcheck source=tests/batches/checks.sh
. "$here/checks.sh"
leftovers() { # folder, pattern...: prints the files that match
    local folder=$1
    shift
    for pattern in "$@"; do
        find "$folder" -maxdepth 1 -name "$pattern" -print
    done
}
wait_for() { # what, seconds, command...: true once the command succeeds
    local what=$1 deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "gave up waiting for $what"
            return 1
        fi
        sleep 0.01
    done
}
exists() { compgen -G "$1" >/dev/null; }

# The text of the code block that follows the line <!-- tested: NAME --> in docs/batches.md,
# without the indentation of its fence, with the tools' paths and the tank's folder put in.
recipe() { # name, tank folder
    local text
    text=$(awk -v marker="<!-- tested: $1 -->" '
        index($0, marker) { found = 1; next }
        found && /^ *```/ { if (inside) exit; inside = 1; match($0, /^ */); indent = RLENGTH; next }
        inside { print substr($0, indent + 1) }' "$docs")
    if [ -z "$text" ]; then
        echo "FAIL: docs/batches.md has no code block marked '<!-- tested: $1 -->'" >&2
        exit 1
    fi
    sed -e "s|vorlend-cli|$vorlend_cli|g" -e "s|brindle-cli|$brindle_cli|g" \
        -e "s|/shared/Rat2|$2|g" <<<"$text"
}

step "A tank: five small blocks, one without the named spike store, one of 1 GB"
# The large block takes long enough to convert and to transfer that a task can be stopped in
# the middle of it. Its files take the names of a seventh block of the tank.
tank="$work/lab/Rat2"
"$make_demo_tank" --out "$tank" --blocks 6 --size 4M --seed 5 >/dev/null
"$make_demo_tank" --out "$work/large/Rat2" --blocks 1 --size 1G --seed 6 >/dev/null
mkdir "$tank/Block-7"
for file in "$work/large/Rat2/Block-1/"*; do
    name=$(basename "$file")
    mv "$file" "$tank/Block-7/${name/Block-1/Block-7}"
done
# Block-6 was recorded with another store for its spikes: every eNeu record becomes eSpk.
python3 - "$tank/Block-6/Rat2_Block-6.tsq" <<'PY'
import sys
path = sys.argv[1]
index = bytearray(open(path, "rb").read())
for offset in range(0, len(index), 40):  # 40-byte records, the store code at byte 8
    if index[offset + 8:offset + 12] == b"eNeu":
        index[offset + 8:offset + 12] = b"eSpk"
open(path, "wb").write(index)
PY
convertible=(1 2 3 4 5 7)
# The same tank for one run over it (without the block it cannot convert) and for the ssh run:
# the data files shared, the indexes copies, as Brindle replaces them.
copy_tank() { # to, blocks left out...
    local to=$1
    shift
    cp -al "$tank" "$to"
    for block in "$@"; do
        rm -r "${to:?}/$block"
    done
    find "$to" -name '*.tsq' -exec sh -c 'cp "$1" "$1.copy" && mv "$1.copy" "$1"' _ {} \;
}
copy_tank "$work/one-run" Block-6
mkdir "$work/ssh"
copy_tank "$work/ssh/Rat2" Block-7 # the small blocks are enough over ssh

step "vorlend-cli: the whole tank in one run"
export TZ=Europe/Berlin # the zone of convert.sh, so that both write the same dates
status=0
"$vorlend_cli" --spike eNeu --event Strb --lfp LFP1 --all-blocks "$work/one-run/Block-1" \
    >/dev/null 2>"$work/one-run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/one-run.err" >&2; fail "vorlend-cli --all-blocks exited with $status"; }
unset TZ

step "A cluster of one node"
read -r -a free_ports < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
mkdir -m 700 "$work/munge"
mkdir "$work/state" "$work/spool"
mungekey -c -k "$work/munge/munge.key"
munged -F --socket="$work/munge.socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" \
    --log-file="$work/munge/munged.log" >"$work/munged.out" 2>&1 &
daemons+=($!)
export SLURM_CONF="$work/slurm.conf"
node=$(hostname -s)
cat >"$SLURM_CONF" <<CONF
ClusterName=vorlendtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=${free_ports[0]}
SlurmdPort=${free_ports[1]}
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
KillWait=10
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$(($(awk '/MemTotal/ { print int($2 / 1024) }' /proc/meminfo) / 2)) State=UNKNOWN
PartitionName=batch Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
wait_for "munged" 10 test -S "$work/munge.socket"
slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo -h -o %T 2>/dev/null)" = idle ]; }
if ! wait_for "the node to come up" 30 node_idle; then
    tail -n 20 "$work/slurmctld.log" "$work/slurmd.log" >&2
    exit 1
fi
sbatch --version

submit() { # folder, command: submits as the command says; the job's id in $job
    local reply
    reply=$(cd "$1" && bash -c "$2")
    job=${reply##* }
    jobs_submitted+=("$job")
}
job_over() { [ -z "$(squeue -h -j "$1" 2>/dev/null)" ]; }
declare -A task_state
read_states() { # job: fills task_state[index] with "JobState ExitCode", read as the page says
    local line
    task_state=()
    while read -r line; do
        [[ $line =~ ArrayTaskId=([0-9]+).*JobState=([A-Z_]+).*ExitCode=([0-9]+:[0-9]+) ]] ||
            { fail "cannot read the task line '$line'"; continue; }
        task_state[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
    done < <(bash -c "${states_command//JOBID/$1}")
}
expect_state() { # job, index, what, expected states (one or more "JobState ExitCode")
    local job=$1 index=$2 what=$3 actual
    shift 3
    actual=${task_state[$index]:-none}
    for expected in "$@"; do
        [ "$actual" = "$expected" ] && return 0
    done
    fail "task ${job}_$index ($what): '$actual' instead of '$*'"
    cat "$lab/slurm-${job}_$index.out" >&2 2>/dev/null || true
}
to_submit_again() { # the indexes the page's table says to submit again, comma-separated
    local index indexes=()
    for index in "${!task_state[@]}"; do
        case ${task_state[$index]} in
        *" 0:15" | *" 0:9") indexes+=("$index") ;;
        esac
    done
    (IFS=,; echo "${indexes[*]}")
}
# Stops a task in the middle of its work, once a file of the pattern that was not there before
# appears: suspended at once (SIGSTOP), so that it cannot finish first, then cancelled. SLURM
# ends a suspended task with SIGKILL outright, so a task to be sent SIGTERM is resumed first.
stop_in_the_middle() { # job_index, signal (TERM or KILL), file pattern
    local task=$1 signal=$2 pattern=$3 before
    before=$(compgen -G "$pattern" || true)
    new_file() { [ -n "$(comm -13 <(echo "$before") <(compgen -G "$pattern" | sort))" ]; }
    wait_for "the work of task $task" 60 new_file || return 0
    if [ "$signal" = TERM ]; then
        scancel "$task"
    else
        scontrol suspend "$task" || fail "could not suspend task $task"
        scancel --signal=KILL "$task"
    fi
}

lab="$work/lab"
states_command=$(recipe "task states" "$tank")

step "The conversion array: the list, convert.sh, sbatch --array"
recipe "convert.sh" "$tank" >"$lab/convert.sh"
(cd "$lab" && bash -c "$(recipe "blocks.txt" "$tank")")
echo "$tank/Block-2" >>"$lab/blocks.txt" # a block listed twice, the second time last
[ "$(wc -l <"$lab/blocks.txt")" -eq 8 ] || fail "blocks.txt lists $(wc -l <"$lab/blocks.txt") lines, not 8"
submit "$lab" "$(recipe "submit convert.sh" "$tank")"
# The large block's task is cancelled while it writes: SIGTERM.
stop_in_the_middle "${job}_7" TERM "$tank/Block-7.plx.partial-*"
wait_for "the conversion array" 180 job_over "$job"
read_states "$job"
for index in 1 2 3 4 5; do
    expect_state "$job" "$index" "a block" "COMPLETED 0:0"
done
expect_state "$job" 6 "a block without the named stores" "FAILED 2:0"
expect_state "$job" 7 "cancelled while it converted" "CANCELLED 0:15"
expect_state "$job" 8 "the block listed twice" "FAILED 1:0"
grep -qF "already exists, and --overwrite was not given" "$lab/slurm-${job}_8.out" ||
    fail "the task of the block listed twice did not say that its PLX file exists"
for name in Block-6 Block-7; do
    [ ! -e "$tank/$name.plx" ] || fail "$name has a PLX file though its task failed"
done
found=$(leftovers "$tank" '*.partial-*')
[ -z "$found" ] || fail "the task cancelled with SIGTERM left: $found"
again=$(to_submit_again)
[ "$again" = 7 ] || { fail "the tasks to submit again are '$again', not the cancelled one, 7"; exit 1; }

step "Submitted again: 7, killed outright (SIGKILL) while it converts"
submit "$lab" "sbatch --array=$again convert.sh"
stop_in_the_middle "${job}_7" KILL "$tank/Block-7.plx.partial-*"
wait_for "the task killed" 60 job_over "$job"
read_states "$job"
expect_state "$job" 7 "killed while it converted" "FAILED 0:9" "CANCELLED 0:9"
left=$(leftovers "$tank" '*.partial-*')
[ -n "$left" ] || fail "the task killed with SIGKILL left no temporary file, so it was not killed in the middle"
[ ! -e "$tank/Block-7.plx" ] || fail "the task killed in the middle left a PLX file"
again=$(to_submit_again)
[ "$again" = 7 ] || { fail "the tasks to submit again are '$again', not the killed one, 7"; exit 1; }

step "Submitted again: 7 converts, removing what the killed run left"
submit "$lab" "sbatch --array=$again convert.sh"
wait_for "the task submitted again" 120 job_over "$job"
read_states "$job"
expect_state "$job" 7 "submitted again" "COMPLETED 0:0"
for file in $left; do
    [ ! -e "$file" ] || fail "the next run on Block-7 did not remove $file"
    grep -qF "removed $file" "$lab/slurm-${job}_7.out" ||
        fail "the next run on Block-7 did not say that it removed $file"
done
found=$(leftovers "$tank" '*.partial-*')
[ -z "$found" ] || fail "left behind after the tank was finished: $found"
for n in "${convertible[@]}"; do
    same "the array's Block-$n" "$work/one-run/Block-$n.plx" "$tank/Block-$n.plx"
done

step "GNU parallel over ssh: one machine named twice in nodes.txt"
ssh_dir="$work/ssh-config"
mkdir -m 700 "$ssh_dir"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
echo "[127.0.0.1]:${free_ports[2]} $(cat "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"
# StrictModes would refuse keys in a folder under the world-writable /tmp.
cat >"$ssh_dir/sshd_config" <<CONF
ListenAddress 127.0.0.1:${free_ports[2]}
HostKey $ssh_dir/host_key
PidFile $ssh_dir/sshd.pid
AuthorizedKeysFile $ssh_dir/authorized_keys
AllowUsers root@127.0.0.1
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
CONF
cat >"$ssh_dir/ssh_config" <<CONF
Host node1 node2
    HostName 127.0.0.1
    Port ${free_ports[2]}
    User root
    IdentityFile $ssh_dir/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $ssh_dir/known_hosts
    StrictHostKeyChecking yes
    BatchMode yes
CONF
# sshd insists on its privilege separation folder, which a machine without a running sshd
# may lack: made for the test and removed after it.
if [ ! -d /run/sshd ]; then
    mkdir -m 755 /run/sshd
    made_sshd_folder=1
fi
/usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config" 2>"$work/sshd.log" &
daemons+=($!)
ssh_up() { ssh -F "$ssh_dir/ssh_config" node1 true 2>/dev/null; }
wait_for "sshd" 30 ssh_up || cat "$work/sshd.log" >&2
ssh_lab="$work/ssh"
(cd "$ssh_lab" && bash -c "$(recipe "blocks.txt" "$ssh_lab/Rat2")")
echo "$ssh_lab/Rat2/Block-2" >>"$ssh_lab/blocks.txt"
printf '2/node1\n2/node2\n' >"$ssh_lab/nodes.txt"
status=0
(cd "$ssh_lab" && PARALLEL_SSH="ssh -F $ssh_dir/ssh_config" \
    bash -c "$(recipe "parallel over ssh" "$ssh_lab/Rat2")") </dev/null >/dev/null 2>"$ssh_lab/parallel.err" ||
    status=$?
# parallel's exit status counts the failed tasks: the block without its stores, the one listed twice.
[ "$status" -eq 2 ] || { cat "$ssh_lab/parallel.err" >&2; fail "parallel over ssh exited with $status, not 2"; }
hosts=$(awk 'NR > 1 { print $2 }' "$ssh_lab/convert.log" | sort -u | tr '\n' ' ')
[ "$hosts" = "node1 node2 " ] || fail "the tasks ran on '$hosts', not on node1 and node2"
# The job log: one line a task, its exit status in the 7th field, the block last.
declare -A block_status
while read -r exitval block; do
    block_status[$(basename "$block")]+="$exitval "
done < <(awk -F'\t' 'NR > 1 { n = split($9, words, " "); print $7, words[n] }' "$ssh_lab/convert.log")
for n in 1 3 4 5; do
    [ "${block_status[Block-$n]:-}" = "0 " ] || fail "over ssh, Block-$n's task exited with '${block_status[Block-$n]:-}', not 0"
done
[ "${block_status[Block-6]:-}" = "2 " ] || fail "over ssh, the block without its stores exited with '${block_status[Block-6]:-}', not 2"
case "${block_status[Block-2]:-}" in
"0 1 " | "1 0 ") ;;
*) fail "over ssh, the block listed twice exited with '${block_status[Block-2]:-}', not 0 and 1" ;;
esac
for n in 1 2 3 4 5; do
    same "over ssh, Block-$n" "$work/one-run/Block-$n.plx" "$ssh_lab/Rat2/Block-$n.plx"
done


step "A sorter gives the spikes units"
# The same units go to the PLX files of both tanks: only the first thousand spikes of each file,
# as the 1 GB block's two million would take long; the transfer still rewrites every Snip record.
give_units() { # FILE.plx
    python3 "$here/../../tools/give_units.py" "$1" 1000
}
for n in "${convertible[@]}"; do
    give_units "$work/one-run/Block-$n.plx"
    give_units "$tank/Block-$n.plx"
    same "the sorted Block-$n" "$work/one-run/Block-$n.plx" "$tank/Block-$n.plx"
    cp "$tank/Block-$n/Rat2_Block-$n.tsq" "$work/recorded-$n.tsq"
done
step "brindle-cli: the whole tank in one run"
status=0
(cd "$work/one-run" && "$brindle_cli" Block-{1,2,3,4,5,7}.plx) >/dev/null 2>"$work/one-run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/one-run.err" >&2; fail "brindle-cli exited with $status"; }
for n in "${convertible[@]}"; do # else the comparisons below would show nothing
    ! cmp -s "$work/recorded-$n.tsq" "$work/one-run/Block-$n/Rat2_Block-$n.tsq" ||
        fail "the units given to Block-$n changed no Snip record"
done
step "The transfer array: sorted PLX files, transfer.sh, 6 killed (SIGKILL) in its index"
recipe "transfer.sh" "$tank" >"$lab/transfer.sh"
(cd "$lab" && bash -c "$(recipe "sorted.txt" "$tank")")
echo "$tank/Block-2.plx" >>"$lab/sorted.txt" # listed twice, the second time last
[ "$(sed -n 6p "$lab/sorted.txt")" = "$tank/Block-7.plx" ] || fail "sorted.txt does not list Block-7.plx sixth"
submit "$lab" "$(recipe "submit transfer.sh" "$tank")"
index7="$tank/Block-7/Rat2_Block-7.tsq"
stop_in_the_middle "${job}_6" KILL "$index7.fixed*"
wait_for "the transfer array" 180 job_over "$job"
read_states "$job"
for index in 1 2 3 4 5; do
    expect_state "$job" "$index" "a transfer" "COMPLETED 0:0"
done
expect_state "$job" 6 "killed while it wrote its index" "FAILED 0:9" "CANCELLED 0:9"
# The second transfer of a block comes after the first or meets it and is refused.
expect_state "$job" 7 "the PLX file listed twice" "COMPLETED 0:0" "FAILED 1:0"
same "the index of the task killed in the middle" "$work/recorded-7.tsq" "$index7"
again=$(to_submit_again)
[ "$again" = 6 ] || { fail "the transfer tasks to submit again are '$again', not the killed one, 6"; exit 1; }

step "Submitted again: 6, cancelled (SIGTERM) while it writes its index, finishes it first"
submit "$lab" "sbatch --array=$again transfer.sh"
stop_in_the_middle "${job}_6" TERM "$index7.fixed*"
wait_for "the transfer cancelled" 60 job_over "$job"
read_states "$job"
expect_state "$job" 6 "cancelled while it wrote its index" "CANCELLED 0:15"
same "the index of the task cancelled in the middle" "$work/one-run/Block-7/Rat2_Block-7.tsq" "$index7"
again=$(to_submit_again)
[ "$again" = 6 ] || { fail "the transfer tasks to submit again are '$again', not the cancelled one, 6"; exit 1; }

step "Submitted again: 6 runs to the end"
submit "$lab" "sbatch --array=$again transfer.sh"
wait_for "the transfer submitted again" 120 job_over "$job"
read_states "$job"
expect_state "$job" 6 "the transfer submitted again" "COMPLETED 0:0"
same "the transfer run again on Block-7: the later backup" "$index7" "$index7.backup"
for n in "${convertible[@]}"; do
    index="$tank/Block-$n/Rat2_Block-$n.tsq"
    same "the transfer of Block-$n: the index" "$work/one-run/Block-$n/Rat2_Block-$n.tsq" "$index"
    same "the transfer of Block-$n: the first backup" "$work/recorded-$n.tsq" "$index.orig"
    found=$(leftovers "$tank/Block-$n" '*.fixed*' '*.tmp*')
    [ -z "$found" ] || fail "the transfer of Block-$n left: $found"
done

end_of_checks "all SLURM and ssh batch checks passed"

#!/usr/bin/env bash
# Runs a benchmark executable and prints its results as one table: wall and CPU time per
# iteration, then throughput and any counters a benchmark sets.
#   bench/table.sh EXECUTABLE [BENCHMARK OPTIONS...]
# Fails, with the executable's own messages, when it does not end normally or when a
# benchmark reports an error. It never judges a figure.
set -euo pipefail
exe=${1:?usage: bench/table.sh EXECUTABLE [BENCHMARK OPTIONS...]}
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# JSON rather than CSV: the CSV reporter stops the whole run when a benchmark sets a counter
# that the first one did not, and a label or a name with a comma would shift its columns.
status=0
"$exe" --benchmark_format=json "$@" >"$work/out.json" 2>"$work/err.txt" || status=$?
if [[ $status -ne 0 ]]; then
    echo "bench/table.sh: $exe failed (exit status $status):" >&2
    cat "$work/err.txt" >&2
    exit 1
fi

# Google Benchmark writes one "key": value pair per line; each benchmark is one object in
# the "benchmarks" list. Keys it always writes are read by name, any other is a counter.
status=0
awk '
    function value(s) {
        sub(/,$/, "", s)
        if (s ~ /^".*"$/) {
            s = substr(s, 2, length(s) - 2)
            gsub(/\\"/, "\"", s)
            gsub(/\\\\/, "\\", s)
        }
        return s
    }
    BEGIN {
        split("name family_index per_family_instance_index run_name run_type repetitions " \
              "repetition_index threads iterations real_time cpu_time time_unit " \
              "bytes_per_second items_per_second label error_occurred error_message " \
              "aggregate_name aggregate_unit", k, " ")
        for (i in k) known[k[i]] = 1
        printf "%-46s %14s %14s  %s\n", "benchmark", "wall time", "cpu time", "throughput / notes"
    }
    /^  "benchmarks": \[/ { inList = 1; next }
    !inList { next }
    /^    \{/ { delete f; counters = ""; next }
    /^    \}/ {
        rows++
        if (f["error_occurred"] == "true") {
            errors++
            printf "%-46s  error: %s\n", f["name"], f["error_message"]
            next
        }
        note = ""
        if (f["bytes_per_second"] != "") note = sprintf("%.1f MB/s", f["bytes_per_second"] / 1e6)
        if (f["items_per_second"] != "") note = note (note ? ", " : "") sprintf("%.0f items/s", f["items_per_second"])
        if (f["label"] != "") note = note (note ? ", " : "") f["label"]
        if (counters != "") note = note (note ? ", " : "") counters
        printf "%-46s %11.3f %-2s %11.3f %-2s  %s\n", f["name"], f["real_time"], f["time_unit"],
               f["cpu_time"], f["time_unit"], note
        next
    }
    /^  \]/ { inList = 0; next }
    {
        line = $0
        sub(/^ *"/, "", line)
        at = index(line, "\": ")
        if (!at) next
        key = substr(line, 1, at - 1)
        f[key] = value(substr(line, at + 3))
        if (!(key in known))
            counters = counters (counters ? ", " : "") sprintf("%s %g", key, f[key])
    }
    END {
        if (!rows) { print "bench/table.sh: no benchmark ran" > "/dev/stderr"; exit 1 }
        if (errors) { printf "bench/table.sh: %d benchmark(s) reported an error\n", errors > "/dev/stderr"; exit 1 }
    }' "$work/out.json" || status=$?
if [[ $status -ne 0 ]]; then
    cat "$work/err.txt" >&2
    exit 1
fi

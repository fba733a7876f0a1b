#!/usr/bin/env bash
# Times the built-in proofreading checker against textlint with two Japanese rule presets,
# on the same corpus of blog entries (bench/proofread-corpus), in one run:
#   - the cold command-line time over the whole corpus,
#   - the warm time of one keystroke followed by a new check, in a short and in a 32 KB entry
#     (textlint through its Node API in one process, ours through kumorial_bench),
#   - the ratios, and the findings that one tool reports on a line and the other does not;
# then on real prose that people wrote (Debian's Japanese manual pages, extracted by
# bench/proofread-realprose/extract.py into a scratch folder, never kept):
#   - the findings per 10,000 characters, rule by rule, beside textlint's Japanese preset,
#   - the cold command-line time of both, and our throughput in MB/s of UTF-8.
# textlint and its presets come from the npm registry into a scratch folder (never into the
# product or the tests); Node.js and npm come from Debian when they are missing.
#   scripts/proofread_vs_textlint.sh [BUILD_DIR]    (default build/bench, the optimised build:
#                                                   cmake --preset bench && cmake --build --preset bench)
# TEXTLINT_DIR=folder keeps the installed textlint there between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/bench}
corpus=$root/bench/proofread-corpus
find_bin() {
    local found
    found=$(find "$build" -maxdepth 2 -type f -name "$1" -perm -u+x | head -1)
    [[ -n "$found" ]] || { echo "missing $1 under $build (build it first)" >&2; exit 2; }
    realpath "$found"
}
bin_kumorial=$(find_bin kumorial)
bin_kumorial_bench=$(find_bin kumorial_bench)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scratch=${TEXTLINT_DIR:-$work/textlint}
mkdir -p "$scratch"
scratch=$(realpath "$scratch")

textlint_version=15.8.0
preset_j=textlint-rule-preset-japanese@10.0.4
preset_t=textlint-rule-preset-ja-technical-writing@12.0.2

if [[ ! -d /usr/share/man/ja ]]; then
    echo "Debian's Japanese manual pages are missing: installing manpages-ja" >&2
    apt-get install -y --no-install-recommends manpages-ja >/dev/null
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "Node.js or npm is missing: installing Debian's nodejs and npm" >&2
    apt-get install -y --no-install-recommends nodejs npm >/dev/null
fi
if ! (cd "$scratch" && node -e 'process.exit(require("./node_modules/textlint/package.json").version === process.argv[1] ? 0 : 1)' \
    "$textlint_version" 2>/dev/null); then
    echo "installing textlint $textlint_version, $preset_j and $preset_t into $scratch" >&2
    (cd "$scratch" && printf '{"private":true}\n' >package.json &&
        npm install --no-audit --no-fund --loglevel=error "textlint@$textlint_version" "$preset_j" "$preset_t" >&2) || {
        echo "the npm registry could not be reached, or the install failed: no comparison" >&2
        exit 3
    }
fi
printf '{"rules":{"preset-japanese":true}}\n' >"$scratch/rc-J.json"
printf '{"rules":{"preset-ja-technical-writing":true}}\n' >"$scratch/rc-T.json"

# Our program reads Kumorial.ini beside itself: a private copy runs with the default rules.
mkdir "$work/ours"
cp "$bin_kumorial" "$work/ours/kumorial"
# The analyser is a module beside the program.
cp "$(dirname "$bin_kumorial")"/kumorial-*.so "$work/ours/"
files=("$corpus"/*.txt)
runs=5

# The short and the 32 KB entry: the corpus's lines, in turn, until the size is reached. The
# bench row takes the same lines from the file, for the same size in UTF-16 units.
short_units=600
long_units=16000
cat >"$work/entry.js" <<'EOF'
const fs = require("fs");
const [corpus, units, out] = process.argv.slice(2);
const lines = fs.readdirSync(corpus).filter((f) => f.endsWith(".txt")).sort()
    .flatMap((f) => fs.readFileSync(`${corpus}/${f}`, "utf8").split("\n").filter((l) => l.length > 0));
const taken = [];
for (let size = 0, i = 0; size < Number(units); ++i) {
    taken.push(lines[i % lines.length]);
    size += taken[taken.length - 1].length + 2;
}
fs.writeFileSync(out, taken.join("\n") + "\n");
EOF
node "$work/entry.js" "$corpus" "$short_units" "$work/short.txt"
node "$work/entry.js" "$corpus" "$long_units" "$work/long.txt"

# One warm process: a first check, then one keystroke in the middle line and a new check, many
# times; prints the median in milliseconds.
cat >"$scratch/warm.mjs" <<'EOF'
import fs from "fs";
import { createLinter, loadTextlintrc } from "textlint";
const [rc, file, rounds] = process.argv.slice(2);
const linter = createLinter({ descriptor: await loadTextlintrc({ configFilePath: rc }) });
const lines = fs.readFileSync(file, "utf8").split("\n").filter((l) => l.length > 0);
const middle = Math.floor(lines.length / 2);
const original = lines[middle];
await linter.lintText(lines.join("\n"), "entry.txt");
const times = [];
for (let i = 0; i < Number(rounds); ++i) {
    lines[middle] = original + String.fromCharCode(0x3042 + (i % 40));
    const start = process.hrtime.bigint();
    await linter.lintText(lines.join("\n"), "entry.txt");
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(3));
EOF

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cold() { # command... -> median wall milliseconds of $runs runs
    for _ in $(seq "$runs"); do
        local start end
        start=$(now_ms)
        "$@" >/dev/null 2>&1 || true
        end=$(now_ms)
        awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
    done | median
}
textlint_cli() { (cd "$scratch" && ./node_modules/.bin/textlint --config "rc-$1.json" "${files[@]}"); }
ours_cli() { "$work/ours/kumorial" --check "${files[@]}"; }
ours_warm() { # entry file, units -> median milliseconds of one keystroke and check
    KUMORIAL_BENCH_ENTRY=$1 QT_QPA_PLATFORM=offscreen "$bin_kumorial_bench" \
        --benchmark_filter="BM_ProofreadKeystroke/$2\$" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
        node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
            const row = JSON.parse(s).benchmarks.find((b) => b.aggregate_name === "median");
            const unit = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[row.time_unit];
            console.log((row.real_time * unit).toFixed(4)); })'
}

# The findings of both tools, as "file:line rule: message", and the lines only one tool marks.
cat >"$work/diff.js" <<'EOF'
const fs = require("fs");
const path = require("path");
const [ours, theirs, name] = process.argv.slice(2);
const mine = JSON.parse(fs.readFileSync(ours, "utf8"))
    .map((f) => ({ at: `${path.basename(f.file)}:${f.line}`, what: `${f.rule}: ${f.message}` }));
const other = JSON.parse(fs.readFileSync(theirs, "utf8")).flatMap((r) => r.messages.map((m) => ({
    at: `${path.basename(r.filePath)}:${m.line}`, what: `${m.ruleId}: ${m.message.split("\n")[0]}` })));
const lines = (list) => new Set(list.map((f) => f.at));
const show = (title, list, other) => {
    const only = list.filter((f) => !lines(other).has(f.at));
    console.log(`  ${title}: ${only.length}`);
    for (const f of only) console.log(`    ${f.at} ${f.what}`);
};
console.log(`  findings: kumorial ${mine.length}, textlint ${name} ${other.length} (compared by file and line)`);
show(`only kumorial (on lines textlint ${name} leaves alone)`, mine, other);
show(`only textlint ${name} (on lines kumorial leaves alone)`, other, mine);
EOF
"$work/ours/kumorial" --check --format=json "${files[@]}" >"$work/ours.json" || true

echo "corpus: ${#files[@]} entries, $(cat "${files[@]}" | wc -m) characters; short entry $(wc -m <"$work/short.txt")" \
    "characters, long entry $(wc -c <"$work/long.txt") bytes of UTF-8 ($(wc -m <"$work/long.txt") characters," \
    "32 KB in Shift_JIS)"
echo "kumorial: default rules; $(if : >"$work/empty.txt"; "$work/ours/kumorial" --check --rules=ra-nuki "$work/empty.txt" >/dev/null 2>&1; then
    echo "analyser open"; else echo "NO ANALYSER: the rules that read words are off"; fi)"
echo "cold: median of $runs runs of the whole command; warm: median time of one keystroke and a new check"
ours_cold=$(cold ours_cli)
ours_short=$(ours_warm "$work/short.txt" "$short_units")
ours_long=$(ours_warm "$work/long.txt" "$long_units")
for preset in J T; do
    case $preset in
    J) title="textlint $textlint_version + $preset_j" ;;
    T) title="textlint $textlint_version + $preset_t" ;;
    esac
    (cd "$scratch" && ./node_modules/.bin/textlint --config "rc-$preset.json" --format json "${files[@]}" \
        >"$work/textlint-$preset.json" 2>/dev/null) || true
    their_cold=$(cold textlint_cli "$preset")
    their_short=$(cd "$scratch" && node warm.mjs "rc-$preset.json" "$work/short.txt" 41)
    their_long=$(cd "$scratch" && node warm.mjs "rc-$preset.json" "$work/long.txt" 11)
    echo
    echo "== preset $preset: $title"
    printf '  %-34s %12s %12s %9s\n' "" "textlint ms" "kumorial ms" "ratio"
    row() { awk -v n="$1" -v t="$2" -v k="$3" -v g="$4" 'BEGIN {
        r = t / (k > 0 ? k : 0.0001); printf "  %-34s %12.3f %12.4f %8.1fx%s\n", n, t, k, r,
            (g ? (r >= 20 ? "  (target 20x: met)" : "  (target 20x: NOT MET)") : "") }'; }
    target=$([[ $preset == J ]] && echo 1 || echo 0)
    row "cold command line, whole corpus" "$their_cold" "$ours_cold" "$target"
    row "keystroke, short entry" "$their_short" "$ours_short" "$target"
    row "keystroke, 32 KB entry" "$their_long" "$ours_long" "$target"
    node "$work/diff.js" "$work/ours.json" "$work/textlint-$preset.json" "$preset"
done

# Real prose: the same rules, the same cold runs, and the findings rule by rule.
prose=$work/prose
python3 "$root/bench/proofread-realprose/extract.py" "$prose" 2>"$work/prose.txt"
prose_files=("$prose"/*.txt)
prose_chars=$(cat "${prose_files[@]}" | wc -m)
prose_bytes=$(cat "${prose_files[@]}" | wc -c)
echo
echo "== real prose: $(cat "$work/prose.txt") (manpages-ja $(dpkg-query -W -f='${Version}' manpages-ja 2>/dev/null))"
(cd "$prose" && "$work/ours/kumorial" --check --format=json *.txt >"$work/prose-ours.json") || true
(cd "$scratch" && ./node_modules/.bin/textlint --config rc-J.json --format json "${prose_files[@]}" \
    >"$work/prose-textlint.json" 2>/dev/null) || true
node -e '
const fs = require("fs");
const [ours, theirs, chars] = process.argv.slice(1);
const count = (list) => list.reduce((m, id) => m.set(id, (m.get(id) || 0) + 1), new Map());
const mine = count(JSON.parse(fs.readFileSync(ours, "utf8")).map((f) => f.rule));
const other = count(JSON.parse(fs.readFileSync(theirs, "utf8")).flatMap((r) => r.messages.map((m) => m.ruleId)));
const per = (n) => (n * 10000 / Number(chars)).toFixed(1);
const total = (m) => [...m.values()].reduce((a, b) => a + b, 0);
console.log("  findings per 10,000 characters, default rules");
console.log("  " + "kumorial rule".padEnd(24) + "findings".padStart(9) + "per 10k".padStart(9) +
    "   " + "textlint preset-japanese rule".padEnd(40) + "findings".padStart(9) + "per 10k".padStart(9));
const a = [...mine.entries()].sort((x, y) => y[1] - x[1]);
const b = [...other.entries()].sort((x, y) => y[1] - x[1]);
for (let i = 0; i < Math.max(a.length, b.length); ++i) {
    const l = a[i] ? "  " + a[i][0].padEnd(24) + String(a[i][1]).padStart(9) + per(a[i][1]).padStart(9) : " ".repeat(44);
    const r = b[i] ? "   " + b[i][0].padEnd(40) + String(b[i][1]).padStart(9) + per(b[i][1]).padStart(9) : "";
    console.log(l + r);
}
console.log("  " + "all".padEnd(24) + String(total(mine)).padStart(9) + per(total(mine)).padStart(9) + "   " +
    "all".padEnd(40) + String(total(other)).padStart(9) + per(total(other)).padStart(9) +
    (total(mine) <= total(other) ? "  (target: no more than textlint: met)" : "  (target: no more than textlint: NOT MET)"));
' "$work/prose-ours.json" "$work/prose-textlint.json" "$prose_chars"
ours_prose_cli() { (cd "$prose" && "$work/ours/kumorial" --check *.txt); }
textlint_prose_cli() { (cd "$scratch" && ./node_modules/.bin/textlint --config rc-J.json "${prose_files[@]}"); }
# Taken in turns, one run of each a round, so that a burst of load on this machine falls on
# both alike; the ratio is the median of the rounds' ratios.
rounds=$(for _ in $(seq 7); do
    a=$(now_ms); ours_prose_cli >/dev/null 2>&1 || true; b=$(now_ms)
    textlint_prose_cli >/dev/null 2>&1 || true; c=$(now_ms)
    awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { print b - a, c - b, (c - b) / (b - a) }'
done)
ours_prose=$(echo "$rounds" | awk '{ print $1 }' | median)
their_prose=$(echo "$rounds" | awk '{ print $2 }' | median)
prose_ratio=$(echo "$rounds" | awk '{ print $3 }' | median)
prose_inside=$(KUMORIAL_BENCH_PROSE=$prose QT_QPA_PLATFORM=offscreen "$bin_kumorial_bench" \
    --benchmark_filter='BM_ProofreadCorpus/1$|BM_ProofreadCorpusAnalyserOnly' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
        for (const row of JSON.parse(s).benchmarks.filter((b) => b.aggregate_name === "median"))
            console.log(`${row.run_name.startsWith("BM_ProofreadCorpusAnalyserOnly") ? "analyser alone" : "whole check"}: ${(row.bytes_per_second / 1e6).toFixed(2)} MB/s`); })')
printf '  %-34s %12s %12s %9s\n' "" "textlint ms" "kumorial ms" "ratio"
awk -v t="$their_prose" -v k="$ours_prose" -v r="$prose_ratio" 'BEGIN {
    printf "  %-34s %12.1f %12.1f %8.1fx%s\n", "cold command line, real prose", t, k, r,
        (r >= 20 ? "  (target 20x: met)" : "  (target 20x: NOT MET)") }'
awk -v b="$prose_bytes" -v k="$ours_prose" 'BEGIN { printf "  cold command line: %.2f MB/s of UTF-8 (%d bytes)\n", b / (k / 1000) / 1e6, b }'
echo "$prose_inside" | sed 's/^/  in one process, analyser open: /'

#!/usr/bin/env bash
# Time and peak memory of one check over a simulated cluster with many namespaces.
# Usage: bench/list_scale.sh [check] [namespaces] [objects per kind and namespace]
# e.g. bench/list_scale.sh pods 1000 20. Needs a build in $BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
check=${1:-pods}
namespaces=${2:-1000}
objects=${3:-20}
build=${BUILD_DIR:-build}

state=$(mktemp -d /tmp/orvasse-bench-XXXXXX)
trap 'exec 3>&-; sleep 0.2; rm -rf "$state"' EXIT
printf '{"scale": {"namespaces": %d, "objectsPerKind": %d}}\n' "$namespaces" "$objects" >"$state/scenario.json"

# The server lives while fd 3 (its stdin) is open.
mkfifo "$state/lifeline"
node tests/simcluster/server.js --scenario "$state/scenario.json" --state-dir "$state/sim" --no-request-log \
  --yaml2json "$build/tests/simcluster_yaml2json" <"$state/lifeline" >"$state/server.out" 2>&1 &
exec 3>"$state/lifeline"
for _ in $(seq 300); do
  grep -q '"ready":true' "$state/server.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '"ready":true' "$state/server.out" || { cat "$state/server.out" >&2; exit 1; }

run() {
  /usr/bin/time -f "%e %M %U %S" -o "$state/time" "$build/orvasse" --kubeconfig "$state/sim/kubeconfig" check "$check" \
    >"$state/out" 2>"$state/err" || true
  read -r seconds kib user sys <"$state/time"
  echo "$1: ${seconds} s (cpu ${user} s user, ${sys} s sys), peak RSS $((kib / 1024)) MiB, $(wc -l <"$state/out") report lines, $(wc -c <"$state/err") bytes on stderr"
}
echo "orvasse check $check over $namespaces namespaces x $objects objects"
run "first run"
run "second run"

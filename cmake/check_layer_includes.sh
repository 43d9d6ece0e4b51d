#!/usr/bin/env bash
# Fails, naming file, line and layer, for every #include "..." under src/ that reaches a layer
# its own layer may not use. Usage: check_layer_includes.sh LAYER_GRAPH SRC_DIR
# LAYER_GRAPH is written by cmake/Layers.cmake, one layer a line:
# "<layer> <dir>[,<dir>...] [<dep>[,<dep>...]]", dirs relative to SRC_DIR.
set -euo pipefail
graph=$(realpath "$1")
cd "$2"
shown=$(basename "$PWD")  # paths in messages start with it, as in the repository

declare -A layer_of_dir may_use
while read -r layer dirs deps || [ -n "$layer" ]; do
  [ -n "$layer" ] || continue
  for dir in ${dirs//,/ }; do layer_of_dir[$dir]=$layer; done
  may_use[$layer]=" $layer ${deps//,/ } "
done <"$graph"

# Sets found to the layer of a path below src/: that of the longest folder (or file) the graph
# names, or nothing.
layer_of() {
  local path=$1
  found=
  while [ -z "${layer_of_dir[$path]:-}" ]; do
    [[ $path == */* ]] || return 0
    path=${path%/*}
  done
  found=${layer_of_dir[$path]}
}

failures=0
while IFS= read -r file; do
  layer_of "$file"
  if [ -z "$found" ]; then
    echo "$shown/$file: in no layer; add its folder to a layer in src/CMakeLists.txt"
    failures=$((failures + 1))
  fi
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

# Each hit reads "<file>:<line>:#include "<path>"".
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ $rest =~ \"([^\"]*)\" ]]
  included=${BASH_REMATCH[1]}
  layer_of "$file"
  own=$found
  [ -n "$own" ] || continue  # reported above
  layer_of "$included"
  if [ -z "$found" ]; then
    echo "$shown/$file:$line: includes \"$included\", which is in no layer"
    failures=$((failures + 1))
  elif [[ ${may_use[$own]} != *" $found "* ]]; then
    echo "$shown/$file:$line: layer $own may not include \"$included\" of layer $found (it may use:${may_use[$own]% })"
    failures=$((failures + 1))
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  sed 's|^\./||' | sort -t: -k1,1 -k2,2n)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) outside the layer graph"
  exit 1
fi

#!/usr/bin/env bash
# The folders of src/ include one another only downwards: every include of a folder's file names
# a folder it may use, none climbs out with "..", and the graph of the folders has no cycle.
# Usage: include_graph.sh SRC_DIR
set -euo pipefail
src=$1

# The folders each folder may include, besides itself ("doors" are the mains in src/). Inside
# platform/, no concern includes another's but the files, the pictures and the process: printing
# and the replay never the window, the window never printing's internals; the browser's page takes
# the sharp scaler and, for its test hook, the replay's backend.
declare -A may=(
  [shell]=""
  [generation]="shell"
  [entry]="shell"
  [info]="shell"
  [presentation]="shell generation"
  [study]="shell generation"
  [platform/files]="shell platform/process"
  [platform/imaging]="shell platform/files"
  [platform/process]="shell"
  [platform/printing]="shell platform/files platform/process"
  [platform/replay]="shell platform/files"
  [platform/window]="shell platform/files platform/imaging platform/process"
  [platform/web]="shell platform/files platform/imaging platform/replay"
  [app/outputs]="shell generation study platform/files"
  [app/problem]="shell generation entry platform/files app/outputs"
  [app/book]="shell generation study entry info presentation platform/files app/outputs"
  [app/program]="shell generation study entry info presentation platform/files platform/imaging platform/process platform/printing platform/replay app/outputs app/problem app/book"
  [doors]="app/program app/problem app/book app/outputs shell platform/files platform/imaging platform/process platform/printing platform/replay platform/window platform/web"
)

# The folder of a path below src/ (or of a header as included): its first name, or its first two
# inside platform/ and app/, which hold one folder a concern.
folder_of() {
  local path=$1 first=${1%%/*}
  if [[ $first == platform || $first == app ]]; then
    local rest=${path#"$first"/}
    [[ $rest == */* ]] && first=$first/${rest%%/*}
  fi
  printf '%s' "$first"
}

# Within shell/, the engine uses the records, the numbers and the random source, never a screen's
# service.
declare -A only=(
  [generation]="shell/records.h shell/numbers.h shell/random.h"
  [study]="shell/records.h shell/numbers.h shell/random.h"
)

status=0
edges=()
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=doors
  [[ $rel == */* ]] && folder=$(folder_of "$rel")
  if [[ -z ${may[$folder]+set} ]]; then
    echo "$rel: $folder/ is a folder the layering does not know"
    status=1
    continue
  fi
  while IFS= read -r header; do
    if [[ $header == *..* || $header != */* ]]; then
      echo "$rel: includes \"$header\", which is not folder/file.h"
      status=1
      continue
    fi
    target=$(folder_of "$header")
    [[ $target == "$folder" ]] && continue
    if [[ " ${may[$folder]} " != *" $target "* ]]; then
      echo "$rel: $folder/ may not include $header"
      status=1
    elif [[ -n ${only[$folder]+set} && $target == shell && " ${only[$folder]} " != *" $header "* ]]; then
      echo "$rel: $folder/ uses of shell/ only ${only[$folder]}, not $header"
      status=1
    fi
    edges+=("$folder $target")
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)

# tsort names the folders of a loop on stderr.
if ! printf '%s\n' "${edges[@]}" | sort -u | tsort >/dev/null 2>"${TMPDIR:-/tmp}/kovir-tsort.$$"; then
  echo "the include graph of the folders has a cycle:"
  cat "${TMPDIR:-/tmp}/kovir-tsort.$$"
  status=1
fi
rm -f "${TMPDIR:-/tmp}/kovir-tsort.$$"
[[ $status -eq 0 ]] && echo "include graph: $(printf '%s\n' "${edges[@]}" | sort -u | tr '\n' ';')"
exit $status

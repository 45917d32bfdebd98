#!/usr/bin/env bash
# Regenerates ../vectors/: SCENARIO.gd (BinaryFormatter's bytes) and SCENARIO.json (`read` of
# it) for every scenario but "big" (10,000 stages, made when a test needs it). The files are
# deterministic; a test checks that the program still writes them byte for byte.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../vectors"
mkdir -p "$out"
for s in $("$here/save-file-check.sh" scenarios); do
  [[ $s == big ]] && continue
  rm -f "$out/$s.gd"
  "$here/save-file-check.sh" write "$s" "$out/$s.gd"
  "$here/save-file-check.sh" read "$out/$s.gd" > "$out/$s.json"
done
ls -l "$out"

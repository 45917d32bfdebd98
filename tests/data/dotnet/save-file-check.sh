#!/usr/bin/env bash
# Runs the save-file check program (SaveFileCheck.cs over GameRecords.cs, Mono's BinaryFormatter).
# Builds it on first use, or when a source is newer, into $SAVE_FILE_CHECK_BIN (default: a
# folder in the user's cache), under a lock so that tests starting together build it once.
# Needs Debian's mono-mcs and mono-runtime (scripts/deps.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="${SAVE_FILE_CHECK_BIN:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora-save-file-check}"
exe="$bin/save-file-check.exe"
lib="$bin/Assembly-CSharp.dll"

stale() {
  [[ -f "$exe" && -f "$lib" ]] || return 0
  [[ "$here/GameRecords.cs" -nt "$lib" || "$here/SaveFileCheck.cs" -nt "$exe" || "$here/GameRecords.cs" -nt "$exe" ]]
}
if stale; then
  if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
    echo "save-file-check: needs mcs and mono (apt-get install mono-mcs mono-runtime)" >&2
    exit 2
  fi
  mkdir -p "$bin"
  exec 9>"$bin/.lock"
  flock 9
  if stale; then
    tmp="$(mktemp -d "$bin/.build.XXXXXX")"
    mcs -nologo -warnaserror+ -target:library -out:"$tmp/Assembly-CSharp.dll" "$here/GameRecords.cs" >&2
    mcs -nologo -warnaserror+ -target:exe -out:"$tmp/save-file-check.exe" -r:"$tmp/Assembly-CSharp.dll" \
      "$here/SaveFileCheck.cs" >&2
    mv -f "$tmp/Assembly-CSharp.dll" "$lib"
    mv -f "$tmp/save-file-check.exe" "$exe"
    rmdir "$tmp"
  fi
  exec 9>&-
fi
exec mono "$exe" "$@"

#!/usr/bin/env bash
# Every script that README.md or the release's README tells a reader to run
# is executable as committed: its mode in git is 100755 (a clone gets the run
# bit from that, and chmod +x afterwards would leave the tree with changes,
# which scripts/release.sh refuses), and so is the file here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

status=0
names=$(grep -ohE '(^|[^A-Za-z0-9_./-])(scripts/[A-Za-z0-9_.-]+\.sh|\.ci/run)' \
          README.md docs/release-readme.txt | grep -oE '(scripts/.*|\.ci/run)$' | sort -u)
[ -n "$names" ] || { echo "scripts_executable: no script named in README.md" >&2; exit 1; }
in_git=false
git rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=true
for name in $names; do
  if [ ! -f "$name" ]; then
    echo "scripts_executable: $name is named but missing" >&2
    status=1
    continue
  fi
  if $in_git; then
    mode=$(git ls-files -s -- "$name" | cut -d ' ' -f 1)
    if [ "$mode" != 100755 ]; then
      echo "scripts_executable: $name is ${mode:-not} in git, not 100755 (git update-index --chmod=+x $name)" >&2
      status=1
    fi
  fi
  [ -x "$name" ] || { echo "scripts_executable: $name has no run bit here" >&2; status=1; }
done
[ "$status" -ne 0 ] || echo "scripts_executable: executable: $(echo $names)"
exit "$status"

#!/usr/bin/env bash
# Runs sqlmap against the search field and the login fields of the real
# program on 127.0.0.1; fails when sqlmap finds an injection or the program
# stops serving. The free clause is not probed: running a condition is its
# job (its refusals are tested by reliability_tests).
#
#   tests/reliability/sqlmap_probe.sh BUILD_DIR
set -euo pipefail
BUILD="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

coproc SERVE { "$BUILD/bin/reliability_serve"; }
serve_pid=$SERVE_PID
read -r ready port <&"${SERVE[0]}"
[ "$ready" = ready ] || { echo "the program did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/"

status=0
probe() {
  local name="$1" data="$2" params="$3"
  echo "sqlmap: $name ($params)"
  # The page's render number changes with every answer: sqlmap takes it
  # from a fresh page before each request, as the page's script does, and
  # follows the answer's redirect to the page with the result (a GET, not
  # the post once more).
  if ! timeout 900 sqlmap -u "$url" --data "$data" -p "$params" \
      --csrf-token=_render --csrf-url="${url}?token" --answers="resend original=N" \
      --dbms=Firebird --level=5 --risk=3 \
      --batch --disable-coloring --flush-session --output-dir="$WORK/$name" \
      >"$WORK/$name.log" 2>&1; then
    echo "sqlmap failed to run:" >&2
    tail -20 "$WORK/$name.log" >&2
    status=1
    return
  fi
  grep -E "requests|injectable|identified|WARNING|CRITICAL" "$WORK/$name.log" | tail -5
  if grep -qiE "identified the following injection point|is vulnerable" "$WORK/$name.log"; then
    echo "sqlmap found an injection in $name" >&2
    status=1
  fi
}

probe search "_page=1&_render=1&_ev=btnFilter&_arg=&edFilter=Zeit" edFilter
probe login "_page=1&_render=1&_ev=btnLogin&_arg=&edName=anna&edPasswort=falsch" "edName,edPasswort"

output=${SERVE[0]}
exec {SERVE[1]}>&-
cat <&"$output"
wait "$serve_pid" || { echo "the program did not keep serving" >&2; status=1; }
exit $status

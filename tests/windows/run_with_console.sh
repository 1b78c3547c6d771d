#!/bin/sh
# Runs a Windows test program under Wine with a console.
# Usage: run_with_console.sh WINE PROGRAM [ARGUMENT...]
#
# `script` gives Wine a pseudo-terminal, which Wine makes the program's
# console; standard output and error stay plain files, so the test report
# comes back through them while the console's drawing goes to the
# pseudo-terminal and is thrown away.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Each word quoted for the shell that script starts.
command=""
for word in "$@"; do
  quoted=$(printf '%s' "$word" | sed "s/'/'\\\\''/g")
  command="$command '$quoted'"
done

mkfifo "$work/typed"
script -qec "$command >'$work/report' 2>&1" /dev/null <"$work/typed" >/dev/null &
runner=$!
# Held open and silent for the whole run: at the end of its input script
# would type an end-of-file character into the console, which the tests
# would take for a key press.
exec 3>"$work/typed"
status=0
wait "$runner" || status=$?
exec 3>&-
cat "$work/report"
# A program that a console control event ends reports success under Wine:
# a test report without GoogleTest's closing summary counts as a failure.
if [ "$status" -eq 0 ] && ! grep -q '^\[  PASSED  \]' "$work/report"; then
  echo "run_with_console.sh: the program ended before its test summary" >&2
  status=1
fi
exit "$status"

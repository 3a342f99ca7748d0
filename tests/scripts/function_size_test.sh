#!/bin/sh
# The check of function lengths on a sample of what it must read right:
#   function_size_test.sh CHECK SAMPLE EXPECTED
# every function found with its length, and a function over the limit
# failing the check by name.
set -u
check=$1 sample=$2 expected=$3
out=$("$check" --list "$sample") || { echo "--list failed"; exit 1; }
if [ "$out" != "$(cat "$expected")" ]; then
  echo "the sample is read otherwise than expected:"
  echo "$out" | diff -u "$expected" -
  exit 1
fi
over=$("$check" --limit 5 "$sample")
rc=$?
if [ "$rc" != 1 ]; then
  echo "functions over 5 lines passed the check (exit $rc)"
  exit 1
fi
want="Functions over 5 lines (split each into named steps):
  $sample:41: Counter: 6 lines"
if [ "$over" != "$want" ]; then
  echo "the check named otherwise than expected:"
  echo "$over"
  exit 1
fi

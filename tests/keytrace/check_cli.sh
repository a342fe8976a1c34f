#!/bin/sh
# The keytrace program itself: a good script prints a trace and exits 0; a bad line is named on standard
# error with exit code 2 and nothing on standard output.
set -u
keytrace=$1
example=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$keytrace" "$example" >"$work/out" 2>"$work/err"; rc=$?
[ $rc -eq 0 ] || fail "example exited $rc: $(cat "$work/err")"
[ -s "$work/out" ] || fail "example printed nothing"
[ ! -s "$work/err" ] || fail "example wrote to standard error: $(cat "$work/err")"
grep -qv '^[0-9][0-9]* \(key [0-9a-f][0-9a-f] \(down\|up\)\|post .*\|mouse .*\|pulse\|sound [0-9a-f]*\)$' "$work/out" &&
  fail "unexpected output line: $(grep -v '^[0-9][0-9]* \(key\|post\|mouse\|pulse\|sound\)' "$work/out" | head -1)"

printf 'delay 250\nat 10 send 1e\nat 20 sned 9e\nrun 100\n' >"$work/bad.kts"
"$keytrace" "$work/bad.kts" >"$work/out" 2>"$work/err"; rc=$?
[ $rc -eq 2 ] || fail "bad script exited $rc, not 2"
[ ! -s "$work/out" ] || fail "bad script printed a trace"
grep -q 'bad.kts:3:' "$work/err" || fail "error does not name line 3: $(cat "$work/err")"

"$keytrace" "$work/missing.kts" >/dev/null 2>"$work/err"; rc=$?
[ $rc -eq 2 ] || fail "missing script exited $rc, not 2"
"$keytrace" >/dev/null 2>&1; rc=$?
[ $rc -eq 2 ] || fail "no arguments exited $rc, not 2"

# The same script read from standard input gives the same trace.
"$keytrace" "$example" >"$work/a" 2>/dev/null
"$keytrace" - <"$example" >"$work/b" 2>/dev/null
cmp -s "$work/a" "$work/b" || fail "standard input gives another trace"
echo ok

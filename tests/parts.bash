# A test script of parts ("if part NAME; then ... fi" at the start of a line) runs them all, or
# only the one that KOVIR_TEST_PART names: CTest makes each part a test of its own, and they run
# side by side. parts_done, at the end, fails when the part named was not there. fail() is the
# script's own.
PARTS_RUN=0
part() {
  [ -n "${KOVIR_TEST_PART:-}" ] && [ "$KOVIR_TEST_PART" != "$1" ] && return 1
  PARTS_RUN=$((PARTS_RUN + 1))
}
parts_done() {
  [ "$PARTS_RUN" -gt 0 ] || fail "no part named ${KOVIR_TEST_PART:-}"
}

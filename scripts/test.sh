#!/usr/bin/env bash
# Sets up, builds and runs every test: database tests on SQLite and on a throwaway
# PostgreSQL cluster that this script starts and stops. Exits non-zero on any failure.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" || exit 1

export KALO_TESTDB_DIR="${KALO_TESTDB_DIR:-$(mktemp -d /tmp/kalo-testdb.XXXXXX)}"
export KALO_TESTDB_PORT="${KALO_TESTDB_PORT:-55433}"
"$here/scripts/testdb.sh" start || { echo "could not start the PostgreSQL test cluster" >&2; exit 1; }
trap '"$here/scripts/testdb.sh" stop --remove' EXIT
eval "$("$here/scripts/testdb.sh" env)"

cd "$here/build"
ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the database tests, on a private port and socket
# folder. Usage: testdb.sh start | stop | env | status
set -euo pipefail
root="${KALO_TESTDB_DIR:-/tmp/kalo-testdb-$(id -u)}"
port="${KALO_TESTDB_PORT:-55432}"
user=kalo
password=kalo-test
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$pgbin" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

# initdb refuses root: as root the cluster belongs to the postgres system user.
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

running() { as_owner "$pgbin/pg_ctl" -D "$root/data" status >/dev/null 2>&1; }

case "${1:-}" in
start)
    if running; then exit 0; fi
    mkdir -p "$root"
    [ "$(id -u)" = 0 ] && chown postgres "$root"
    if [ ! -f "$root/data/PG_VERSION" ]; then
        pwfile="$root/pw"
        printf '%s\n' "$password" > "$pwfile"
        [ "$(id -u)" = 0 ] && chown postgres "$pwfile"
        as_owner "$pgbin/initdb" -D "$root/data" -U "$user" --pwfile="$pwfile" \
            --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 ||
            { cat "$root/initdb.log" >&2; exit 1; }
        rm -f "$pwfile"
    fi
    as_owner "$pgbin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
        -o "-p $port -k $root -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
        start >/dev/null || { cat "$root/server.log" >&2; exit 1; }
    ;;
stop)
    if running; then as_owner "$pgbin/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null; fi
    [ "${2:-}" = "--remove" ] && rm -rf "$root"
    exit 0
    ;;
env)
    running || { echo "echo 'test cluster not running: scripts/testdb.sh start' >&2"; exit 0; }
    echo "export KALO_TEST_PGHOST=127.0.0.1 KALO_TEST_PGPORT=$port KALO_TEST_PGUSER=$user KALO_TEST_PGPASSWORD=$password"
    ;;
status)
    running && echo running || echo stopped
    ;;
*)
    echo "usage: $0 start|stop [--remove]|env|status" >&2; exit 2 ;;
esac

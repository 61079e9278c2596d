#!/usr/bin/env bash
# Starts what the tests need, runs the command after "--" with it, then stops it all.
#   PostgreSQL 15 on 127.0.0.1 in a private data folder, with the test databases,
#   the ODBC driver name "SQL Server" mapped to psqlODBC in a private ODBCSYSINI folder,
#   and an Xvfb display when there is none.
# Usage: scripts/test-services.sh -- ctest ...
set -euo pipefail

[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 -- command [args...]" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$PGBIN/initdb" ] || { echo "test-services: PostgreSQL server not installed (run scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/dorvane-services.XXXXXX)
chmod 755 "$work"
pgrun="$work/pg"          # owned by the server's user: socket and log
pgdata="$pgrun/data"
port=${DORV_TEST_PGPORT:-5432}
dbuser=dorvtest
dbpass=${DORV_TEST_DB_PASSWORD:-dorvtest-pw}
xvfb_pid=""

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

cleanup() {
  set +e
  if [ -f "$pgdata/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  echo "test-services: port $port on 127.0.0.1 is in use; set DORV_TEST_PGPORT or stop that server" >&2
  exit 1
fi

mkdir -p "$pgdata"
[ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$pgrun"
as_pg "$PGBIN/initdb" -D "$pgdata" -U postgres -A trust --auth-host=scram-sha-256 \
  --encoding=UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1 \
  || { cat "$work/initdb.log" >&2; exit 1; }
cat >> "$pgdata/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$pgrun'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
as_pg "$PGBIN/pg_ctl" -D "$pgdata" -l "$pgrun/postgres.log" -w -t 60 start >/dev/null \
  || { cat "$pgrun/postgres.log" >&2; exit 1; }

psql_admin() { as_pg psql -h "$pgrun" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "$@"; }
psql_admin -d postgres -c "CREATE ROLE $dbuser LOGIN PASSWORD '$dbpass'"
# A second login whose password holds the connection-string separators.
quser=dorvquote
qpass='p;w{d}}=1'
psql_admin -d postgres -c "CREATE ROLE $quser LOGIN PASSWORD '$qpass'"
# dorvvault: the transit server's suites, which empty and fill Transits, on their own.
for db in dorvtest dorvremote dorvvault; do
  psql_admin -d postgres -c "CREATE DATABASE $db OWNER $dbuser"
  psql_admin -d "$db" -c "CREATE SCHEMA dbo AUTHORIZATION $dbuser; ALTER DATABASE $db SET search_path TO dbo;"
  # The SQL Server tables of the later pieces, one file each, applied in name order.
  if [ -d "$root/scripts/sql" ]; then
    for f in $(ls "$root"/scripts/sql/*.sql 2>/dev/null | sort); do
      PGPASSWORD="$dbpass" psql -h 127.0.0.1 -p "$port" -U "$dbuser" -d "$db" -v ON_ERROR_STOP=1 -q -f "$f"
    done
  fi
done

# "SQL Server" is psqlODBC here; at a site odbcinst.ini maps it to FreeTDS.
# The Unicode build: the wrapper speaks to the driver through the wide functions only.
driver=$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -n1)
[ -n "$driver" ] || { echo "test-services: psqlODBC not installed" >&2; exit 1; }
mkdir -p "$work/odbc"
cat > "$work/odbc/odbcinst.ini" <<INI
[SQL Server]
Description = psqlODBC standing in for SQL Server in tests
Driver = $driver
INI
: > "$work/odbc/odbc.ini"

export ODBCSYSINI="$work/odbc"
export ODBCINI="$work/odbc/odbc.ini"
export DORV_TEST_DB_SERVER=127.0.0.1
export DORV_TEST_DB_PORT="$port"
# The designer's connection strings name no port ("Server=host,1433"): psqlODBC then
# leaves the port to libpq, which takes it from PGPORT.
export PGPORT="$port"
export DORV_TEST_DB_NAME=dorvtest
export DORV_TEST_DB_REMOTE_NAME=dorvremote
export DORV_TEST_DB_VAULT_NAME=dorvvault
export DORV_TEST_DB_USER="$dbuser"
export DORV_TEST_DB_PASSWORD="$dbpass"
export DORV_TEST_DB_QUOTE_USER="$quser"
export DORV_TEST_DB_QUOTE_PASSWORD="$qpass"
export DORV_TEST_SERVICES=1

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  # Xvfb picks a free display itself and writes its number: two runs started at once
  # never share (and then lose) one display.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
  [ -s "$work/xvfb.display" ] || { cat "$work/xvfb.log" >&2; echo "test-services: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' < "$work/xvfb.display")"
fi

set +e
"$@"
rc=$?
exit $rc

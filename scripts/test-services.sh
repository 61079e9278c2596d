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

work=$(mktemp -d /tmp/dorvane-services.XXXXXX)
chmod 755 "$work"
pgdir="$work/pg"          # owned by the server's user: data, socket and log
port=${DORV_TEST_PGPORT:-5432}
dbuser=dorvtest
dbpass=${DORV_TEST_DB_PASSWORD:-dorvtest-pw}
export DORV_TEST_DB_PASSWORD="$dbpass"

cleanup() {
  set +e
  bash "$here/pg-cluster.sh" stop "$pgdir" fast >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  echo "test-services: port $port on 127.0.0.1 is in use; set DORV_TEST_PGPORT or stop that server" >&2
  exit 1
fi

# The shared test cluster: the test databases with the site tables (see pg-cluster.sh).
bash "$here/pg-cluster.sh" init "$pgdir" 127.0.0.1 "$port"
quser=dorvquote
qpass='p;w{d}}=1'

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
# Without it psqlODBC derives the client encoding by calling setlocale(LC_CTYPE, "") on every
# connect, which frees the locale name other threads (HarfBuzz in the picture banner) read.
# The wide functions exchange UTF-8 with the server either way.
export PGCLIENTENCODING=UTF8
export DORV_TEST_DB_SERVER=127.0.0.1
export DORV_TEST_DB_PORT="$port"
# The designer's connection strings name no port ("Server=host,1433"): psqlODBC then
# leaves the port to libpq, which takes it from PGPORT.
export PGPORT="$port"
export DORV_TEST_DB_NAME=dorvtest
export DORV_TEST_DB_REMOTE_NAME=dorvremote
export DORV_TEST_DB_VAULT_NAME=dorvvault
export DORV_TEST_DB_UPLINK_NAME=dorvuplink
export DORV_TEST_DB_MIRROR_NAME=dorvmirror
export DORV_TEST_DB_USER="$dbuser"
export DORV_TEST_DB_PASSWORD="$dbpass"
export DORV_TEST_DB_QUOTE_USER="$quser"
export DORV_TEST_DB_QUOTE_PASSWORD="$qpass"
export DORV_TEST_SERVICES=1

set +e
if [ -z "${DISPLAY:-}" ]; then
  # One display for the whole run, started and ended the way each case's own one is.
  "$here/own-display.sh" "$@"
else
  "$@"
fi
rc=$?
exit $rc

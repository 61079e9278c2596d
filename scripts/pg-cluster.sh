#!/usr/bin/env bash
# A PostgreSQL cluster in a folder of its own, as the tests use it.
#   pg-cluster.sh init  DIR ADDRESS PORT [--durable]   make it, start it, add the test logins,
#                                                      databases (schema dbo) and the site tables
#   pg-cluster.sh start DIR                            start it again
#   pg-cluster.sh stop  DIR [fast|immediate]           stop it (immediate: as if it crashed)
#   pg-cluster.sh remove DIR                           stop it and remove the folder
# --durable keeps synchronous_commit on, so that an acknowledged commit survives a crash.
# Logins: dorvtest (password $DORV_TEST_DB_PASSWORD, default dorvtest-pw) and dorvquote, whose
# password holds the connection-string separators. Run as root, the server runs as postgres.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$PGBIN/initdb" ] || { echo "pg-cluster: PostgreSQL server not installed (run scripts/install-deps.sh)" >&2; exit 1; }

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 init|start|stop|remove DIR ..." >&2; exit 2; }
pgdata="$dir/data"

case "$cmd" in
init)
  address=${3:?address}; port=${4:?port}; durable=${5:-}
  dbuser=dorvtest
  dbpass=${DORV_TEST_DB_PASSWORD:-dorvtest-pw}
  mkdir -p "$pgdata"
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir"
  as_pg "$PGBIN/initdb" -D "$pgdata" -U postgres -A trust --auth-host=scram-sha-256 \
    --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  if [ "$durable" = "--durable" ]; then sync_commit=on; else sync_commit=off; fi
  as_pg tee -a "$pgdata/postgresql.conf" >/dev/null <<CONF
listen_addresses = '$address'
port = $port
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = $sync_commit
full_page_writes = off
max_connections = 200
CONF
  as_pg "$PGBIN/pg_ctl" -D "$pgdata" -l "$dir/postgres.log" -w -t 60 start >/dev/null \
    || { cat "$dir/postgres.log" >&2; exit 1; }
  psql_admin() { as_pg psql -h "$dir" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "$@"; }
  psql_admin -d postgres -c "CREATE ROLE $dbuser LOGIN PASSWORD '$dbpass'"
  psql_admin -d postgres -c "CREATE ROLE dorvquote LOGIN PASSWORD 'p;w{d}}=1'"
  # dorvvault, dorvuplink and dorvmirror: suites that empty and fill their tables, each on
  # its own database (the transit server, the local uplink, the remote mirror's site);
  # dorvremote is the remote mirror's remote server.
  for db in dorvtest dorvremote dorvvault dorvuplink dorvmirror; do
    psql_admin -d postgres -c "CREATE DATABASE $db OWNER $dbuser"
    psql_admin -d "$db" -c "CREATE SCHEMA dbo AUTHORIZATION $dbuser; ALTER DATABASE $db SET search_path TO dbo;"
    # The site tables, one file each, applied in name order.
    for f in $(ls "$root"/scripts/sql/*.sql 2>/dev/null | sort); do
      PGPASSWORD="$dbpass" psql -h "$dir" -p "$port" -U "$dbuser" -d "$db" -v ON_ERROR_STOP=1 -q -f "$f"
    done
  done
  ;;
start)
  as_pg "$PGBIN/pg_ctl" -D "$pgdata" -l "$dir/postgres.log" -w -t 60 start >/dev/null \
    || { tail -n 20 "$dir/postgres.log" >&2; exit 1; }
  ;;
stop)
  mode=${3:-fast}
  if [ -f "$pgdata/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$pgdata" -m "$mode" -w -t 60 stop >/dev/null
  fi
  ;;
remove)
  if [ -f "$pgdata/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$pgdata" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 init|start|stop|remove DIR ..." >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Throw-away MariaDB and PostgreSQL servers for the tests: loopback only, free
# ports, data and sockets in one temporary folder (in /dev/shm when it has
# room, else $TMPDIR or /tmp; VANTO_TEST_SERVERS_TMP overrides), a password
# made per run. Firebird runs embedded in the test processes (no server and
# no system service): its database files and lock files lie in the same
# folder, which only its owner can enter; the tests copy an empty template.
#
#   eval "$(bash scripts/test-servers.sh start)"   # starts both, prints export lines
#   bash scripts/test-servers.sh start mariadb       # MariaDB alone
#   bash scripts/test-servers.sh stop [FOLDER]       # stops them and removes the folder
#   bash scripts/test-servers.sh restart-mariadb [FOLDER]  # stops MariaDB and starts it
#                                                    # again on its port (reconnect tests)
#
# FOLDER defaults to $VANTO_TEST_SERVERS_DIR, which start exports. The export
# lines are also kept in FOLDER/env.sh (mode 0600).
set -euo pipefail

TEST_USER=vanto_test
FB_TEST_USER=VANTO_TEST
TEST_DB=vanto_test
MARKER=.vanto-test-servers
WAIT_SECONDS=${VANTO_TEST_SERVER_WAIT:-60}

log() { echo "test-servers: $*" >&2; }
die() { log "error: $*"; exit 1; }
# The folder is removed on failure, so show the end of the server's log now.
die_log() {
  if [ -s "$1" ]; then log "last lines of $(basename "$1"):"; tail -n 20 "$1" >&2; fi
  die "$2"
}

is_root() { [ "$(id -u)" -eq 0 ]; }

pg_bindir() {
  if [ -n "${VANTO_PG_BIN:-}" ]; then echo "$VANTO_PG_BIN"; return; fi
  local d
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    if [ -x "$d/initdb" ]; then echo "$d"; return; fi
  done
  die "PostgreSQL server binaries not found (install postgresql: bash scripts/install-deps.sh)"
}

find_tool() {
  local name=$1 p
  p=$(command -v "$name" 2>/dev/null || true)
  [ -z "$p" ] && [ -x "/usr/sbin/$name" ] && p=/usr/sbin/$name
  [ -n "$p" ] || die "$name not found (install it: bash scripts/install-deps.sh)"
  echo "$p"
}

# As root the PostgreSQL tools must run as the postgres user; otherwise as ourselves.
as_pg() {
  if is_root; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
  local p i
  for i in $(seq 1 50); do
    p=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if ! port_in_use "$p"; then echo "$p"; return; fi
  done
  die "no free port found on 127.0.0.1"
}

# Server data goes to a memory file system when there is room: the tests'
# many CREATE TABLE statements are bound by fsync on a disk.
servers_parent() {
  if [ -n "${VANTO_TEST_SERVERS_TMP:-}" ]; then echo "$VANTO_TEST_SERVERS_TMP"; return; fi
  local avail
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    avail=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
    if [ -n "$avail" ] && [ "$avail" -ge $((2 * 1024 * 1024)) ]; then echo /dev/shm; return; fi
  fi
  echo "${TMPDIR:-/tmp}"
}

random_password() {
  od -An -N18 -tx1 /dev/urandom | tr -d ' \n'
}

# Starts the test MariaDB of folder MDIR on PORT in the background and writes
# its pid to MDIR/server.pid: the one command line that start and restart use.
#   launch_mariadbd MARIADBD MDIR PORT [--user=root]
launch_mariadbd() {
  local bin=$1 mdir=$2 port=$3
  shift 3
  # Its own folder for internal temporary tables: with the /tmp that other
  # servers share, its catalogue queries died of signal 11 making one.
  mkdir -p -m 700 "$mdir/tmp"
  setsid "$bin" --no-defaults "$@" --datadir="$mdir/data" --socket="$mdir/mysqld.sock" \
    --port="$port" --bind-address=127.0.0.1 --skip-networking=0 --skip-name-resolve \
    --pid-file="$mdir/mariadbd.pid" --log-error="$mdir/error.log" --tmpdir="$mdir/tmp" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-connections=500 --innodb-buffer-pool-size=64M --innodb-use-native-aio=0 \
    --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
    </dev/null >>"$mdir/mariadbd.out" 2>&1 &
  echo "$!" >"$mdir/server.pid"
}

start_mariadb() {
  local dir=$1 pw=$2
  local mdir=$dir/mariadb data sock pid port attempt i
  local install_db mariadbd client admin
  install_db=$(find_tool mariadb-install-db)
  mariadbd=$(find_tool mariadbd)
  client=$(find_tool mariadb)
  admin=$(find_tool mariadb-admin)
  data=$mdir/data
  sock=$mdir/mysqld.sock
  mkdir -m 700 "$mdir"

  local user_opt=()
  is_root && user_opt=(--user=root)

  if ! "$install_db" --no-defaults --auth-root-authentication-method=normal "${user_opt[@]}" \
      --datadir="$data" --skip-test-db >"$mdir/install.log" 2>&1; then
    die_log "$mdir/install.log" "mariadb-install-db failed"
  fi

  for attempt in 1 2 3; do
    port=$(pick_port)
    launch_mariadbd "$mariadbd" "$mdir" "$port" "${user_opt[@]}"
    pid=$(cat "$mdir/server.pid")
    for i in $(seq 1 $((WAIT_SECONDS * 4))); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if "$admin" --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
        break
      fi
      sleep 0.25
    done
    if kill -0 "$pid" 2>/dev/null; then
      "$admin" --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1 \
        || die_log "$mdir/error.log" "MariaDB did not accept connections within ${WAIT_SECONDS}s"
      break
    fi
    if grep -qi "address already in use" "$mdir/error.log" 2>/dev/null && [ "$attempt" -lt 3 ]; then
      log "port $port was taken, trying another"
      continue
    fi
    die_log "$mdir/error.log" "MariaDB server exited during start"
  done

  # The password is our own hex string, so it cannot break the statement.
  # Root keeps only its socket login (the folder is 0700): no password-less
  # root over TCP.
  "$client" --no-defaults --socket="$sock" -uroot <<SQL
DELETE FROM mysql.global_priv WHERE User = 'root' AND Host <> 'localhost';
DELETE FROM mysql.global_priv WHERE User = '';
FLUSH PRIVILEGES;
CREATE USER '$TEST_USER'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$TEST_USER'@'localhost' IDENTIFIED BY '$pw';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER, REFERENCES,
  CREATE TEMPORARY TABLES, LOCK TABLES, EXECUTE, CREATE VIEW, SHOW VIEW,
  CREATE ROUTINE, ALTER ROUTINE, EVENT, TRIGGER ON *.* TO '$TEST_USER'@'127.0.0.1';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER, REFERENCES,
  CREATE TEMPORARY TABLES, LOCK TABLES, EXECUTE, CREATE VIEW, SHOW VIEW,
  CREATE ROUTINE, ALTER ROUTINE, EVENT, TRIGGER ON *.* TO '$TEST_USER'@'localhost';
CREATE DATABASE $TEST_DB CHARACTER SET utf8mb4;
SQL
  # Prove the way the tests connect: TCP, test user, password.
  MYSQL_PWD=$pw "$client" --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -u"$TEST_USER" \
    -e 'SELECT 1' "$TEST_DB" >/dev/null \
    || die_log "$mdir/error.log" "MariaDB test user cannot log in over TCP"
  MARIADB_PORT=$port
  log "MariaDB ready on 127.0.0.1:$port"
}

start_postgres() {
  local dir=$1 pw=$2
  local pdir=$dir/postgresql bin data port attempt
  bin=$(pg_bindir)
  data=$pdir/data
  mkdir -m 700 "$pdir"
  if is_root; then
    getent passwd postgres >/dev/null || die "user postgres missing (install postgresql: bash scripts/install-deps.sh)"
    chown postgres: "$pdir"
  fi

  if ! as_pg "$bin/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 --no-sync --no-instructions >"$dir/postgres-initdb.log" 2>&1; then
    die_log "$dir/postgres-initdb.log" "initdb failed"
  fi
  # Throw-away data: durability is not wanted, speed is. Local socket in the
  # data folder (mode 0700), so trust there reaches only its owner.
  cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$data'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
CONF

  for attempt in 1 2 3; do
    port=$(pick_port)
    echo "port = $port" >>"$data/postgresql.conf"
    if as_pg "$bin/pg_ctl" -D "$data" -l "$pdir/server.log" -w -t "$WAIT_SECONDS" start \
        </dev/null >>"$dir/postgres-ctl.log" 2>&1; then
      break
    fi
    if grep -qi "address already in use\|could not bind" "$pdir/server.log" 2>/dev/null && [ "$attempt" -lt 3 ]; then
      log "port $port was taken, trying another"
      as_pg "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
      continue
    fi
    die_log "$pdir/server.log" "PostgreSQL did not accept connections within ${WAIT_SECONDS}s"
  done

  as_pg "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$data" -p "$port" -U postgres -d postgres \
    -v usr="$TEST_USER" -v db="$TEST_DB" >/dev/null <<SQL
\\set pw '$pw'
CREATE ROLE :"usr" LOGIN CREATEDB PASSWORD :'pw';
CREATE DATABASE :"db" OWNER :"usr";
SQL
  PGPASSWORD=$pw PGCONNECT_TIMEOUT=10 "$bin/psql" -X -q -h 127.0.0.1 -p "$port" -U "$TEST_USER" \
    -d "$TEST_DB" -c 'SELECT 1' >/dev/null \
    || die_log "$pdir/server.log" "PostgreSQL test user cannot log in over TCP"
  POSTGRES_PORT=$port
  log "PostgreSQL ready on 127.0.0.1:$port"
}

# The embedded engine opens the files itself and checks no password: the
# folder's mode 0700 is what keeps others out.
start_firebird() {
  local dir=$1 pw=$2
  local fdir=$dir/firebird isql
  isql=$(find_tool isql-fb)
  [ -f /usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so ] \
    || ls /usr/lib/*/firebird/3.0/plugins/libEngine12.so >/dev/null 2>&1 \
    || die "Firebird engine not found (install firebird3.0-server-core: bash scripts/install-deps.sh)"
  mkdir -m 700 "$fdir" "$fdir/lock"
  # The path is our own folder name, so it cannot break the statement.
  if ! FIREBIRD_LOCK=$fdir/lock "$isql" -q >"$fdir/create.log" 2>&1 <<SQL
CREATE DATABASE '$fdir/template.fdb' USER '$FB_TEST_USER' PASSWORD '$pw' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;
COMMIT;
SQL
  then
    die_log "$fdir/create.log" "creating the Firebird template database failed"
  fi
  [ -s "$fdir/template.fdb" ] || die_log "$fdir/create.log" "no Firebird template database was made"
  FIREBIRD_DIR=$fdir
  log "Firebird (embedded) ready in $fdir"
}

stop_servers() {
  local dir=$1 pid i
  [ -d "$dir" ] || { log "nothing to stop: $dir does not exist"; return 0; }
  [ -f "$dir/$MARKER" ] || die "$dir is not a test-servers folder; not touching it"

  if [ -f "$dir/postgresql/data/postmaster.pid" ]; then
    local bin
    bin=$(pg_bindir)
    as_pg "$bin/pg_ctl" -D "$dir/postgresql/data" -m fast -w -t 30 stop >/dev/null 2>&1 \
      || as_pg "$bin/pg_ctl" -D "$dir/postgresql/data" -m immediate -w -t 30 stop >/dev/null 2>&1 \
      || log "PostgreSQL in $dir did not stop"
  fi

  if [ -f "$dir/mariadb/server.pid" ]; then
    pid=$(cat "$dir/mariadb/server.pid")
    # Only the server we started: the pid must still be a mariadbd.
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "mariadbd" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      for i in $(seq 1 120); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
      done
      if kill -0 "$pid" 2>/dev/null; then
        log "MariaDB did not stop in 30s, killing it"
        kill -KILL "$pid" 2>/dev/null || true
      fi
    fi
  fi
  rm -rf -- "$dir"
}

# Stops the MariaDB server of FOLDER and starts it again with the same data,
# socket and port, so that clients see their connection go away.
restart_mariadb() {
  local dir=$1 mdir pid port i mariadbd admin
  [ -f "$dir/$MARKER" ] || die "$dir is not a test-servers folder; not touching it"
  mdir=$dir/mariadb
  mariadbd=$(find_tool mariadbd)
  admin=$(find_tool mariadb-admin)
  port=$(sed -n 's/^export VANTO_TEST_MYSQL_PORT=//p' "$dir/env.sh")
  [ -n "$port" ] || die "no MariaDB port in $dir/env.sh"
  pid=$(cat "$mdir/server.pid")
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "mariadbd" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 120); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -0 "$pid" 2>/dev/null && die "MariaDB did not stop in 30s"
  fi
  local user_opt=()
  is_root && user_opt=(--user=root)
  launch_mariadbd "$mariadbd" "$mdir" "$port" "${user_opt[@]}"
  pid=$(cat "$mdir/server.pid")
  for i in $(seq 1 $((WAIT_SECONDS * 4))); do
    kill -0 "$pid" 2>/dev/null || die_log "$mdir/error.log" "MariaDB exited during restart"
    if "$admin" --no-defaults --socket="$mdir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      log "MariaDB restarted on 127.0.0.1:$port"
      return 0
    fi
    sleep 0.25
  done
  die_log "$mdir/error.log" "MariaDB did not accept connections within ${WAIT_SECONDS}s after the restart"
}

cmd_start() {
  local pw
  # Global: the exit trap needs it after this function has returned.
  base=$(mktemp -d "$(servers_parent)/vanto-servers.XXXXXX")
  touch "$base/$MARKER"
  # The postgres user must be able to enter the folder to reach its own part.
  is_root && chmod 711 "$base"
  trap 'rc=$?; if [ $rc -ne 0 ]; then stop_servers "$base" || true; fi' EXIT

  pw=$(random_password)
  start_mariadb "$base" "$pw"
  # "start mariadb": a MariaDB of its own (a test that restarts it disturbs nobody).
  POSTGRES_PORT=
  [ "${1:-}" = mariadb ] || start_postgres "$base" "$pw"
  FIREBIRD_DIR=
  [ "${1:-}" = mariadb ] || start_firebird "$base" "$pw"

  local env_file=$base/env.sh
  (
    umask 077
    {
      printf 'export VANTO_TEST_SERVERS_DIR=%q\n' "$base"
      printf 'export VANTO_TEST_MYSQL_HOST=127.0.0.1\n'
      printf 'export VANTO_TEST_MYSQL_PORT=%q\n' "$MARIADB_PORT"
      printf 'export VANTO_TEST_MYSQL_USER=%q\n' "$TEST_USER"
      printf 'export VANTO_TEST_MYSQL_PASSWORD=%q\n' "$pw"
      printf 'export VANTO_TEST_MYSQL_DB=%q\n' "$TEST_DB"
      printf 'export VANTO_TEST_PG_HOST=127.0.0.1\n'
      printf 'export VANTO_TEST_PG_PORT=%q\n' "$POSTGRES_PORT"
      printf 'export VANTO_TEST_PG_USER=%q\n' "$TEST_USER"
      printf 'export VANTO_TEST_PG_PASSWORD=%q\n' "$pw"
      printf 'export VANTO_TEST_PG_DB=%q\n' "$TEST_DB"
      if [ -n "$FIREBIRD_DIR" ]; then
        printf 'export VANTO_TEST_FB_DIR=%q\n' "$FIREBIRD_DIR"
        printf 'export VANTO_TEST_FB_USER=%q\n' "$FB_TEST_USER"
        printf 'export VANTO_TEST_FB_PASSWORD=%q\n' "$pw"
        printf 'export FIREBIRD_LOCK=%q\n' "$FIREBIRD_DIR/lock"
      fi
    } >"$env_file"
  )
  trap - EXIT
  cat "$env_file"
  log "servers in $base; stop them with: bash scripts/test-servers.sh stop $base"
}

case "${1:-}" in
  start) cmd_start "${2:-}" ;;
  stop)
    dir=${2:-${VANTO_TEST_SERVERS_DIR:-}}
    [ -n "$dir" ] || die "stop needs the folder that start printed (or VANTO_TEST_SERVERS_DIR)"
    stop_servers "$dir"
    ;;
  restart-mariadb)
    dir=${2:-${VANTO_TEST_SERVERS_DIR:-}}
    [ -n "$dir" ] || die "restart-mariadb needs the folder that start printed (or VANTO_TEST_SERVERS_DIR)"
    restart_mariadb "$dir"
    ;;
  *)
    echo "usage: $0 start | stop [FOLDER] | restart-mariadb [FOLDER]" >&2
    exit 2
    ;;
esac

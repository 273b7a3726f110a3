#!/usr/bin/env bash
# Installs what is missing, builds, and starts the REST server in the foreground; Ctrl+C stops it.
#
# With --config FILE (or TARVIK_SERVER_CONFIG) the server runs on that configuration and nothing
# else is made. Without one, a server folder of the user's is made on the first run and reused
# afterwards: TARVIK_SERVER_HOME when set, else tarvik-server under XDG_DATA_HOME (by default
# ~/.local/share/tarvik-server), or /var/lib/tarvik-server when run as root. It holds
#   postgres/        a PostgreSQL cluster on 127.0.0.1 (its port in postgres/port), owned by the
#                    user, or by the unprivileged user "postgres" when run as root
#   secrets/         the JWT secret, the tenant key and the database password (0600)
#   tarvik-server.ini, server.crt, server.key, email/, tarvik-server.log
# The cluster started here stops after the server.
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$(pwd)

CONFIG=${TARVIK_SERVER_CONFIG:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --config) [ $# -ge 2 ] || { echo "run-server.sh: --config precisa do nome do arquivo" >&2; exit 2; }
              CONFIG=$2; shift 2 ;;
    *) echo "uso: bash scripts/run-server.sh [--config ARQUIVO]" >&2; exit 2 ;;
  esac
done
[ -z "$CONFIG" ] || CONFIG=$(realpath "$CONFIG")
if [ -n "$CONFIG" ] && [ ! -r "$CONFIG" ]; then
  echo "run-server.sh: arquivo de configuração não encontrado: $CONFIG" >&2
  exit 1
fi

bash scripts/install-deps.sh
bash scripts/build.sh
SERVER="$REPO/${BUILD_DIR:-build}/server/main/tarvik_server"

# Everything made below is readable by its owner only.
umask 077

ini_value() { # key file
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$2" | tail -n 1
}

PG_STARTED=""
PG_BIN=""
PG_DIR=""
PG_OWNER=""
as_cluster_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_cluster() {
  if [ -n "$PG_STARTED" ]; then
    as_cluster_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null || true
    echo "Banco de dados parado."
    PG_STARTED=""
  fi
}
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
random_hex() { # bytes
  od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'
}
# A secret kept in its own file, made once.
secret() { # name bytes
  local file="$HOME_DIR/secrets/$1"
  [ -s "$file" ] || random_hex "$2" > "$file"
  cat "$file"
}

# Starts the folder's cluster, making it on the first run; sets PG_PORT.
start_cluster() {
  PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$PG_BIN" ] || { echo "run-server.sh: PostgreSQL não encontrado" >&2; exit 1; }
  PG_DIR="$HOME_DIR/postgres"
  PG_OWNER=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then PG_OWNER=postgres; fi
  if [ ! -f "$PG_DIR/data/PG_VERSION" ]; then
    rm -rf "$PG_DIR"
    mkdir -p "$PG_DIR"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$PG_DIR"
    # Peer login on the folder's socket for the owner, passwords on the loopback address.
    as_cluster_owner "$PG_BIN/initdb" -D "$PG_DIR/data" -U "$PG_OWNER" --auth-local=peer \
      --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  fi
  if [ -s "$PG_DIR/port" ]; then
    PG_PORT=$(cat "$PG_DIR/port")
  else
    PG_PORT=$((20000 + RANDOM % 30000))
    while port_in_use "$PG_PORT"; do PG_PORT=$((PG_PORT + 1)); done
    echo "$PG_PORT" > "$PG_DIR/port"
  fi
  if as_cluster_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" status >/dev/null 2>&1; then
    echo "Banco de dados já em execução em 127.0.0.1:$PG_PORT."
    return
  fi
  if port_in_use "$PG_PORT"; then
    echo "run-server.sh: a porta $PG_PORT do banco de dados (guardada em $PG_DIR/port) está ocupada." >&2
    exit 1
  fi
  # Its own session: the Ctrl+C meant for the server does not reach the database.
  if ! as_cluster_owner setsid -w "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
       -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1" start >/dev/null; then
    echo "run-server.sh: o banco de dados não iniciou; fim do seu log:" >&2
    tail -n 20 "$PG_DIR/server.log" >&2 || true
    exit 1
  fi
  PG_STARTED=1
  echo "Banco de dados em 127.0.0.1:$PG_PORT."
}

psql_admin() { # database; SQL on standard input
  as_cluster_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_DIR" -p "$PG_PORT" -U "$PG_OWNER" -d "$1" >/dev/null
}

# The server's role and databases; the password is set again each run from its file.
prepare_databases() {
  local password
  password=$(secret database_password 24)
  # printf is a builtin: the password never shows in the process list.
  printf "DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tarvik') THEN CREATE ROLE tarvik LOGIN; END IF;
END \$\$;
SET password_encryption = 'scram-sha-256';
ALTER ROLE tarvik PASSWORD '%s';\n" "$password" | psql_admin postgres
  local db
  for db in tarvik_acesso tarvik_log; do
    if ! as_cluster_owner "$PG_BIN/psql" -X -tA -h "$PG_DIR" -p "$PG_PORT" -U "$PG_OWNER" -d postgres \
         -c "SELECT 1 FROM pg_database WHERE datname = '$db'" | grep -q 1; then
      echo "CREATE DATABASE $db OWNER tarvik;" | psql_admin postgres
    fi
  done
}

make_certificate() {
  [ -s "$HOME_DIR/server.crt" ] && [ -s "$HOME_DIR/server.key" ] && return
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$HOME_DIR/server.key" -out "$HOME_DIR/server.crt" 2>/dev/null
  chmod 600 "$HOME_DIR/server.key"
  chmod 644 "$HOME_DIR/server.crt"
}

write_ini() {
  local ini="$HOME_DIR/tarvik-server.ini"
  [ -s "$ini" ] && return
  local password jwt tenant access log
  password=$(secret database_password 24)
  jwt=$(secret jwt_secret 32)
  tenant=$(secret tenant_password_key 32)
  access="postgresql://tarvik:$password@127.0.0.1:$PG_PORT/tarvik_acesso"
  log="postgresql://tarvik:$password@127.0.0.1:$PG_PORT/tarvik_log"
  {
    echo "; Made by scripts/run-server.sh; the keys are described in deploy/tarvik-server.ini.example."
    echo "Address=127.0.0.1"
    echo "HttpsPort=8443"
    echo "HttpPort=2001"
    echo "CertificateFile=$HOME_DIR/server.crt"
    echo "PrivateKeyFile=$HOME_DIR/server.key"
    echo "ConfigDatabase=$access"
    echo "AccessDatabase=$access"
    echo "LogDatabase=$log"
    echo "JwtSecret=$jwt"
    echo "TenantPasswordKey=$tenant"
    echo "LogFile=$HOME_DIR/tarvik-server.log"
    echo "EmailTemplateFolder=email"
  } > "$ini"
  chmod 600 "$ini"
}

if [ -n "$CONFIG" ]; then
  WORK_DIR=$(dirname "$CONFIG")
  [ -d "$WORK_DIR/email" ] || WORK_DIR="$REPO/deploy"
else
  if [ "$(id -u)" -eq 0 ]; then
    HOME_DIR=${TARVIK_SERVER_HOME:-/var/lib/tarvik-server}
  else
    HOME_DIR=${TARVIK_SERVER_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvik-server}
  fi
  mkdir -p "$HOME_DIR/secrets"
  HOME_DIR=$(realpath "$HOME_DIR")
  # The cluster's owner must reach its folder.
  [ "$(id -u)" -ne 0 ] || chmod 711 "$HOME_DIR"
  chmod 700 "$HOME_DIR/secrets"
  trap stop_cluster EXIT
  start_cluster
  prepare_databases
  make_certificate
  mkdir -p "$HOME_DIR/email"
  for template in "$REPO"/deploy/email/*.html; do
    [ -e "$HOME_DIR/email/$(basename "$template")" ] || cp "$template" "$HOME_DIR/email/"
  done
  write_ini
  CONFIG="$HOME_DIR/tarvik-server.ini"
  WORK_DIR="$HOME_DIR"
fi

HTTPS_PORT=$(ini_value HttpsPort "$CONFIG"); HTTPS_PORT=${TARVIK_SERVER_HTTPS_PORT:-${HTTPS_PORT:-443}}
HTTP_PORT=$(ini_value HttpPort "$CONFIG"); HTTP_PORT=${TARVIK_SERVER_HTTP_PORT:-${HTTP_PORT:-2001}}
CERTIFICATE=$(ini_value CertificateFile "$CONFIG"); CERTIFICATE=${TARVIK_SERVER_CERTIFICATE_FILE:-$CERTIFICATE}
LOG_FILE=$(ini_value LogFile "$CONFIG"); LOG_FILE=${TARVIK_SERVER_LOG_FILE:-$LOG_FILE}
echo "Configuração: $CONFIG"
echo "Servidor REST: https://localhost:$HTTPS_PORT/ e http://127.0.0.1:$HTTP_PORT/"
echo "Certificado: $CERTIFICATE"
[ -z "$LOG_FILE" ] || echo "Log: $LOG_FILE"
echo "Ctrl+C para parar."

# The server runs as a background job so that Ctrl+C reaches this script, which stops it with
# SIGTERM and waits for its orderly stop.
cd "$WORK_DIR"
# Only this run's lines of the log file are looked at after a failed start.
LOG_OFFSET=0
if [ -n "$LOG_FILE" ] && [ -f "$LOG_FILE" ]; then LOG_OFFSET=$(stat -c %s "$LOG_FILE"); fi
"$SERVER" --config "$CONFIG" &
SERVER_PID=$!
trap 'kill -TERM "$SERVER_PID" 2>/dev/null || true' INT TERM
status=0
while :; do
  wait "$SERVER_PID" && status=0 || status=$?
  kill -0 "$SERVER_PID" 2>/dev/null || break
done
trap - INT TERM
if [ "$status" -ne 0 ]; then
  echo "run-server.sh: o servidor terminou com o código $status." >&2
  if [ -n "$LOG_FILE" ] && [ -r "$LOG_FILE" ]; then
    tail -c +"$((LOG_OFFSET + 1))" "$LOG_FILE" | grep -F '"level":"FATAL"' | tail -n 1 | sed 's/.*"message":"\(\([^"\\]\|\\.\)*\)".*/Fatal: \1/' >&2 || true
  fi
fi
exit "$status"

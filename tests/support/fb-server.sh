#!/usr/bin/env bash
# Starts or stops the throw-away Firebird 3 server of the tests, on loopback.
#   fb-server.sh start DIR   -> server with its own configuration, security database and lock
#                               folder in DIR, listening on 127.0.0.1:<port>; port in DIR/port,
#                               the SYSDBA password (random) in DIR/password
#   fb-server.sh stop DIR
set -euo pipefail
action=$1
dir=$2
root=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -x /usr/sbin/firebird ] && [ -f /var/lib/firebird/3.0/system/security3.fdb ] ||
  { echo "Firebird server not found (run scripts/install-deps.sh)" >&2; exit 1; }

stop_server() {
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    # A server still busy shutting down after five seconds is stopped outright.
    kill -9 "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case "$action" in
  start)
    stop_server
    mkdir -p "$dir/lock" "$dir/data"
    chmod 700 "$dir"
    for f in plugins intl UDF lib firebird.msg plugins.conf; do ln -s "$root/$f" "$dir/$f"; done
    cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
    port=$((40000 + RANDOM % 10000))
    for _ in $(seq 1 50); do
      if ! port_in_use "$port"; then
        cat > "$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
CONF
        echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
          isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
        # The server records its own pid (setsid may fork, so $! is not always the server's).
        setsid bash -c 'echo $$ > "$1/pid"; exec /usr/sbin/firebird -e "$1" -el "$1/lock"' _ "$dir" \
          >"$dir/server.log" 2>&1 </dev/null &
        for _ in $(seq 1 50); do [ -s "$dir/pid" ] && break; sleep 0.1; done
        for _ in $(seq 1 100); do
          if port_in_use "$port"; then
            echo "$password" > "$dir/password"
            echo "$port" > "$dir/port.tmp" && mv "$dir/port.tmp" "$dir/port"
            echo "Firebird test server on 127.0.0.1:$port"
            exit 0
          fi
          kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
          sleep 0.1
        done
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        rm -f "$dir/pid"
      fi
      port=$((port + 1))
    done
    echo "could not start the Firebird test server; log:" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL cluster of the tests, on loopback.
#   pg-cluster.sh start DIR   -> cluster in DIR/data, listening on 127.0.0.1:<port>; port in DIR/port
#   pg-cluster.sh stop DIR
# PostgreSQL refuses to run as root: then the cluster runs as the unprivileged user "postgres".
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "PostgreSQL server binaries not found (run scripts/install-deps.sh)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case "$action" in
  start)
    stop_cluster
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust --no-sync -E UTF8 --locale=C.UTF-8 >/dev/null
    port=$((50000 + RANDOM % 10000))
    for _ in $(seq 1 50); do
      if ! port_in_use "$port"; then
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
             -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
             start >/dev/null; then
          echo "$port" > "$dir/port.tmp" && mv "$dir/port.tmp" "$dir/port"
          echo "PostgreSQL test cluster on 127.0.0.1:$port"
          exit 0
        fi
      fi
      port=$((port + 1))
    done
    echo "could not start the PostgreSQL test cluster; log:" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_cluster
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

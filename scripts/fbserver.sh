#!/usr/bin/env bash
# Starts or stops a private Firebird server on loopback for the server tests.
# It has its own root folder (configuration, security database, lock files), so it
# never touches the system's server. Usage: fbserver.sh start|stop DIR PORT
set -euo pipefail
cmd=$1 dir=$2 port=${3:-3051}
sys=/usr/lib/x86_64-linux-gnu/firebird/3.0

case "$cmd" in
start)
  if [ ! -x /usr/sbin/firebird ]; then echo "servidor Firebird ausente" >&2; exit 1; fi
  mkdir -p "$dir/lock"
  for f in plugins intl UDF firebird.msg lib include; do ln -sfn "$sys/$f" "$dir/$f"; done
  cat > "$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
WireCrypt = Enabled
CONF
  cp "$sys/plugins.conf" "$dir/plugins.conf"
  : > "$dir/databases.conf"
  export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
  [ -f "$dir/security3.fdb" ] || cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
  # The login the tests use, set on every start so an interrupted first start cannot leave it out.
  printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\n" \
    "${ISC_USER:-sysdba}" "${ISC_PASSWORD:?ISC_PASSWORD must be set}" |
    isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
  /usr/sbin/firebird -p "$port" > "$dir/server.log" 2>&1 &
  echo $! > "$dir/server.pid"
  for _ in $(seq 1 50); do
    kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
    (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && exit 0
    sleep 0.1
  done
  echo "o servidor Firebird não respondeu na porta $port" >&2; exit 1
  ;;
stop)
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  ;;
esac

#!/usr/bin/env bash
# Sets up what is missing, builds, creates the default embedded database when it is absent,
# and starts Quorvel on it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
export ISC_USER="${ISC_USER:-sysdba}"
export ISC_PASSWORD="${ISC_PASSWORD:-fieldgate}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j2

if [ -z "${QUORVEL_DATABASE:-}" ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvel"
  database="$data_dir/quorvel.fdb"
  if [ ! -f "$database" ]; then
    mkdir -p "$data_dir"
    bash scripts/createdb.sh "$database"
  fi
fi
exec ./build/quorvel

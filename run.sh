#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Quorvel (which creates its default database
# when it is absent).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
export ISC_USER="${ISC_USER:-sysdba}"
export ISC_PASSWORD="${ISC_PASSWORD:-fieldgate}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j2

exec ./build/quorvel

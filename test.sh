#!/usr/bin/env bash
# Sets up what is missing, builds, starts a Firebird server on loopback for the server
# tests, runs every test with ctest, and stops what it started.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
export ISC_USER="${ISC_USER:-sysdba}"
export ISC_PASSWORD="${ISC_PASSWORD:-fieldgate}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j2
# The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZED=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1" > /dev/null
cmake --build build-asan -j2

root="$PWD"
server_dir="$root/build/fbserver"
port="${QUORVEL_TEST_PORT:-3051}"
bash "$root/scripts/fbserver.sh" stop "$server_dir" || true
if bash "$root/scripts/fbserver.sh" start "$server_dir" "$port"; then
  export QUORVEL_TEST_SERVER="127.0.0.1/$port"
else
  echo "Aviso: servidor Firebird não iniciado; os testes de servidor serão pulados." >&2
fi
trap 'bash "$root/scripts/fbserver.sh" stop "$server_dir" || true' EXIT

echo "== Testes sob AddressSanitizer e UndefinedBehaviorSanitizer =="
sanitized=0
(cd build-asan && ctest --output-on-failure -j2) || sanitized=$?
echo "== Testes =="
status=0
(cd build && ctest --output-on-failure -j2) || status=$?
if [ "$sanitized" -ne 0 ]; then
  echo "Os testes sob os sanitizadores falharam (veja acima)." >&2
  exit "$sanitized"
fi
exit "$status"

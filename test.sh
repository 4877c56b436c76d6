#!/usr/bin/env bash
# Sets up what is missing, builds with warnings as errors, starts a Firebird server on
# loopback for the server tests, runs every test with ctest under AddressSanitizer and
# UndefinedBehaviorSanitizer and then in the plain build, and stops what it started.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/env.sh test

build_tree build
# The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer; the
# benchmark is not built there.
# Line tables and -O1 are enough for the sanitizers' reports and build a third faster.
build_tree build-asan -DQUORVEL_SANITIZED=ON -DQUORVEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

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

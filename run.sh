#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Quorvel (which creates its default database
# when it is absent).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/env.sh run
build_tree build

exec ./build/quorvel

#!/usr/bin/env bash
# Installs what Quorvel needs, only when something is missing. Usage: setup.sh run|test
#   run   building and running the program
#   test  that, and what the tests use besides: the Firebird server for the server tests,
#         poppler for the PDFs, Xvfb for the benchmark's screenshots, dpkg-dev for the package
set -euo pipefail
what=${1:-test}

packages=(
  g++ cmake make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6svg6
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-common
  fonts-liberation fonts-wine
)
case "$what" in
run) ;;
test) packages+=(firebird3.0-server poppler-utils xvfb xauth dpkg-dev) ;;
*) echo "uso: setup.sh run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

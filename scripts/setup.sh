#!/usr/bin/env bash
# Installs what building, running and testing Quorvel need, only when something is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config dpkg-dev ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6svg6
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-common firebird3.0-server
  fonts-liberation fonts-wine
  poppler-utils xvfb xauth
)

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

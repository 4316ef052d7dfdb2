#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-sync-dev unixodbc-dev libsqliteodbc sqlite3 libsqlite3-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-wine fonts-liberation qt6-translations-l10n
          dosfstools fusefat)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # sudo drops the caller's environment, so the variable goes in through env.
  asRoot=(env DEBIAN_FRONTEND=noninteractive)
  [ "$(id -u)" -ne 0 ] && asRoot=(sudo "${asRoot[@]}")
  "${asRoot[@]}" apt-get update -qq
  "${asRoot[@]}" apt-get install -y -qq "${missing[@]}"
fi

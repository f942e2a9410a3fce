#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Quick when nothing changed: no package step, and ninja/ccache rebuild only what changed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
preset="${KALO_PRESET:-default}"

packages=(g++ cmake ninja-build ccache qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
    qt6-charts-dev libqt6opengl6-dev qt6-serialport-dev qt6-multimedia-dev qt6-translations-l10n libsqlite3-dev
    libsodium-dev libxlsxwriter-dev libzint-dev libbenchmark-dev sqlite3 postgresql xvfb xauth
    poppler-utils fonts-wqy-microhei pkg-config libpcsclite-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$here"
# build/ follows the preset asked for: the cache records the preset that configured it, and
# another one (KALO_PRESET=release after a Debug build) configures it again.
configured=""
if [ -f build/CMakeCache.txt ]; then
    configured=$(sed -n 's/^KALO_PRESET:[A-Z]*=//p' build/CMakeCache.txt)
fi
if [ ! -f build/build.ninja ] || [ "$configured" != "$preset" ]; then
    cmake --preset "$preset" >/dev/null
fi
# A unit added to a folder re-runs cmake through the folder glob, and moc then scans it
# (cmake/Kalo.cmake ties each target's moc step to its list of sources).
cmake --build build -j"$(nproc)"

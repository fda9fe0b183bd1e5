#!/usr/bin/env bash
# Installs what is missing, builds Vanto and starts it. Its ini file and
# default SQLite database live in ~/Vanto unless an ini path is given.
#   bash scripts/run-vanto.sh [INI_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${VANTO_BUILD_DIR:-build}
INI=${1:-$HOME/Vanto/Vanto.ini}

bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)" --target vanto

mkdir -p "$(dirname "$INI")"
# A new ini is filled with every setting's default at the first start.
[ -e "$INI" ] || printf '[Programm]\n' > "$INI"
# The shipped print templates go into the default template folder while it is empty.
TEMPLATES="$(dirname "$INI")/Vorlage"
mkdir -p "$TEMPLATES"
if [ -z "$(ls -A "$TEMPLATES")" ]; then
  cp resources/Vorlage/* "$TEMPLATES"/
fi
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-vanto: no display found, starting without a window (QT_QPA_PLATFORM=offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$BUILD_DIR/vanto" "$INI"

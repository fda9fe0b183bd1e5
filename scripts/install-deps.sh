#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vanto need.
# Does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev
  qt6-multimedia-dev qt6-tools-dev-tools qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-psql libqt6sql6-odbc libqt6sql6-ibase
  tdsodbc unixodbc-dev unixodbc libsqliteodbc odbc-mariadb
  libgl-dev libxkbcommon-dev
  nlohmann-json3-dev libssl-dev libtag1-dev libzint-dev libzbar-dev zbar-tools libdmtx-dev dmtx-utils poppler-utils
  libquazip1-qt6-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 libsqlite3-dev libmariadb-dev libpq-dev mariadb-server mariadb-client postgresql postgresql-client
  firebird3.0-server-core firebird3.0-utils
  socat xvfb xauth xdotool imagemagick libxml2-utils id3v2 chromium
  gstreamer1.0-plugins-good
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# KiCad reaches a SQLite database through unixODBC: libsqliteodbc registers
# its drivers when installed; an odbcinst.ini edited since gets them back.
sqlite_odbc_registered() {
  local name
  while IFS= read -r name; do
    name=${name#[}
    name=${name%]}
    odbcinst -q -d -n "$name" 2>/dev/null | grep -qi '^Driver *=.*sqlite3odbc' && return 0
  done < <(odbcinst -q -d 2>/dev/null)
  return 1
}
if ! sqlite_odbc_registered; then
  echo "Registering the SQLite ODBC drivers"
  $SUDO odbcinst -i -d -f /usr/share/sqliteodbc/unixodbc.ini
fi

#!/usr/bin/env bash
# Writes a large SQLite sample database for the benchmarks:
#   bewegung  1,000,000 stock-movement rows, 16 columns
#   variante    300,000 part-variant rows, 14 columns
# Values are derived from the row number, so every run writes the same data.
#   bash bench/gen_sample_db.sh OUT.db [MOVEMENT_ROWS] [VARIANT_ROWS]
set -euo pipefail

out=${1:?usage: gen_sample_db.sh OUT.db [MOVEMENT_ROWS] [VARIANT_ROWS]}
movements=${2:-1000000}
variants=${3:-300000}
[[ $movements =~ ^[0-9]+$ && $variants =~ ^[0-9]+$ ]] || { echo "row counts must be numbers" >&2; exit 2; }

mkdir -p "$(dirname "$out")"
tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT

sqlite3 -batch -bail "$tmp" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA page_size = 4096;

CREATE TABLE variante (
  ID INTEGER PRIMARY KEY,
  IDBauteil INTEGER NOT NULL,
  Bezeichnung VARCHAR(100),
  Wert VARCHAR(100),
  Gehaeuse VARCHAR(100),
  Hersteller VARCHAR(100),
  HerstellerNr VARCHAR(100),
  Beschreibung VARCHAR(255),
  Preis DOUBLE,
  Menge DOUBLE,
  MinMenge DOUBLE,
  Geloescht INTEGER DEFAULT 0,
  AendDatum DATETIME,
  IDGUID VARCHAR(38)
);

CREATE TABLE bewegung (
  ID INTEGER PRIMARY KEY,
  IDVariante INTEGER NOT NULL,
  IDBauteil INTEGER NOT NULL,
  IDKiste INTEGER,
  IDProjekt INTEGER,
  Menge DOUBLE,
  MengeVorher DOUBLE,
  Preis DOUBLE,
  Waehrung VARCHAR(10),
  Grund VARCHAR(255),
  Bemerkung VARCHAR(255),
  Benutzer VARCHAR(100),
  Rechner VARCHAR(100),
  Lieferant VARCHAR(100),
  Datum DATETIME,
  IDGUID VARCHAR(38)
);

BEGIN;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < $variants),
h(x, k) AS (SELECT x, (x * 2654435761) % 4294967296 FROM n)
INSERT INTO variante
SELECT x,
  1 + x / 3,
  CASE x % 6 WHEN 0 THEN 'Widerstand' WHEN 1 THEN 'Keramikkondensator'
    WHEN 2 THEN 'Elektrolytkondensator' WHEN 3 THEN 'Schottky-Diode'
    WHEN 4 THEN 'N-Kanal MOSFET' ELSE 'Spannungsregler' END || ' ' || (k % 1000),
  printf('%d%s', 1 + k % 999, CASE k % 4 WHEN 0 THEN 'k' WHEN 1 THEN 'nF' WHEN 2 THEN 'µF' ELSE 'V' END),
  CASE k % 5 WHEN 0 THEN '0603' WHEN 1 THEN '0805' WHEN 2 THEN 'SOT-23' WHEN 3 THEN 'SOIC-8' ELSE 'TO-220' END,
  CASE k % 7 WHEN 0 THEN 'Vishay' WHEN 1 THEN 'Yageo' WHEN 2 THEN 'Texas Instruments'
    WHEN 3 THEN 'Infineon' WHEN 4 THEN 'Murata' WHEN 5 THEN 'onsemi' ELSE 'STMicroelectronics' END,
  printf('%s-%06d-%s', substr('CRCWRC0GRMBSSLM317', 1 + k % 12, 4), k % 1000000, substr('TRRLE3', 1 + k % 5, 2)),
  substr('Bauform für Bestückung, Toleranz 1 %, Temperaturbereich -55 °C bis +155 °C, RoHS-konform, '
    || 'geliefert auf Rolle, Mindestbestellmenge beachten, Datenblatt im Dokumentenordner', 1, 40 + k % 140),
  round((k % 100000) / 1000.0, 3),
  k % 5000,
  k % 100,
  CASE WHEN x % 50 = 0 THEN 1 ELSE 0 END,
  datetime(1577836800 + x * 97, 'unixepoch'),
  printf('{%08X-%04X-%04X-%04X-%012X}', k, x % 65536, (k / 65536) % 65536, x % 4096, (x * k) % 281474976710656)
FROM h;

WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < $movements),
h(x, k) AS (SELECT x, (x * 2654435761) % 4294967296 FROM n)
INSERT INTO bewegung
SELECT x,
  1 + k % $variants,
  1 + (k % $variants) / 3,
  1 + k % 2000,
  CASE WHEN x % 4 = 0 THEN 1 + k % 500 END,
  CASE WHEN x % 3 = 0 THEN (k % 250) ELSE -(k % 40) END,
  k % 5000,
  round((k % 100000) / 1000.0, 3),
  CASE x % 10 WHEN 0 THEN 'USD' ELSE 'EUR' END,
  CASE x % 8 WHEN 0 THEN 'Entnahme für Projekt' WHEN 1 THEN 'Wareneingang aus Bestellung'
    WHEN 2 THEN 'Inventurkorrektur' WHEN 3 THEN 'Umlagerung in andere Kiste'
    WHEN 4 THEN 'Entnahme für Reparatur' WHEN 5 THEN 'Rücklage aus Gerätefertigung'
    WHEN 6 THEN 'Verschrottung, defekt' ELSE 'Muster an Kunden' END || ' Nr. ' || printf('%06d', k % 1000000),
  CASE WHEN x % 7 = 0 THEN NULL ELSE substr('Bemerkung zur Buchung: Teile geprüft, Lieferschein abgelegt, '
    || 'Restmenge in Fach umsortiert, Etikett neu gedruckt, Rückfrage beim Lieferanten wegen Preisänderung offen, '
    || 'Charge und Datumscode notiert', 1, k % 200) END,
  'benutzer' || (x % 25),
  'WS-LABOR-' || printf('%02d', x % 12),
  CASE k % 6 WHEN 0 THEN 'Reichelt Elektronik' WHEN 1 THEN 'Mouser Electronics' WHEN 2 THEN 'Digi-Key'
    WHEN 3 THEN 'Farnell' WHEN 4 THEN 'RS Components' ELSE 'LCSC' END,
  datetime(1577836800 + x * 61, 'unixepoch'),
  printf('{%08X-%04X-%04X-%04X-%012X}', k, x % 65536, (k / 65536) % 65536, x % 4096, (x * k) % 281474976710656)
FROM h;
COMMIT;

CREATE INDEX ix_bewegung_variante ON bewegung (IDVariante);
CREATE INDEX ix_variante_bauteil ON variante (IDBauteil);
ANALYZE;
SQL

chmod 644 "$tmp"
mv -f "$tmp" "$out"
trap - EXIT
echo "wrote $out: $movements movements, $variants variants" >&2

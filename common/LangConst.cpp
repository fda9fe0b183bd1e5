/*
 * Holds the numbered German texts in a table and lets a name=value language file override them.
 * SetLangConstText fills a list from the table, LoadLangConstText then overwrites the entries the
 * file has a value for, and SaveLangConstText writes the list back. Both file functions work
 * through TLangLines, which edits the caller's line list in place and keeps an index from name to
 * line number. The list has to be filled before loading, because loading walks the entries present
 * and adds none. Texts stay escaped on this whole path; UnescapeLangText and SplitLangList work on
 * a single text.
 */
#include "common/LangConst.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/core/StringList.h"

#include <QFileInfo>

namespace {
// Stored form: escapes as the language files hold them.
const char* const kBuiltIn[] = {
    /*   0 */ "Ja",
    /*   1 */ "Nein",
    /*   2 */ "Bitte Kisten Bezeichnung eingeben!",
    /*   3 */ "Kiste existiert",
    /*   4 */ "Kiste existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /*   5 */ "Bitte Gehäuse Bezeichnung eingeben!",
    /*   6 */ "Gehäuse existiert",
    /*   7 */ "Gehäuse existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /*   8 */ "Löschen",
    /*   9 */ "Wollen Sie wirklich den Datensatz löschen?",
    /*  10 */ "<Neuer Eintrag>",
    /*  11 */ "Öffne Link:",
    /*  12 */ "Öffne Datei:",
    /*  13 */ "Export abgeschlossen.",
    /*  14 */ "Bild ist zu groß und kann nicht in die Datenbank aufgenommen werden!\\r\\nGröße: %1\\r\\nSoll es verkleinert werden?",
    /*  15 */ "Bildgröße:",
    /*  16 */ "Byte",
    /*  17 */ "Bestellung",
    /*  18 */ "Sollen die Artikel als Bestellt markiert werden?",
    /*  19 */ "Es wurde keine offenen Ware für den Lieferant \"Reichelt\" gefunden.",
    /*  20 */ "Der Lieferant \"Reichelt\" wurde als Adresse nicht gefunden!",
    /*  21 */ "Bitte Adress-Bezeichnung eingeben!",
    /*  22 */ "Adresse existiert",
    /*  23 */ "Adresse existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /*  24 */ "Bitte Bauteil Bezeichnung eingeben!",
    /*  25 */ "Bauteil existiert",
    /*  26 */ "Bauteil existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /*  27 */ "Bitte Bezeichnung eingeben!",
    /*  28 */ "offen",
    /*  29 */ "bestellt",
    /*  30 */ "geliefert",
    /*  31 */ "eingelagert",
    /*  32 */ "Löschen",
    /*  33 */ "Es sind noch Bauteile vorhanden die dieses Gehäuse benutzen\\r\\nWollen Sie wirklich den Datensatz löschen?",
    /*  34 */ "Passwort eingeben",
    /*  35 */ "Bitte geben Sie das Zugangspasswort ein",
    /*  36 */ "Bestellposition existiert bereits",
    /*  37 */ "Dieses Bauteil existiert bereits in der Bestell-Vorschlagliste.\\r\\nWollen Sie dennoch dieses Bauteil erneut aufnehmen?",
    /*  38 */ "Bitte Typ-Bezeichnung eingeben!",
    /*  39 */ "n. Best.",
    /*  40 */ "Import Daten",
    /*  41 */ "Der Import löscht alle Daten der ausgewählten Tabellen und fügt die aus der Datei ein.\\r\\nWollen Sie wirklich den Import starten?",
    /*  42 */ "Lager-Nr/Fach existiert",
    /*  43 */ "Lager-Nr/Fach existiert bereits in der Kiste. Soll das Fach umbenannt werden?",
    /*  44 */ "Lager-Nr/Fach",
    /*  45 */ "Bitte neue Fach-Bezeichnung eingeben:",
    /*  46 */ "Bitte Projekt Bezeichnung eingeben!",
    /*  47 */ "Projekt existiert",
    /*  48 */ "Projekt existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /*  49 */ "Hauptbild",
    /*  50 */ "Extra Bild",
    /*  51 */ "",
    /*  52 */ "",
    /*  53 */ "",
    /*  54 */ "Auswahl Thema",
    /*  55 */ "Projekt Bauteile buchen",
    /*  56 */ "Das Projekt ist produziert und die Bauteile der Positionen sollen vom Lager Abgebucht werden?",
    /*  57 */ "Bitte Bezeichnung eingeben!",
    /*  58 */ "Termin Erreicht",
    /*  59 */ "Es gibt noch mehr identische Positionen, zu denen kein Bauteil/Lager verknüpft wurde.\\r\\nSollen alle Positionen dieses Bauteil/Gehäuse/Lager bekommen?",
    /*  60 */ "Auswahl Typ",
    /*  61 */ "Die Konfiguration wurde geändert.\\r\\nDamit sie in Vanto aktiv wird muss Vanto beendet und neu gestartet werden.",
    /*  62 */ "Wollen Sie wirklich alle sichtbaren Bestellpositionen archivieren?",
    /*  63 */ "ja|ja-x|nein|\"nicht relevant\"",
    /*  64 */ "ja|nein",
    /*  65 */ "ja|nein",
    /*  66 */ "ja|nein",
    /*  67 */ "Neu|\"2. Wahl\"|gebraucht|unbrauchbar|defekt|\"nicht lieferbar\"|abgekündigt",
    /*  68 */ "Abbrechen",
    /*  69 */ "Wollen Sie wirklich die Eingabe abbrechen?",
    /*  70 */ "Summe Bauteile:",
    /*  71 */ "Summe Varianten:",
    /*  72 */ "Menge Bauteile:",
    /*  73 */ "Lagerwert (Menge*EPreis):",
    /*  74 */ "EPreis aktualisieren",
    /*  75 */ "Wollen Sie wirklich alle E-Preise aus Bauteile-Tabelle aktualisieren?",
    /*  76 */ "n.v. CSV Import",
    /*  77 */ "Es sind Artikel ohne Bestell-Nr/Menge vorhanden.\\r\\nSoll der Bestell-Vorgang abgebrochen werden?",
    /*  78 */ "Es sind Artikel ohne Bestell-Nr/Menge vorhanden.",
    /*  79 */ "ja|nein",
    /*  80 */ "ja|nein",
    /*  81 */ "ja|nein",
    /*  82 */ "Kontakt von:",
    /*  83 */ "Start/Ende Kennung für Daten nicht gefunden!",
    /*  84 */ "Bauteil|Arbeitszeit|Kleinmaterial",
    /*  85 */ "Bitte Bauteil Typ auswählen!",
    /*  86 */ "Einzelfehler|Kundenfehler|Aufbaufehler|Lötfehler|Softwareupdate|Firmwareupdate|Dokuupdate",
    /*  87 */ "Garantie|Kulanz|Kostenpflichtig",
    /*  88 */ "Bei Kontakaufnahme bitte \"Vanto\" mit rein schreiben, da ansonsten die Kontaktaufnahme wegen Spam Verdacht nicht aktzeptiert wird.",
    /*  89 */ "Datei nicht gefunden:",
    /*  90 */ "Papier zu klein, kann Etikett nicht drucken.",
    /*  91 */ "Änderung Grund Lagerbewegung",
    /*  92 */ "Bitte geben Sie den Grund der Lagerbewegung ein:",
    /*  93 */ "ja|nein",
    /*  94 */ "ja|nein",
    /*  95 */ "ja|nein",
    /*  96 */ "Tag",
    /*  97 */ "Tage",
    /*  98 */ "Monat",
    /*  99 */ "Monate",
    /* 100 */ "Bauteile anlegen",
    /* 101 */ "Sollen die neuen Bauteile wirklich angelegt werden?",
    /* 102 */ "Bild löschen",
    /* 103 */ "Soll das Bild wirklich gelöscht werden?",
    /* 104 */ "Playliste",
    /* 105 */ ".mp3.wmv.m4a",
    /* 106 */ ".avi.mpg",
    /* 107 */ "Rest",
    /* 108 */ "ja|nein",
    /* 109 */ "ja|nein",
    /* 110 */ "ja|nein",
    /* 111 */ "Wollen Sie wirklich alle sichtbaren Positionen (bestellt/Teillieferung/geliefert) in das Lager buchen?",
    /* 112 */ "Aktion",
    /* 113 */ "MP3 ID",
    /* 114 */ "Diese Funktion wird in allen MP3 Dateien den IDV2 Tag aktualisieren, die in der Tabelle sichtbar sind.\\r\\nWollen Sie wirklich diese Funktion ausführen?",
    /* 115 */ "Bitte geben Sie die produzierte Teil-Menge ein:",
    /* 116 */ "Eingabefehler: Menge kann nicht gebucht werden.",
    /* 117 */ "ja|nein",
    /* 118 */ "ja|nein",
    /* 119 */ "ja|nein",
    /* 120 */ "Version für Änderungen freischalten",
    /* 121 */ "Wollen Sie wirklich das versionierte Projekt ändern?",
    /* 122 */ "\"Einzel-/Unterbaugruppe\"|Komplettgerät",
    /* 123 */ "<aktuell>",
    /* 124 */ "ja|nein",
    /* 125 */ "ja|nein",
    /* 126 */ "ja|nein",
    /* 127 */ "Dokumentation existiert",
    /* 128 */ "Dokumentation existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /* 129 */ "Version für Änderungen freischalten",
    /* 130 */ "Wollen Sie wirklich die versionierte Dokumentation ändern?",
    /* 131 */ "Datenbank ist neuer als die EXE Version und kann nicht importiert werden!",
    /* 132 */ "Unterstützen Sie das Vanto-Projekt mit Ihrer Spende",
    /* 133 */ "Diese Funktion erzeugt automatisch für ALLE Gehäuse/Variante Einträge einen Barcode, sofern der Eintrag noch keinen Barcode hat.",
    /* 134 */ "Dabei können auch doppelte Barcodes oder Fehler entstehen, daher kontrollieren Sie hinterher das Log sowie prüfen Sie auf doppelte Barcodes.\\r\\nDie Funktion kann nicht rückgängig gemacht werden.",
    /* 135 */ "Wollen Sie dies wirklich ausführen?",
    /* 136 */ "Neue Datenwandlung",
    /* 137 */ "Bitte die Bezeichnung eingeben:",
    /* 138 */ "Bearbeite Datenwandlung",
    /* 139 */ "Bitte die Bezeichnung eingeben:",
    /* 140 */ "Wollen Sie wirklich das versionierte Gerät ändern?",
    /* 141 */ "Gerät Bauteile buchen",
    /* 142 */ "Das Gerät ist produziert und die Bauteile der Positionen sollen vom Lager Abgebucht werden?",
    /* 143 */ "Bitte Geräte Bezeichnung eingeben!",
    /* 144 */ "Gerät existiert",
    /* 145 */ "Gerät existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /* 146 */ "andere",
    /* 147 */ "Ändere alle sichtabe Statusse",
    /* 148 */ "Wollen Sie wirklich alle sichtbaren Statusse ändern?",
    /* 149 */ "Position in Historie eintragen",
    /* 150 */ "Dieses Bauteil ist bereits in der Historie vermerkt. Soll ein neuer Historien Eintrag für das Bauteil angelegt werden?",
    /* 151 */ "Bezeichnung existiert",
    /* 152 */ "Bezeichnung existiert bereits. Wollen Sie zu dem Datensatz springen?",
    /* 153 */ "Wollen Sie wirklich die Prüfung der Datenintegrität ausführen?\\r\\nDiese Prüfung korrigiert automatisch die Datenbank.",
    /* 154 */ "Wollen Sie wirklich diese Bauteilvariante in eine andere integrieren?\\r\\nDabei wird Kiste/Lager und der Lieferant dem gewählten Bauteil übertragen.",
    /* 155 */ "",
    /* 156 */ "",
    /* 157 */ "Bauteil|Arbeitszeit|Kleinmaterial|Messpunkt",
    /* 158 */ "Dieses Bauteil wird noch in Projekten verwendet und kann daher nicht gelöscht werden.",
    /* 159 */ "Diese Funktion erzeugt automatisch für ALLE Kiste/Lager Einträge einen Barcode, sofern der Eintrag noch keinen Barcode hat.",
    /* 160 */ "Diesem Projekt sind Einzelgeräte zugeordnet und kann daher nicht gelöscht werden.",
    /* 161 */ "Wollen Sie wirklich die Prüfung der Bilder durchführen?\\r\\nDiese Prüfung löscht automatisch nicht verwendete Bilder.",
    /* 162 */ "Wollen Sie wirklich die Datenbank verkleinern?\\r\\nEs sollte VORHER ein Backup der Datenbank durchgeführt werden!",
    /* 163 */ "",
    /* 164 */ "n.v. Vanto",
    /* 165 */ "Soll der Status aller Kisten/Lager Einträge dieser Bauteile der Kiste auf \"Menge Prüfen\" gesetzt werden?",
    /* 166 */ "von",
    /* 167 */ "nach",
    /* 168 */ "Wollen Sie wirklich alle \"%s\" TecData Parameter komplett löschen?",
    /* 169 */ "ja|nein",
    /* 170 */ "ja|nein",
    /* 171 */ "Genügend Bauteile im Lager für \"Buche Menge nach Produktion\"",
    /* 172 */ "NICHT genügend Bauteile im Lager für \"Buche Menge nach Produktion\"",
    /* 173 */ "Ja: Lagerbestand ins Negative zulassen\\r\\nAbbruch: Keine Lagerbuchung durchführen\\r\\nÜbergehen: Lagerbestand auf 0 setzen",
    /* 174 */ "Bezeichnung existiert bereits. Gleiche Bezeichnungen sind nicht erlaubt.",
    /* 175 */ "",
    /* 176 */ "",
    /* 177 */ "Es sind Bauteile ohne bekanntem Lagerbestand in der Liste. Wollen Sie diese Bauteile ebenfall mit bestellen?",
};
// Row count worked out from the array: its total bytes divided by those of one pointer.
constexpr int kBuiltInCount = int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));
// A row's position is its text number, so an inserted or removed row would shift the later
// numbers, and "Strings.<n>" in existing language files would replace the wrong text. The build
// stops when the count changes, but swapped rows pass, and the numbers in the row comments are not
// checked. Add new texts at the end and raise this count; to drop a text, leave an empty row.
static_assert(kBuiltInCount == 178);

// Folded form of a name for the index. Insert and lookup both have to go through it, or
// "strings.5" and "Strings.5" would count as two names.
QString KeyOf(const QString& name) { return name.toCaseFolded(); }
}  // namespace

int LangConstBuiltInCount() { return kBuiltInCount; }

QString LangConstBuiltIn(int n)
{
    // With 178 rows, 0 to 177 are valid; -1 or 178 gives an empty string instead of a read outside
    // the array. Some rows are empty too, so an empty result alone does not show a bad number.
    if (n < 0 || n >= kBuiltInCount) return {};
    // The literals are taken as UTF-8, so this source has to be saved and compiled in that
    // encoding or the umlauts come out wrong.
    return QString::fromUtf8(kBuiltIn[n]);
}

// Adds without clearing, so the numbers match the positions only if the list comes in empty. With
// one entry already there, text 0 would land at position 1.
void SetLangConstText(TStringList& list)
{
    TRACE("SetLangConstText");
    // Empty rows are added as well: leaving out row 51 alone would move text 54 to position 53.
    for (int n = 0; n < kBuiltInCount; ++n) list.Add(QString::fromUtf8(kBuiltIn[n]));
}

// Works on a copy, each pass running over the result of the one before. A text without a backslash
// comes back unchanged.
QString UnescapeLangText(const QString& text)
{
    QString s = text;
    // The pair has to go first. Were "\n" replaced before it, the "\r" left over would become a
    // carriage return in front of the line feed.
    s.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // The pairs are gone by now, so this meets only a "\r" that had no "\n" behind it.
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    // Comes last, so that the single backslashes it yields are not read as the start of another
    // escape: a stored "C:\\temp" ends as "C:\temp".
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return s;
}

bool LangFileExists(const QString& file)
{
    const QFileInfo fi(file);
    // A link is judged by its target, so one that points nowhere counts as missing.
    return !file.isEmpty() && fi.exists() && !fi.isDir();
}

// Goes by the entries already in the list: a higher number in the file is passed over. Loading a
// second file keeps the first one's texts wherever the second has no value, so a change of
// language needs a freshly filled list.
void LoadLangConstText(TStringList& list, const QString& file)
{
    if (!LangFileExists(file)) return;
    TStringList lines;
    LoadStringsUTF8(lines, file);
    // The index is built here, once, so lines has to be loaded before this point.
    const TLangLines lang(lines);
    for (int n = 0; n < list.Count(); ++n) {
        const QString v = lang.Value(QStringLiteral("Strings.") + QString::number(n));
        // A missing name and an empty value look the same here and leave the entry alone: with
        // "Strings.8=" in the file, a freshly filled list still says "Löschen".
        if (!v.isEmpty()) list.SetStrings(n, v);
    }
}

void SaveLangConstText(const TStringList& list, const QString& file)
{
    TStringList lines;
    // Read first so that lines under other names survive the rewrite. Without a file, lines starts
    // empty and each entry is appended.
    if (LangFileExists(file)) LoadStringsUTF8(lines, file);
    TLangLines lang(lines);
    // Empty entries are written too, for example "Strings.51=", which LoadLangConstText takes as
    // no replacement.
    for (int n = 0; n < list.Count(); ++n) lang.SetValue(QStringLiteral("Strings.") + QString::number(n), list[n]);
    // lang made its changes in lines itself, through its reference, so saving lines saves them.
    SaveStringsUTF8(lines, file);
}

// Text 63 gives four items: ja, ja-x, nein and, without its quotes, nicht relevant. Unquoted, the
// last would fall apart into two items.
QStringList SplitLangList(const QString& text)
{
    TStringList items;
    items.Delimiter = QLatin1Char('|');
    items.QuoteChar = QLatin1Char('"');
    // Off, so that a blank splits like "|" does; a translated item with a blank in it therefore
    // needs quotes. The settings have to stand before SetDelimitedText, which parses by them.
    items.StrictDelimiter = false;
    items.SetDelimitedText(text);
    return items.ToQStringList();
}

// Holds a reference, not a copy: lines must outlive this object. Inserting, removing or reordering
// lines from outside would leave the index pointing at the wrong ones.
TLangLines::TLangLines(TStringList& lines) : lines_(lines)
{
    // Backwards, so that the first line of a name is the one kept.
    for (int i = lines_.Count() - 1; i >= 0; --i) {
        // The name is everything before the "=", blanks included, so "Strings.5 =x" is not found
        // as "Strings.5".
        const int p = int(lines_[i].indexOf(QLatin1Char('=')));
        if (p >= 0) index_.insert(KeyOf(lines_[i].left(p)), i);
    }
}

// Tells an empty value from an absent name, which Value cannot, as it returns an empty text for
// both.
bool TLangLines::Has(const QString& name) const { return index_.contains(KeyOf(name)); }

QString TLangLines::Value(const QString& name) const
{
    const auto it = index_.constFind(KeyOf(name));
    if (it == index_.constEnd()) return {};
    const QString& line = lines_[*it];
    // Cuts at the first "=" only, so "Strings.5=a=b" gives "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Stores the value as given and escapes nothing. It has to come in escaped, since a real line
// break would split the entry when the saved file is read back by lines.
void TLangLines::SetValue(const QString& name, const QString& value)
{
    const QString line = name + QLatin1Char('=') + value;
    const auto it = index_.constFind(KeyOf(name));
    if (it != index_.constEnd()) {
        // The line keeps its place, so the index stays right. Its name takes the caller's
        // spelling: "STRINGS.5=x" becomes "Strings.5=y". Later lines of the same name are left as
        // they are.
        lines_.SetStrings(*it, line);
        return;
    }
    // Indexing the number that Add returns lets a second SetValue of this name replace the new
    // line instead of appending another.
    index_.insert(KeyOf(name), lines_.Add(line));
}

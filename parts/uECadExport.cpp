/*
 * Builds the SQL scripts and the library file through which KiCad and Altium read parts from the
 * database. MaxFootprintRefs scans the packages for the number of footprint columns the view
 * builders need, and KiCadLibraries turns the type tree into a list of libraries. That one list
 * has to go to both KiCadViewSQL and KiCadDblJson, because the file finds its views by the names
 * stored there. WriteKiCadDbl then puts the JSON text on disk. AltiumViewSQL needs no library list
 * and makes one view over all variants. Nothing here runs the scripts; they are returned as text,
 * and no state is kept between calls.
 */
#include "parts/uECadExport.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "parts/uTypTree.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

// nlohmann::json takes its strings as UTF-8, so every QString passes through here on its way into
// or out to the parser.
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// The Datasheet/URL text: six nested REPLACEs of the placeholders by their folders (hex literals).
QString ReplacePlaceholders(const QString& expression, const TECadFolders& f)
{
    // The number of entries must equal the number of "REPLACE(" in the return line, or the
    // parentheses no longer balance. The first entry becomes the innermost call and is replaced
    // first.
    const QPair<const char*, QString> entries[] = {{"($H)", f.BauteilHandbuch}, {"($L)", f.DefLib},
                                                   {"($P)", f.ProjektHandbuch}, {"($G)", f.GeraetHandbuch},
                                                   {"($D)", f.DokuHandbuch},    {"($F)", f.Bild}};
    QStringList parts;
    for (const auto& e : entries)
        parts << QStringLiteral("\"%1\", %2").arg(QLatin1String(e.first), SQLHexStr(e.second.toUtf8()));
    // The join text closes one call and goes on with the next. With two entries and the expression
    // X the result would be REPLACE(REPLACE(X, "($H)", 0x..), "($L)", 0x..).
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(") + expression + QStringLiteral(", ") +
           parts.join(QStringLiteral("), ")) + QLatin1Char(')');
}

// Maps any text to a name of a-z, 0-9 and "_" only, so it can stand between back-quotes. Different
// texts can give the same name; KiCadLibraries sorts that out.
QString ViewName(const QString& text)
{
    QString out = QStringLiteral("vanto_");
    for (const QChar c : text.toLower()) {
        const char16_t u = c.unicode();
        // Letters outside a-z, blanks and signs each turn into one underscore: "Widerstände 1%"
        // gives "vanto_widerst_nde_1_".
        out += (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ? c : QLatin1Char('_');
    }
    return out;
}

// A name that goes between back-quotes and into a quoted JSON path as it stands.
bool PlainName(const QString& n)
{
    // An empty name would give the JSON path "$."""" and a column called just "TD ", so it is
    // refused like a quote.
    if (n.isEmpty()) return false;
    for (const QChar c : n)
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('\\') ||
            c.unicode() < 32)
            return false;
    return true;
}

// The ODBC calls the driver list needs, with the driver manager's own types
// (unixODBC on 64 bits: SQLINTEGER is 32 bits, SQLSMALLINT 16).
using TOdbcAllocHandle = short (*)(short, void*, void**);
using TOdbcSetEnvAttr = short (*)(void*, int, void*, int);
using TOdbcDrivers = short (*)(void*, unsigned short, unsigned char*, short, short*, unsigned char*, short, short*);
using TOdbcFreeHandle = short (*)(short, void*);

// A connection-string value that holds a separator goes between braces.
QString OdbcValue(const QString& v)
{
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) && v.trimmed() == v)
        return v;
    // A closing brace inside the value is doubled so that it does not end the value early: "a;b}c"
    // becomes "{a;b}}c}".
    return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

}  // namespace

// Loads the driver manager at run time instead of linking it, so the program also starts where
// none is installed. Any failure before the loop gives an empty list, not an exception.
QList<QPair<QString, QStringList>> OdbcDriverList()
{
    QList<QPair<QString, QStringList>> out;
#ifdef Q_OS_WIN
    QLibrary lib(QStringLiteral("odbc32"));
#else
    // The 2 is the library's major version, so on Linux this loads libodbc.so.2, which is there
    // without the development package.
    QLibrary lib(QStringLiteral("odbc"), 2);
#endif
    if (!lib.load()) return out;
    auto alloc = reinterpret_cast<TOdbcAllocHandle>(lib.resolve("SQLAllocHandle"));
    auto setAttr = reinterpret_cast<TOdbcSetEnvAttr>(lib.resolve("SQLSetEnvAttr"));
    auto drivers = reinterpret_cast<TOdbcDrivers>(lib.resolve("SQLDrivers"));
    auto freeHandle = reinterpret_cast<TOdbcFreeHandle>(lib.resolve("SQLFreeHandle"));
    if (!alloc || !setAttr || !drivers || !freeHandle) return out;
    void* env = nullptr;
    const short kEnv = 1, kFetchNext = 1, kFetchFirst = 2;
    // ODBC reports errors as negative codes, which pass the "> 1" test; the null handle is what
    // stops those.
    if (alloc(kEnv, nullptr, &env) > 1 || !env) return out;
    // The version has to be set before the first SQLDrivers call, otherwise the driver manager
    // answers with a sequence error. The number travels in the pointer argument itself, not as an
    // address.
    setAttr(env, 200, reinterpret_cast<void*>(quintptr(3)), 0);  // ODBC 3 behaviour
    unsigned char name[512], attrs[4096];
    short nameLen = 0, attrLen = 0;
    // The first call asks for the first driver, each later one for the next; the position is kept
    // by the driver manager in env.
    for (unsigned short dir = kFetchFirst;; dir = kFetchNext) {
        // A return of 1 is success with a warning, such as attributes cut to the buffer. attrLen
        // then tells the full length, which may exceed 4096, so it is bounded before the bytes are
        // read.
        const short rc = drivers(env, dir, name, short(sizeof name), &nameLen, attrs, short(sizeof attrs), &attrLen);
        if (rc != 0 && rc != 1) break;  // SQL_NO_DATA or an error ends the list
        QStringList a;
        // Pairs "key=value", each ended by a zero byte.
        for (const QByteArray& pair : QByteArray(reinterpret_cast<const char*>(attrs), qBound<int>(0, attrLen, sizeof attrs)).split('\0'))
            if (!pair.isEmpty()) a << QString::fromUtf8(pair);
        out.append({QString::fromUtf8(reinterpret_cast<const char*>(name)), a});
    }
    freeHandle(kEnv, env);
    return out;
}

// Looks at the file name behind "Driver=" only, not at the folder. An entry
// "Driver=/usr/lib/odbc/libsqlite3odbc.so" matches and its registered name is returned; the first
// match wins.
QString SqliteOdbcDriverName(const QList<QPair<QString, QStringList>>& drivers)
{
    // The driver library decides: distributions register it under names of their own.
    for (const auto& [name, attrs] : drivers)
        for (const QString& a : attrs)
            if (a.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive) &&
                QFileInfo(a.mid(7)).fileName().contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive))
                return name;
    return QStringLiteral("SQLite3 ODBC Driver");
}

QString SqliteOdbcConnectionString(const QString& driver, const QString& databaseFile)
{
    QString db = databaseFile;
    // OdbcValue serves as a test here: if it would add braces, the path cannot go as it stands.
    // Plain paths, also those with blanks inside, skip this branch.
    if (OdbcValue(db) != db) {
        // The SQLite driver reads the value up to the next ";" and knows no
        // braces: the path goes as a URI with every such character encoded.
        // "mode=rw" never makes an empty database where the file is missing.
        QString path = QDir::fromNativeSeparators(QFileInfo(db).absoluteFilePath());
        // A Windows path starts with its drive letter and needs the slash for a URI: "C:\A;B\x.db"
        // ends up as "file:/C:/A%3BB/x.db?mode=rw".
        if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
        db = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/:")) + QStringLiteral("?mode=rw");
    }
    return QStringLiteral("DRIVER=") + OdbcValue(driver) + QStringLiteral(";DATABASE=") + db;
}

int MaxFootprintRefs(TZConnection* connection)
{
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT LibraryRef, Bezeichnung, ID FROM gehause WHERE NOT LibraryRef IS NULL"));
    q->Open();
    // Starts at 1, so that an empty table or packages without any list still give the view
    // builders one footprint.
    int n = 1;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString text = q->Fields(0)->AsString();
        // A blank text counts as no list; without this line the parser would report it as invalid
        // JSON and stop the export.
        if (text.trimmed().isEmpty()) continue;
        ojson j;
        try {
            j = ojson::parse(S(text));
        } catch (const ojson::parse_error& e) {
            // The statement read fine: the user is told the package, not the SQL of the last query.
            ErrMsgSetText(QString());
            throw Exception(QStringLiteral("Die Footprint-Liste des Gehäuses \"%1\" (ID %2) ist kein gültiges JSON (Fehler bei Zeichen %3). "
                                           "Bitte die Footprints des Gehäuses korrigieren; es wurde nichts geschrieben.")
                                .arg(q->Fields(1)->AsString(), q->Fields(2)->AsString())
                                .arg(qulonglong(e.byte)));
        }
        // The member count stands for the highest F number, which fits keys that run "F1", "F2"
        // and on without gaps. Valid JSON that is no object, such as an array, is ignored.
        if (j.is_object()) n = std::max(n, int(j.size()));
    }
    return n;
}

QList<TKiCadLibrary> KiCadLibraries(const TTypTree& tree)
{
    QList<TKiCadLibrary> libs;
    QSet<QString> used;
    // The children of 0 are the top-level nodes. Their order decides who keeps the plain view
    // name, so moving nodes can change the names of colliding views.
    for (qint64 id : tree.Children(0)) {
        TKiCadLibrary lib;
        lib.Name = tree.Name(id);
        const QString base = ViewName(lib.Name);
        lib.View = base;
        // Tries numbers until the name is free: "A-B" and "A B" both map to "vanto_a_b", and the
        // second gets "vanto_a_b_2". A later "A B 2" finds that taken and becomes "vanto_a_b_2_2".
        for (int k = 2; used.contains(lib.View); ++k) lib.View = base + QLatin1Char('_') + QString::number(k);
        used.insert(lib.View);
        // The node itself always goes in, so the IN (...) list of the view is never empty, even
        // for a node with nothing below it.
        lib.TypIds << id << tree.Descendants(id);
        libs << lib;
    }
    return libs;
}

QString KiCadViewSQL(int kind, const QList<TKiCadLibrary>& libraries, int n, const TECadFolders& folders)
{
    const bool my = kind == 1;
    // The last F number the view reads: 1 and 2 give 5, 3 gives 6, 4 gives 7. The surplus adds
    // nothing to the text while unused, and lets a package gain footprints before the view has to
    // be made anew.
    const int m = n > 2 ? n + 3 : 5;
    QStringList sql;
    for (const TKiCadLibrary& lib : libraries) {
        const QString view = QLatin1Char('`') + lib.View + QLatin1Char('`');
        // SQLite has no CREATE OR REPLACE VIEW, and IF NOT EXISTS would leave an outdated view in
        // place, so the old one is dropped first.
        if (!my) sql << QStringLiteral("DROP VIEW IF EXISTS ") + view << QStringLiteral(";");
        if (my) {
            sql << QStringLiteral("CREATE OR REPLACE VIEW ") + view + QStringLiteral(" (")
                << QStringLiteral(" ID, Description, DetailDescr, `Comment`, Value, MPN, Manufakturer, `Case`, SMD, Pins, "
                                  "Symbol, Footprint, Alternative, Datasheet) AS");
        } else {
            sql << QStringLiteral("CREATE VIEW IF NOT EXISTS ") + view + QStringLiteral(" (")
                << QStringLiteral(" ID, Description, DetailDescr, Comment, Value, MPN, Manufakturer, `Case`, SMD, Pins, "
                                  "Symbol, Footprint, Alternative, Datasheet) AS");
        }
        // The column list above names the results by position, not by their AS names. A column
        // added or moved here must be added or moved in both lists above, and in kColumns of
        // KiCadDblJson.
        sql << QStringLiteral(" SELECT v.ID,");
        sql << (my ? QStringLiteral(" b.Bezeichnung AS Description, v.Bezeichnung AS DetailDescr, v.Bemerkung AS `Comment`,")
                   : QStringLiteral(" b.Bezeichnung AS Description, v.Bezeichnung AS DetailDescr, v.Bemerkung AS Comment,"));
        // Only NULL passes on to the next choice; an empty short name is taken as the value.
        sql << QStringLiteral(" IFNULL(IFNULL(IFNULL(v.BezKurz, v.Bezeichnung), v.ArtikelNr), b.Bezeichnung) AS Value,");
        sql << QStringLiteral(" v.ArtikelNr AS MPN, a.Bezeichnung AS Manufakturer, g.Bezeichnung AS `Case`, %1(g.SMD=1,\"yes\",\"no\") AS SMD, g.Pins,")
                   .arg(my ? QStringLiteral("IF") : QStringLiteral("IIF"));
        sql << (my ? QStringLiteral(" CONCAT(v.Library, \":\", v.LibraryRef) AS Symbol,")
                   : QStringLiteral(" v.Library || \":\" || v.LibraryRef AS Symbol,"));
        if (my) {
            // MySQL's JSON_EXTRACT returns a string with its JSON quotes, hence JSON_UNQUOTE;
            // SQLite's returns the bare text. F1 has no IFNULL, so a package without F1 has a NULL
            // footprint whatever else it lists.
            sql << QStringLiteral(" CONCAT(JSON_UNQUOTE(JSON_EXTRACT(g.LibraryRef, '$.\"F1\"')),");
            // A missing key makes the inner CONCAT NULL, separator included, and IFNULL turns it
            // into nothing. F1 "L:a" and F2 "L:b" alone give "L:a;L:b" without trailing
            // semicolons.
            for (int k = 2; k < m; ++k)
                sql << QStringLiteral("   IFNULL(CONCAT(\";\", JSON_UNQUOTE(JSON_EXTRACT(g.LibraryRef, '$.\"F%1\"'))), \"\"),").arg(k);
            sql << QStringLiteral("   IFNULL(CONCAT(\";\", JSON_UNQUOTE(JSON_EXTRACT(g.LibraryRef, '$.\"F%1\"'))), \"\")) AS Footprint,").arg(m);
            // CHAR(n): MySQL refuses CAST to VARCHAR.
            sql << QStringLiteral(" CAST(GROUP_CONCAT(DISTINCT c.ArtikelNr SEPARATOR ' | ') AS CHAR(255)) AS Alternative,");
        } else {
            sql << QStringLiteral(" JSON_EXTRACT(g.LibraryRef, '$.\"F1\"') || ");
            for (int k = 2; k < m; ++k)
                sql << QStringLiteral("   IFNULL(\";\" || JSON_EXTRACT(g.LibraryRef, '$.\"F%1\"'), \"\") || ").arg(k);
            sql << QStringLiteral("   IFNULL(\";\" || JSON_EXTRACT(g.LibraryRef, '$.\"F%1\"'), \"\") AS Footprint,").arg(m);
            // SQLite allows DISTINCT in an aggregate only with a single argument, so with the
            // separator given it has to do without.
            sql << QStringLiteral(" GROUP_CONCAT(c.ArtikelNr, ' | ') AS Alternative,");
        }
        // The variant's Handbuch comes before the part's. The first link of AltiumViewSQL prefers
        // them the other way round.
        sql << QStringLiteral(" CAST(") + ReplacePlaceholders(QStringLiteral("IFNULL(v.Handbuch, b.Handbuch)"), folders) +
                   (my ? QStringLiteral(" AS CHAR(255)) AS Datasheet") : QStringLiteral(" AS VARCHAR(255)) AS Datasheet"));
        QStringList ids;
        for (qint64 id : lib.TypIds) ids << QString::number(id);
        // The WHERE on v drops parts without a variant despite the LEFT JOIN, since NULL <> "" is
        // not true; for the same reason Art needs its own NULL test. The join on c multiplies a
        // variant by its alternatives, and GROUP BY folds these back to one row, which keeps ID
        // usable as the library's key.
        sql << QStringLiteral(" FROM bauteil b") << QStringLiteral(" LEFT JOIN bauteilvariante v ON (v.Bauteil_ID=b.ID)")
            << QStringLiteral(" LEFT JOIN gehause g ON (g.ID=v.Gehause_ID)") << QStringLiteral(" LEFT JOIN adr a ON (a.ID=v.Adr_ID)")
            << QStringLiteral(" LEFT JOIN bauteilvariante c ON (c.BauteilVerwandt_ID=v.BauteilVerwandt_ID AND c.ID <> v.ID)")
            << QStringLiteral("WHERE v.Library <> \"\" AND v.LibraryRef <> \"\" AND (v.Art<>1 OR v.Art IS NULL)")
            << QStringLiteral(" AND b.tree_typ_ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')')
            << QStringLiteral("GROUP BY b.ID, v.ID, g.ID, a.ID") << QStringLiteral(";");
    }
    return sql.join(QStringLiteral("\r\n"));
}

QString KiCadDblJson(int kind, const QList<TKiCadLibrary>& libraries, const QString& user, const QString& databaseFile)
{
    // ordered_json keeps the members in the order they are set here, so the file reads the same on
    // each run with the same input.
    ojson root = ojson::object();
    root["meta"] = {{"version", 0}};
    root["name"] = "Vanto Database Library";
    root["description"] = "Vanto components";
    ojson source = ojson::object();
    const bool my = kind == 1;
    source["type"] = "odbc";
    source["dsn"] = my ? "vanto_kicad" : "";
    source["username"] = my ? S(user) : "";
    // Never a password. KiCad hands a data-source name, user and password to
    // SQLConnect, where MariaDB's driver takes the empty password over the
    // DSN's; a connection string, which KiCad prefers, leaves both to the DSN.
    source["password"] = "";
    source["timeout_seconds"] = 10;
    // The SQLite driver name is looked up on the computer that runs this, so the string suits
    // KiCad there; another computer may have the driver registered differently. For MySQL the
    // driver list is not read at all.
    source["connection_string"] =
        my ? std::string("DSN=vanto_kicad") : S(SqliteOdbcConnectionString(SqliteOdbcDriverName(OdbcDriverList()), databaseFile));
    root["source"] = source;
    ojson libs = ojson::array();
    // These must match column names of the views from KiCadViewSQL. Symbol and Footprint are left
    // out because the library names them separately below.
    static const char* const kColumns[] = {"ID",           "Description", "DetailDescr", "Comment", "Value",       "MPN",
                                           "Manufakturer", "Case",        "SMD",         "Pins",    "Alternative", "Datasheet"};
    for (const TKiCadLibrary& lib : libraries) {
        ojson l = ojson::object();
        l["name"] = S(lib.Name);
        l["table"] = S(lib.View);
        l["key"] = "ID";
        l["symbols"] = "Symbol";
        l["footprints"] = "Footprint";
        ojson fields = ojson::array();
        for (const char* c : kColumns)
            fields.push_back({{"column", c},
                              {"name", c},
                              {"visible_on_add", std::string(c) == "Value"},
                              {"visible_in_chooser", true},
                              {"show_name", false}});
        l["fields"] = fields;
        libs.push_back(l);
    }
    root["libraries"] = libs;
    return QString::fromStdString(root.dump(2, ' ', false, ojson::error_handler_t::replace));
}

QString WriteKiCadDbl(const QString& folder, const QString& json)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    const QString file = dir.filePath(QStringLiteral("Vanto.kicad_dbl"));
    const QString old = dir.filePath(QStringLiteral("Vanto_OLD.kicad_dbl"));
    // QFile::rename does not overwrite, so the previous backup has to go before the current file
    // can take its name.
    if (QFile::exists(old)) QFile::remove(old);
    if (QFile::exists(file)) QFile::rename(file, old);
    // Reached with the file still there only if the rename failed; it is then removed without a
    // backup.
    if (QFile::exists(file)) QFile::remove(file);
    // QSaveFile writes to a temporary file and renames it in commit, so KiCad never sees a
    // half-written library.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) throw EFCreateError(QStringLiteral("Unable to create file \"%1\"").arg(file));
    // Set before the first write, so that the temporary file is already restricted when the
    // content goes in.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write("\xEF\xBB\xBF");
    out.write(json.toUtf8());
    // The writes above go unchecked because commit also returns false when one of them failed.
    if (!out.commit()) throw EFCreateError(QStringLiteral("Unable to create file \"%1\"").arg(file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

QString AltiumViewSQL(int n, const QStringList& tecNames, const TECadFolders& folders)
{
    QStringList names;
    // Trims before the test, so a name of blanks only is dropped as empty. The names have to
    // differ after trimming, as a view cannot hold two columns of the same name.
    for (const QString& t : tecNames)
        if (PlainName(t.trimmed())) names << t.trimmed();
    // Decides whether a comma follows the last fixed column, here in the column list and again in
    // the SELECT; both places must agree.
    const bool td = !names.isEmpty();
    QStringList sql{QStringLiteral("CREATE OR REPLACE VIEW `AltiumView` ("),
                    QStringLiteral("  `ID`, `Part Number`, `Part Name`, `Library Path`, `Library Ref`,"),
                    QStringLiteral("  `Footprint Path`, `Footprint Ref`,")};
    // The first footprint is the plain `Footprint Ref`, the numbered ones start at 2 and go one
    // past n: for n = 3 they are 2, 3 and 4. The SELECT loop must use the same bounds.
    for (int k = 2; k <= n + 1; ++k) sql << QStringLiteral("  `Footprint Ref %1`,").arg(k);
    sql << QStringLiteral("  `Description`, `In Stock`,")
        << QStringLiteral("  `Comment`, `Wert`, `Manufacturer 1`, `Manufacturer Part Number 1`,")
        << QStringLiteral("  `ComponentLink1Description`, `ComponentLink1URL`, `ComponentLink2Description`, `ComponentLink2URL`,")
        << QStringLiteral("  `RoHS`, `Alternative`,")
        << QStringLiteral("  `Case/Package`, `Number of Pins`, `Weight`, `Price`") + (td ? QStringLiteral(",") : QString());
    for (int i = 0; i < names.size(); ++i)
        sql << QStringLiteral("  `TD ") + names[i] + QLatin1Char('`') + (i + 1 < names.size() ? QStringLiteral(",") : QString());
    // Ends a CAST that the lines below leave open: "CAST(v.ID%1" becomes "CAST(v.ID AS
    // CHAR(255))". Every column, numbers too, so reaches the client as text.
    const QString c255 = QStringLiteral(" AS CHAR(255))");  // MySQL and MariaDB both take CHAR(n)
    // As in the KiCad views, the column list names these by position, so both must keep the same
    // order and count. The AS names here do not reach the client.
    sql << QStringLiteral(") AS") << QStringLiteral("SELECT")
        << QStringLiteral("  CAST(v.ID%1, CAST(v.ID%1 AS `Part Number`,").arg(c255)
        << QStringLiteral("  CAST(IF(v.Bezeichnung IS NULL OR v.Bezeichnung=\"\", b.Bezeichnung, CONCAT(b.Bezeichnung, \" | \", v.Bezeichnung))%1 AS PartName,").arg(c255)
        << QStringLiteral("  CAST(v.Library%1, CAST(v.LibraryRef%1, CAST(g.Library%1 AS Footprint,").arg(c255)
        << QStringLiteral("  CAST(IF(g.LibraryRef IS NULL OR g.LibraryRef=\"\", g.Bezeichnung, JSON_UNQUOTE(JSON_EXTRACT(g.LibraryRef, '$.\"F1\"')))%1 AS FootprintRef,").arg(c255);
    // The first arg fills both places of %1, the key and the alias, and the second the CAST
    // ending. A package without that key gives NULL.
    for (int k = 2; k <= n + 1; ++k)
        sql << QStringLiteral("  CAST(JSON_UNQUOTE(JSON_EXTRACT(g.LibraryRef, '$.\"F%1\"'))%2 AS FootprintRef%1,").arg(k).arg(c255);
    // Stock and alternatives in sub-selects, one row per variant without GROUP BY:
    // MariaDB cannot push a client's "WHERE ID='3'" into a grouped view (error 1052).
    sql << QStringLiteral("  CAST(v.Bemerkung%1 AS Description, CAST((SELECT SUM(k.Menge) FROM bauteilkiste k WHERE k.BauteilVariante_ID = v.ID)%1 AS InStock,").arg(c255)
        << QStringLiteral("  CAST(v.BezKurz%1 AS `Comment`, CAST(v.BezKurz%1 AS `Wert`, CAST(a.Bezeichnung%1 AS Manufacturer1, CAST(v.ArtikelNr%1 AS ManufacturerPartNr1,").arg(c255)
        << QStringLiteral("  CAST(SUBSTRING_INDEX(SUBSTRING_INDEX(IFNULL(b.Handbuch, IFNULL(v.Handbuch, \"\")), '/', -1), '\\\\', -1)%1 AS Link1Desc,").arg(c255)
        << QStringLiteral("  CAST(") + ReplacePlaceholders(QStringLiteral("IFNULL(b.Handbuch, IFNULL(v.Handbuch, \"\"))"), folders) + c255 + QStringLiteral(" AS Link1URL,")
        << QStringLiteral("  CAST(SUBSTRING_INDEX(SUBSTRING_INDEX(IFNULL(v.Handbuch, \"\"), '/', -1), '\\\\', -1)%1 AS Link2Desc,").arg(c255)
        << QStringLiteral("  CAST(") + ReplacePlaceholders(QStringLiteral("IFNULL(v.Handbuch, \"\")"), folders) + c255 + QStringLiteral(" AS Link2URL,")
        << QStringLiteral("  CAST(CASE") << QStringLiteral("    WHEN v.RoHS=1 THEN \"Yes\"") << QStringLiteral("    WHEN v.RoHS=2 THEN \"Yes-X\"")
        << QStringLiteral("    WHEN v.RoHS=3 THEN \"No\"") << QStringLiteral("    WHEN v.RoHS=4 THEN \"NV\"") << QStringLiteral("    ELSE \"\"")
        << QStringLiteral("  END%1 AS RoHS,").arg(c255)
        << QStringLiteral("  CAST((SELECT GROUP_CONCAT(DISTINCT c.Bezeichnung SEPARATOR ' | ') FROM bauteilvariante c")
        << QStringLiteral("    WHERE c.BauteilVerwandt_ID = v.BauteilVerwandt_ID AND c.ID <> v.ID)%1 AS `Alternative`,").arg(c255)
        << QStringLiteral("  CAST(g.Bezeichnung%1 AS `Case/Package`, CAST(g.Pins%1, CAST(v.Gewicht%1,").arg(c255)
        << QStringLiteral("  CAST(v.EPreis%1").arg(c255) + (td ? QStringLiteral(",") : QString());
    // The two-argument arg fills both places in one pass. With two calls in a row, a field name
    // that holds "%2" would itself be replaced by the CAST ending.
    for (int i = 0; i < names.size(); ++i)
        sql << QStringLiteral("  CAST(JSON_UNQUOTE(JSON_EXTRACT(v.TecData, '$.\"%1\"'))%2 AS `TD_%1`").arg(names[i], c255) +
                   (i + 1 < names.size() ? QStringLiteral(",") : QString());
    // Starts from the variants and only left-joins the rest, so a variant without package,
    // manufacturer or library reference still gets its row, unlike in the KiCad views.
    sql << QStringLiteral("FROM bauteilvariante v") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)")
        << QStringLiteral("LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)") << QStringLiteral("LEFT JOIN adr a ON (a.ID = v.Adr_ID)");
    return sql.join(QStringLiteral("\r\n"));
}

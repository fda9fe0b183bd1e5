/*
 * Builds and runs the statements that handle one language column of table translate as a whole,
 * and moves such a column to and from a text file of name=value lines. A column name enters a
 * statement only after TranslateColumn has matched it against the fixed list, because an
 * identifier cannot be bound as a parameter; the texts themselves are bound. The filter and
 * difference statements and the export keep to rows with SWTyp=1, while the three column commands
 * carry no such condition. Import and delete collect their changes in a TTransactionGuard and end
 * with its Commit.
 */
#include "settings/uTranslate.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/SqlLike.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QHash>

namespace {

// Runs a statement that returns no rows. Pass bindEmpty as true exactly when the text contains
// :Bez, which then receives an empty string to compare with.
void Execute(TZConnection& db, const QString& sql, bool bindEmpty = false)
{
    auto q = CreateQuery(&db);
    q->SQL.SetText(sql);
    if (bindEmpty) q->ParamByName(QStringLiteral("Bez"))->SetAsString(QStringLiteral(""));
    q->ExecSQL();
}

}  // namespace

const QStringList& TranslateColumns()
{
    static const QStringList columns{QStringLiteral("Current"), QStringLiteral("DE"), QStringLiteral("DE_Waren"),
                                     QStringLiteral("EN"),      QStringLiteral("ES"), QStringLiteral("FR"),
                                     QStringLiteral("IT"),      QStringLiteral("NL"), QStringLiteral("PL"),
                                     QStringLiteral("RU")};
    return columns;
}

QString TranslateColumn(const QString& name)
{
    // Outer blanks and case are ignored, but the list's own spelling is returned: " de_waren "
    // gives "DE_Waren".
    for (const QString& c : TranslateColumns())
        if (c.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return c;
    throw Exception(QStringLiteral("\"%1\" is no language column of table translate").arg(name));
}

QString TranslateColumnSQL(const QString& name, int kind)
{
    // The check comes before the quoting, so an unknown name raises here and no statement is
    // built.
    const QString c = TranslateColumn(name);
    return SQLColumnName(kind, c);
}

QString TranslateFilterPattern(const QString& text)
{
    QString t = text;
    // "ab" becomes "ab*" and so finds texts beginning with ab; "*ab*" stays as typed, and an empty
    // text becomes "*".
    if (!t.endsWith(QLatin1Char('*'))) t += QLatin1Char('*');
    return LikeFromSearch(t, false);
}

QString TranslateFilterSQL(const QString& column, int kind, bool ordered)
{
    const QString c = TranslateColumnSQL(column, kind);
    // The escape clause belongs to the LIKE and has to stand directly behind it, ahead of any
    // ORDER BY. The caller binds :Like1.
    return QStringLiteral("SELECT * FROM translate\n WHERE SWTyp=1\n AND ") + c + QStringLiteral(" LIKE :Like1") +
           LikeEscapeClause(kind) + (ordered ? QStringLiteral(" ORDER BY ") + c : QString());
}

QString TranslateDifferenceSQL(const QString& column, int kind)
{
    const QString cur = TranslateColumnSQL(QStringLiteral("Current"), kind);
    // In SQL a comparison with NULL is not true, so a row whose compared column is NULL is not
    // listed. The caller binds :Bez.
    return QStringLiteral("SELECT * FROM translate WHERE SWTyp=1\n AND ") + cur + QStringLiteral("<>") +
           TranslateColumnSQL(column, kind) + QStringLiteral("\n AND NOT ") + cur + QStringLiteral(" IS NULL AND ") + cur +
           QStringLiteral("<> :Bez ");
}

void CopyIntoCurrent(TZConnection& db, int kind, const QString& column)
{
    // Runs without a condition: Current is replaced in each row, also by NULL or an empty text.
    Execute(db, QStringLiteral("UPDATE translate SET ") + TranslateColumnSQL(QStringLiteral("Current"), kind) +
                    QLatin1Char('=') + TranslateColumnSQL(column, kind));
}

void CopyCurrentInto(TZConnection& db, int kind, const QString& column)
{
    const QString cur = TranslateColumnSQL(QStringLiteral("Current"), kind);
    // Rows with a NULL or empty Current are left out, so the text already in the target column
    // survives there.
    Execute(db,
            QStringLiteral("UPDATE translate SET ") + TranslateColumnSQL(column, kind) + QLatin1Char('=') + cur +
                QStringLiteral(" WHERE NOT ") + cur + QStringLiteral(" IS NULL AND ") + cur + QStringLiteral("<> :Bez "),
            true);
}

void ClearCurrent(TZConnection& db, int kind)
{
    const QString cur = TranslateColumnSQL(QStringLiteral("Current"), kind);
    // The condition spares rows that are NULL already from a needless write.
    Execute(db, QStringLiteral("UPDATE translate SET ") + cur + QStringLiteral("=NULL WHERE NOT ") + cur +
                    QStringLiteral(" IS NULL"));
}

void ExportLanguageFile(TZConnection& db, int, const QString& column, const QString& fileName)
{
    TRACE(QStringLiteral("ExportLanguageFile"));
    const QString c = TranslateColumn(column);
    auto q = CreateROQuery(&db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM translate WHERE SWTyp=1"));
    q->Open();
    TStringList lines;
    // Lower-case name to its index in lines. With it a repeated name replaces the earlier line in
    // place: A=1, B=2, a=3 give the two lines a=3 and B=2.
    QHash<QString, int> at;
    for (; !q->Eof(); q->Next()) {
        const QString name = q->FieldByName(QStringLiteral("BezName"))->AsString();
        const QString line = name + QLatin1Char('=') + q->FieldByName(c)->AsString();
        const auto it = at.constFind(name.toLower());
        if (it != at.constEnd()) {
            lines.SetStrings(*it, line);
        } else {
            at.insert(name.toLower(), lines.Count());
            lines.Add(line);
        }
    }
    QFile::remove(fileName);
    SaveStringsUTF8(lines, fileName);
}

QStringList ImportLanguageFile(TZConnection& db, int kind, const QString& column, const QString& fileName)
{
    TRACE(QStringLiteral("ImportLanguageFile"));
    const QString c = TranslateColumn(column);
    TStringList file;
    LoadStringsUTF8(file, fileName);
    QHash<QString, qint64> ids;  // lower-case name -> row
    // Lower-case name to the stored spelling. Each name met in the file is struck out, so what
    // remains at the end is the result.
    QHash<QString, QString> oldNames;
    {
        auto q = CreateROQuery(&db);
        q->SQL.SetText(QStringLiteral("SELECT ID, BezName FROM translate WHERE SWTyp=1 ORDER BY ID"));
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString name = q->Fields(1)->AsString();
            // The rows come in ID order and the first one is kept, so with names that differ only
            // in case the lowest ID gets the text.
            if (!ids.contains(name.toLower())) ids.insert(name.toLower(), q->Fields(0)->AsLargeInt());
            oldNames.insert(name.toLower(), name);
        }
    }
    TTransactionGuard tx(db);
    for (int i = 0; i < file.Count(); ++i) {
        const QString line = file[i];
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Skips lines without "=" and lines with nothing before it. Only the first "=" separates:
        // "a=b=c" is name "a" with value "b=c".
        if (eq < 1) continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        oldNames.remove(name.toLower());
        auto q = CreateQuery(&db);
        q->SQL.SetText(QStringLiteral("SELECT * FROM translate WHERE ID= :ID"));
        const auto known = ids.constFind(name.toLower());
        // For an unknown name -1 is bound, so that the query opens without a row but with its
        // fields, ready for the Append.
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(known == ids.constEnd() ? -1 : *known);
        q->Open();
        if (!q->IsEmpty()) {
            q->Edit();
        } else {
            q->Append();
            q->FieldByName(QStringLiteral("SWTyp"))->SetAsInteger(1);
            q->FieldByName(QStringLiteral("IDGUID"))->SetAsString(GetGUID(true));
            if (!value.isEmpty()) {
                // A new name whose text another row holds takes that row's other languages.
                auto same = CreateROQuery(&db);
                same->SQL.SetText(QStringLiteral("SELECT * FROM translate WHERE ") + TranslateColumnSQL(c, kind) +
                                  QStringLiteral("= :txt "));
                same->ParamByName(QStringLiteral("txt"))->SetAsString(value);
                same->Open();
                // Each column is searched separately: the first row with a non-empty text supplies
                // it, so the languages of a new row can come from different rows.
                for (const QString& col : TranslateColumns())
                    for (same->First(); !same->Eof(); same->Next()) {
                        const QString t = same->FieldByName(col)->AsString();
                        if (t.isEmpty()) continue;
                        q->FieldByName(col)->SetAsString(t);
                        break;
                    }
            }
        }
        q->FieldByName(QStringLiteral("BezName"))->SetAsString(name);
        // Written after the pre-filling, so the file's value wins in its own column.
        q->FieldByName(c)->SetAsString(value);
        q->Post();
        // The new row's ID is noted under its name, so a later line with the same name edits this
        // row instead of appending a second one. Being the newest, the row is found by the highest
        // ID.
        if (known == ids.constEnd()) {
            q->Close();
            auto idq = CreateROQuery(&db);
            idq->SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM translate WHERE BezName= :N"));
            idq->ParamByName(QStringLiteral("N"))->SetAsString(name);
            idq->Open();
            ids.insert(name.toLower(), idq->Fields(0)->AsLargeInt());
        }
    }
    tx.Commit();
    QStringList left = oldNames.values();
    left.sort(Qt::CaseInsensitive);
    return left;
}

void DeleteTranslateRows(TZConnection& db, const QStringList& names)
{
    TTransactionGuard tx(db);
    for (const QString& name : names) {
        auto q = CreateQuery(&db);
        // Both sides are lower-cased, so one name removes each row whose BezName differs from it
        // only in case.
        q->SQL.SetText(QStringLiteral("DELETE FROM translate WHERE SWTyp=1 AND LOWER(BezName)= :N"));
        q->ParamByName(QStringLiteral("N"))->SetAsString(name.toLower());
        q->ExecSQL();
    }
    tx.Commit();
}

/*
 * Lists and renames the top-level member names of the JSON objects stored in TecData columns. Both
 * database calls work through the tables of DBTableList that have such a column and parse the
 * non-blank texts they read. Renaming leaves the change of a single text to RenameTecDataMember,
 * which touches no database, and saves only rows where it reports a hit. The ordered JSON type
 * keeps members in their stored order when a text is written back.
 */
#include "settings/uTecDataKeys.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using json = nlohmann::ordered_json;

json Parse(const QString& text)
{
    // An empty text is not valid JSON and throws as well, so the callers that read rows skip blank
    // ones first.
    try {
        return json::parse(text.toStdString());
    } catch (const json::exception& e) {
        throw Exception(QStringLiteral("Invalid technical data: ") + QString::fromUtf8(e.what()));
    }
}

QStringList TecDataTables(TZConnection& db, int kind)
{
    QStringList tables;
    auto q = CreateQuery(&db);
    for (int i = 0; i < DBTableList.Count(); ++i)
        if (TableFieldExists(*q, DBTableList[i], QStringLiteral("TecData"), kind)) tables << DBTableList[i];
    return tables;
}

}  // namespace

QString RenameTecDataMember(const QString& text, const QString& oldName, const QString& newName, int& count)
{
    count = 0;
    const json stored = Parse(text);
    if (!stored.is_object()) return text;
    const std::string from = oldName.toStdString();
    // A new name that is empty or only blanks removes the member. From {"A":1,"B":2}, A to C gives
    // {"C":1,"B":2} and A to nothing gives {"B":2}.
    const std::string to = newName.trimmed().toStdString();
    json out = json::object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key() == from) {
            ++count;
            if (!to.empty()) out[to] = it.value();
        } else {
            out[it.key()] = it.value();
        }
    }
    // Without a hit the stored text goes back untouched, since dump would drop its spacing.
    return count ? QString::fromStdString(out.dump()) : text;
}

QStringList CollectTecDataKeys(TZConnection& db, int kind)
{
    TRACE(QStringLiteral("CollectTecDataKeys"));
    QStringList names;
    // Names that differ only in case are listed once, in the spelling found first, whereas the
    // rename compares case exactly.
    auto known = [&names](const QString& n) {
        return std::any_of(names.begin(), names.end(), [&n](const QString& s) { return s.compare(n, Qt::CaseInsensitive) == 0; });
    };
    for (const QString& table : TecDataTables(db, kind)) {
        auto q = CreateROQuery(&db);
        if (kind < 3) {
            q->SQL.SetText(QStringLiteral("SELECT DISTINCT TecData FROM ") + CheckIdentifier(table) +
                           QStringLiteral(" WHERE NOT (TecData IS NULL) AND NOT(TecData= :Empty )"));
            q->ParamByName(QStringLiteral("Empty"))->SetAsString(QStringLiteral(""));  // empty, not NULL
        } else {
            q->SQL.SetText(QStringLiteral("SELECT TecData FROM ") + CheckIdentifier(table) +
                           QStringLiteral(" WHERE NOT (TecData IS NULL)"));
        }
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString text = q->Fields(0)->AsString();
            // For kinds from 3 up the query filters only NULL, so empty texts can arrive here.
            if (text.trimmed().isEmpty()) continue;
            const json j = Parse(text);
            if (!j.is_object()) continue;
            for (auto it = j.begin(); it != j.end(); ++it) {
                const QString n = QString::fromStdString(it.key());
                if (!known(n)) names << n;
            }
        }
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QList<QPair<QString, int>> RenameTecDataKey(TZConnection& db, int kind, const QString& oldName, const QString& newName)
{
    TRACE(QStringLiteral("RenameTecDataKey"));
    QList<QPair<QString, int>> changed;
    const QStringList tables = TecDataTables(db, kind);
    // One transaction spans the tables: a text that fails to parse throws before Commit is
    // reached, whichever table it is in.
    TTransactionGuard tx(db);
    for (const QString& table : tables) {
        auto q = CreateQuery(&db);
        if (kind < 3) {
            // Only rows whose text holds the quoted name; the name is matched literally.
            q->SQL.SetText(QStringLiteral("SELECT ID, TecData FROM ") + CheckIdentifier(table) +
                           QStringLiteral(" WHERE TecData LIKE :Tc ") + LikeEscapeClause(kind));
            q->ParamByName(QStringLiteral("Tc"))
                ->SetAsString(QStringLiteral("%\"") + LikeEscape(oldName) + QStringLiteral("\"%"));
        } else {
            q->SQL.SetText(QStringLiteral("SELECT ID, TecData FROM ") + CheckIdentifier(table));
        }
        q->Open();
        int rows = 0;
        for (; !q->Eof(); q->Next()) {
            const QString text = q->FieldByName(QStringLiteral("TecData"))->AsString().trimmed();
            if (text.isEmpty()) continue;
            int count = 0;
            // The LIKE filter is only a first sieve. Searching for Volt also finds {"Typ":"Volt"},
            // where the name is a value; count stays 0 and the row is left alone.
            const QString renamed = RenameTecDataMember(text, oldName, newName, count);
            if (count == 0 || renamed == text) continue;
            q->Edit();
            q->FieldByName(QStringLiteral("TecData"))->SetAsString(renamed);
            q->Post();
            ++rows;
        }
        if (rows > 0) changed << qMakePair(table, rows);
    }
    tx.Commit();
    // Logged after the commit, so the log names only changes that were stored.
    for (const auto& [table, rows] : changed)
        ErrMsgLog(QStringLiteral("Rename ") + table + QStringLiteral(".TecData from: ") + oldName + QStringLiteral(" to: ") +
                  newName + QStringLiteral(" Count: ") + QString::number(rows));
    return changed;
}

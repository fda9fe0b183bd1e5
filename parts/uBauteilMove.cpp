/*
 * Each action runs as bound SQL statements or dataset posts between a transaction guard and its
 * Commit. Moves and merges rewrite foreign keys in place through MoveExec, while copies append to
 * an empty result set, fill it with CopyValues and read the new key with PostedId. Dependent
 * tables are found in two ways: from a fixed list when a variant changes its part, and by column
 * name in the live schema when an address or variant is absorbed. The merge depends on its order,
 * as references to the source are redirected before its leftover rows are deleted.
 */
#include "parts/uBauteilMove.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/NotDeleted.h"
#include "db/QueryFactory.h"
#include "documents/uFoto.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace {

using TValues = QList<QPair<QString, QVariant>>;

// Each pair is looked up as a parameter by name, so the SQL text has to contain its placeholder.
// SameAs keeps to this by adding a pair only together with its placeholder.
void MoveExec(TZConnection* db, const QString& sql, const TValues& values)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(sql);
    for (const auto& [name, value] : values) q->ParamByName(name)->SetValue(value);
    SQLExecute(*q);
}

QList<qint64> MoveIds(TZConnection* db, const QString& sql, const TValues& values)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    for (const auto& [name, value] : values) q->ParamByName(name)->SetValue(value);
    q->Open();
    QList<qint64> ids;
    for (; !q->Eof(); q->Next()) ids << q->Fields(0)->AsLargeInt();
    return ids;
}

// Compares without case, as databases differ in how they report column names.
bool HasColumn(TZConnection* db, const QString& table, const QString& column)
{
    for (const QString& c : db->TableColumns(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The program's tables (the connection may list others: sequences, system tables).
QStringList ProgramTables(TZConnection* db)
{
    QStringList out;
    for (const QString& t : db->Tables()) {
        // Lower case lets callers compare with plain literals, as AdrMove does with "adr".
        const QString lower = t.toLower();
        if (lower.startsWith(QLatin1String("sqlite_"))) continue;
        bool ok = true;
        for (QChar ch : t)
            if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_'))) ok = false;
        if (ok) out << lower;
    }
    return out;
}

// "Col = :Name", or "Col IS NULL" for a NULL value: the comparison of two equal NULLs holds.
QString SameAs(const QString& column, const QString& param, const QVariant& value, TValues& values)
{
    // In SQL a comparison with NULL is never true, so "=" would treat two rows without an order
    // number as different. IS NULL has no placeholder, so nothing is added to values here.
    if (value.isNull()) return column + QStringLiteral(" IS NULL");
    values << qMakePair(param, value);
    return column + QStringLiteral(" = :") + param;
}

qint64 PostedId(TZQuery& q)
{
    // Has to run right after Post, before another insert replaces the last insert ID, which serves
    // when the posted record shows no positive key.
    qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) id = q.LastInsertId().toLongLong();
    return id;
}

bool IsOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Copies the source row's values into the appended row of `to` (same table),
// leaving out the key, GUID, change stamp, pictures and `skip`.
void CopyValues(TDataSet* from, TDataSet* to, std::initializer_list<const char*> skip)
{
    // Fields pair up by name, not by position. A NULL in the source is skipped, so a value put
    // into the target row beforehand survives; BauteilCopyWithVariants relies on this for its
    // defaults.
    for (int i = 0; i < from->FieldCount(); ++i) {
        TField* s = from->Fields(i);
        const QString n = s->FieldName();
        if (IsOneOf(n, {"ID", "IDGUID", "IDGUIDT", "Foto_ID", "AendDatum"}) || IsOneOf(n, skip)) continue;
        TField* d = to->FindField(n);
        if (!d || s->IsNull()) continue;
        d->SetReadOnly(false);
        d->SetValue(s->Value());
    }
}

}  // namespace

// Example: moving variant 12 from part 5 to part 9 changes a stock row (5, 12) to (9, 12), while a
// supplier row of part 5 without a variant fails the BauteilVariante_ID test and stays.
void BauteilVarianteMove(TZConnection* db, qint64 fromPart, qint64 variant, qint64 toPart)
{
    TRACE(QStringLiteral("BauteilVarianteMove"));
    if (variant <= 0 || toPart <= 0 || fromPart == toPart) return;
    const TValues v{{QStringLiteral("N"), toPart}, {QStringLiteral("P"), fromPart}, {QStringLiteral("V"), variant}};
    auto follow = [&](const char* table) {
        MoveExec(db,
             QStringLiteral("UPDATE %1 SET Bauteil_ID = :N\n WHERE Bauteil_ID = :P\n AND BauteilVariante_ID = :V")
                 .arg(QLatin1String(table)),
             v);
    };
    TTransactionGuard tx(db);
    for (const char* t : {"bauteilkiste", "bauteiladr", "bauteilbewegung"}) follow(t);
    // The variant's own row carries its number in ID, not in BauteilVariante_ID, so the shared
    // statement does not fit it.
    MoveExec(db, QStringLiteral("UPDATE bauteilvariante SET Bauteil_ID = :N WHERE ID = :V"),
         {{QStringLiteral("N"), toPart}, {QStringLiteral("V"), variant}});
    for (const char* t : {"bestellen", "projekt", "projektpos", "projektversion", "projekteinzel", "projektdoku",
                          "kostenpos", "storeteile"})
        follow(t);
    tx.Commit();
}

void PositionMove(TZConnection* db, qint64 position, qint64 project)
{
    TRACE(QStringLiteral("PositionMove"));
    if (position <= 0 || project <= 0) return;
    TTransactionGuard tx(db);
    MoveExec(db, QStringLiteral("UPDATE projektpos SET Projekt_ID = :P WHERE ID = :ID"),
         {{QStringLiteral("P"), project}, {QStringLiteral("ID"), position}});
    tx.Commit();
}

// Example: address 4 with contacts 7 and 8 goes into address 2. Rows with Adr_ID 4 get 2, then 7,
// 8 and 4 itself get ID_ID 2, so 7 and 8 end up beside 4, not below it. Row 4 is not deleted.
void AdrMove(TZConnection* db, qint64 from, qint64 into)
{
    TRACE(QStringLiteral("AdrMove"));
    if (from <= 0 || into <= 0 || from == into) return;
    const TValues v{{QStringLiteral("B"), into}, {QStringLiteral("A"), from}};
    TTransactionGuard tx(db);
    // Searching the live schema includes a new table with an Adr_ID column without a change here.
    // adr is left out because its rows link through ID_ID, which the next statements handle.
    for (const QString& t : ProgramTables(db))
        if (t != QLatin1String("adr") && HasColumn(db, t, QStringLiteral("Adr_ID")))
            MoveExec(db, QStringLiteral("UPDATE %1 SET Adr_ID = :B WHERE Adr_ID = :A").arg(CheckIdentifier(t)), v);
    MoveExec(db, QStringLiteral("UPDATE adr SET ID_ID = :B WHERE ID_ID = :A"), v);
    MoveExec(db, QStringLiteral("UPDATE adr SET ID_ID = :B WHERE ID = :A"), v);
    tx.Commit();
}

// A positive address becomes the new parent, a negative one clears ID_ID, and 0 is ignored. A
// contact cannot become its own parent.
void ContactMove(TZConnection* db, qint64 contact, qint64 address)
{
    TRACE(QStringLiteral("ContactMove"));
    if (contact <= 0 || address == 0 || address == contact) return;
    TTransactionGuard tx(db);
    if (address < 0)
        MoveExec(db, QStringLiteral("UPDATE adr SET ID_ID = NULL WHERE ID = :C"), {{QStringLiteral("C"), contact}});
    else
        MoveExec(db, QStringLiteral("UPDATE adr SET ID_ID = :A WHERE ID = :C"),
             {{QStringLiteral("A"), address}, {QStringLiteral("C"), contact}});
    tx.Commit();
}

qint64 CopyRowToParent(TZConnection* db, const QString& table, qint64 id, const QString& parentColumn, qint64 parent)
{
    TRACE(QStringLiteral("CopyRowToParent"));
    CheckIdentifier(table);
    auto from = CreateROQuery(db);
    from->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE ID = :ID").arg(table));
    from->ParamByName(QStringLiteral("ID"))->SetValue(id);
    from->Open();
    if (from->IsEmpty()) return 0;
    auto to = CreateQuery(db);
    // The condition is never true, so the query delivers the table's columns without rows, ready
    // for an append.
    to->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    TTransactionGuard tx(db);
    to->Open();
    to->Append();
    CopyValues(from.get(), to.get(), {});
    // Set after CopyValues, which has just brought over the source's parent; the other way round
    // the old parent would win.
    TField* p = to->FieldByName(parentColumn);
    p->SetReadOnly(false);
    p->SetValue(parent);
    to->Post();
    const qint64 newId = PostedId(*to);
    tx.Commit();
    return newId;
}

void BauteilVarianteMerge(TZConnection* db, qint64 source, qint64 target, qint64 targetPart)
{
    TRACE(QStringLiteral("BauteilVarianteMerge"));
    if (source <= 0 || target <= 0 || source == target) return;
    const TValues moved{{QStringLiteral("T"), target}, {QStringLiteral("N"), targetPart}, {QStringLiteral("S"), source}};
    TTransactionGuard tx(db);
    for (const char* t : {"bauteilkiste", "bauteilbewegung"})
        MoveExec(db,
             QStringLiteral("UPDATE %1\nSET BauteilVariante_ID = :T,\nBauteil_ID = :N\nWHERE BauteilVariante_ID = :S")
                 .arg(QLatin1String(t)),
             moved);

    // Supplier rows: those the target lacks move, the duplicates go and their
    // order lines name the target's equal row.
    auto rows = CreateROQuery(db);
    rows->SQL.SetText(QStringLiteral("SELECT * FROM bauteiladr WHERE BauteilVariante_ID = :S"));
    rows->ParamByName(QStringLiteral("S"))->SetValue(source);
    rows->Open();
    // Example: the source has rows 10 and 11, and the target's row 20 equals 10. Row 11 moves,
    // order lines naming 10 change to 20, and 10 is deleted after the loop.
    for (; !rows->Eof(); rows->Next()) {
        const qint64 row = rows->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // SameAs appends further pairs while the SQL text is built, so v is complete only after
        // the whole expression.
        TValues v{{QStringLiteral("T"), target}};
        const QString sql =
            QStringLiteral("SELECT ID FROM bauteiladr WHERE BauteilVariante_ID = :T") +
            QStringLiteral(" AND ") + SameAs(QStringLiteral("Adr_ID"), QStringLiteral("A"), rows->FieldByName(QStringLiteral("Adr_ID"))->Value(), v) +
            QStringLiteral(" AND ") + SameAs(QStringLiteral("BestellNr"), QStringLiteral("B"), rows->FieldByName(QStringLiteral("BestellNr"))->Value(), v) +
            QStringLiteral(" AND ") + SameAs(QStringLiteral("EPMenge"), QStringLiteral("E"), rows->FieldByName(QStringLiteral("EPMenge"))->Value(), v) +
            QStringLiteral(" AND ") + SameAs(QStringLiteral("VPEMenge"), QStringLiteral("VP"), rows->FieldByName(QStringLiteral("VPEMenge"))->Value(), v) +
            QStringLiteral(" AND ") + SameAs(QStringLiteral("DivMenge"), QStringLiteral("D"), rows->FieldByName(QStringLiteral("DivMenge"))->Value(), v) +
            QStringLiteral(" AND ") + NotDeletedSql() + QStringLiteral("\nORDER BY ID");
        // Rows moved earlier in this loop already count as the target's, so of two equal source
        // rows not marked deleted the first moves and the second is a duplicate. With several
        // matches the lowest ID is kept.
        const QList<qint64> equal = MoveIds(db, sql, v);
        if (equal.isEmpty()) {
            MoveExec(db, QStringLiteral("UPDATE bauteiladr SET BauteilVariante_ID = :T, Bauteil_ID = :N WHERE ID = :ID"),
                 {{QStringLiteral("T"), target}, {QStringLiteral("N"), targetPart}, {QStringLiteral("ID"), row}});
            continue;
        }
        for (const char* c : {"Lief1_BauteilAdr_ID", "Lief2_BauteilAdr_ID"})
            MoveExec(db, QStringLiteral("UPDATE bestellen SET %1 = :K WHERE %1 = :D").arg(QLatin1String(c)),
                 {{QStringLiteral("K"), equal.first()}, {QStringLiteral("D"), row}});
    }
    rows->Close();
    // Moved rows now carry the target's ID, so what still names the source here are the
    // duplicates.
    qryDeleteSub(QStringLiteral("bauteiladr"), QStringLiteral("BauteilVariante_ID"), source);

    // The remaining tables are recognised by having both columns. bauteilkiste and bauteiladr were
    // handled above, and bauteilvariante holds the variants themselves. bauteilbewegung comes
    // round again but has no row of the source left.
    for (const QString& t : ProgramTables(db)) {
        if (IsOneOf(t, {"bauteilkiste", "bauteiladr", "bauteilvariante"})) continue;
        if (!HasColumn(db, t, QStringLiteral("BauteilVariante_ID")) || !HasColumn(db, t, QStringLiteral("Bauteil_ID")))
            continue;
        MoveExec(db,
             QStringLiteral("UPDATE %1\nSET BauteilVariante_ID = :T,\n Bauteil_ID = :N\nWHERE BauteilVariante_ID = :S")
                 .arg(CheckIdentifier(t)),
             moved);
    }
    // Nothing refers to the source any more: it goes with its pictures.
    qryDeleteSub(QStringLiteral("bauteilvariante"), QStringLiteral("ID"), source);
    tx.Commit();
}

QString BauteilCopyName(TZConnection* db, const QString& name)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteil WHERE Bezeichnung = :Bez"));
    auto taken = [&](const QString& candidate) {
        q->Close();
        q->ParamByName(QStringLiteral("Bez"))->SetValue(candidate);
        q->Open();
        return !q->IsEmpty();
    };
    QString candidate = name + QStringLiteral(" (copy)");
    // Runs until a name is free: with "X (copy)" and "X (copy 1)" taken it stops at n = 2. The
    // suffix goes onto the name as given, so a copy of "X (copy)" becomes "X (copy) (copy)".
    for (int n = 1; taken(candidate); ++n) candidate = name + QStringLiteral(" (copy %1)").arg(n);
    return candidate;
}

// The part row is posted first because each variant needs its new ID. Returns 0 when partId has no
// row.
qint64 BauteilCopyWithVariants(TZConnection* db, qint64 partId)
{
    TRACE(QStringLiteral("BauteilCopyWithVariants"));
    auto part = CreateROQuery(db);
    part->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :P"));
    part->ParamByName(QStringLiteral("P"))->SetValue(partId);
    part->Open();
    if (part->IsEmpty()) return 0;
    const QString name = BauteilCopyName(db, part->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    const qint64 typId = part->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();

    TTransactionGuard tx(db);
    auto to = CreateQuery(db);
    to->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE 1=0"));
    to->Open();
    to->Append();
    CopyValues(part.get(), to.get(), {});
    to->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(name);
    // Two records never share a picture set.
    const qint64 foto = Foto_Copy(db, part->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt());
    // CopyValues leaves Foto_ID out, so the copied set's ID is put in here; without one the field
    // becomes NULL.
    TField* f = to->FieldByName(QStringLiteral("Foto_ID"));
    f->SetReadOnly(false);
    if (foto > 0) f->SetValue(foto);
    else f->Clear();
    to->Post();
    const qint64 newPart = PostedId(*to);
    to->Close();

    // A new variant's defaults for what the source leaves empty.
    QVariant library, bezKurz;
    // A part without a type, or a type without a row, leaves both values NULL, and the loop below
    // then sets no default for them.
    if (typId > 0) {
        auto typ = CreateROQuery(db);
        typ->SQL.SetText(QStringLiteral("SELECT VLibrary, VBezKurz FROM tree_typ WHERE ID = :T"));
        typ->ParamByName(QStringLiteral("T"))->SetValue(typId);
        typ->Open();
        if (!typ->IsEmpty()) {
            library = typ->Fields(0)->Value();
            bezKurz = typ->Fields(1)->Value();
        }
    }
    auto vars = CreateROQuery(db);
    vars->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE Bauteil_ID = :P ORDER BY ID"));
    vars->ParamByName(QStringLiteral("P"))->SetValue(partId);
    vars->Open();
    to->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE 1=0"));
    to->Open();
    for (; !vars->Eof(); vars->Next()) {
        to->Append();
        // Defaults go in before CopyValues, which overwrites them wherever the source has a value.
        // A source with Status 3 and SMD NULL gives a copy with Status 3 and SMD 0; in reverse
        // order the defaults would erase copied values.
        for (const auto& [n, v] : {qMakePair("Status", QVariant(0)), qMakePair("SMD", QVariant(0)),
                                   qMakePair("Art", QVariant(0)), qMakePair("Library", library),
                                   qMakePair("BezKurz", bezKurz)})
            if (!v.isNull()) to->FieldByName(QLatin1String(n))->SetValue(v);
        CopyValues(vars.get(), to.get(), {"Bauteil_ID", "MengeV", "Barcode"});
        TField* p = to->FieldByName(QStringLiteral("Bauteil_ID"));
        p->SetReadOnly(false);
        p->SetValue(newPart);
        to->Post();
    }
    tx.Commit();
    return newPart;
}

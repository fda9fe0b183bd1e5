/*
 * Reads the user-defined statistics from the param table, runs each statement on its own and
 * returns caption/value lines, or fills them into a table widget. CalcInfoStatistik first closes
 * the gaps among the standard rows, then merges and sorts the rows and hands each statement to
 * ReadFirstValue. That function lets IsSingleSelect decide whether the text may run at all and
 * puts the connection into a read-only state around it. InfoStatValueText then formats the value
 * that came back. A statement that throws is logged under its row number.
 */
#include "db/InfoStatistik.h"
#include "platform/core/ProgramLocale.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

namespace {
// nr is stored in ValInt and decides both identity and position, text is the number of the
// language text used as caption, and sql fills ValText as well as ValMemo.
struct TStandard {
    int nr;
    int text;
    const char* sql;
};
const TStandard kStandard[] = {
    {1, 70, "SELECT COUNT(ID) FROM bauteil"},
    {2, 71, "SELECT COUNT(ID) FROM bauteilvariante"},
    {3, 72, "SELECT SUM(Menge) FROM bauteilkiste"},
    {4, 73, "SELECT SUM(v.EPreis * k.Menge) FROM bauteilvariante v LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID = v.ID)"},
};

// Runs the statement so that it cannot change anything, whatever it says.
QString ReadFirstValue(TZConnection* c, TZReadOnlyQuery& r, bool& open)
{
    // The check comes before the connection is touched, so a refused statement leaves no state to
    // undo.
    if (!IsSingleSelect(r.SQL.Text())) throw EDatabaseError(QStringLiteral("Only a single SELECT statement is run"));
    const int kind = c->Kind();
    // A transaction the caller already has open is used as it is and must not be ended here; only
    // one started below is rolled back.
    const bool own = !c->InTransaction();
    if (!c->Connected()) c->Connect();
    if (kind == 0) c->SetQueryOnly(true);
    // The destructor undoes the state on a normal return and also when a statement below throws,
    // so the connection does not stay query-only for the rest of the program.
    struct Restore {
        TZConnection* c;
        int kind;
        bool own;
        ~Restore()
        {
            // A destructor is noexcept by default, so an exception leaving it would end the
            // program.
            try {
                if (own && c->InTransaction()) c->Rollback();
                if (kind == 0) c->SetQueryOnly(false);
            } catch (...) {
            }
        }
    } restore{c, kind, own};
    if (own) {
        // Kind 1 takes the statement ahead of the transaction it applies to, kind 3 inside the one
        // already started, so the order of these three lines matters.
        if (kind == 1) c->ExecuteDirect(QStringLiteral("SET TRANSACTION READ ONLY"));
        c->StartTransaction(false);
        if (kind == 3) c->ExecuteDirect(QStringLiteral("SET TRANSACTION READ ONLY"));
    }
    r.Open();
    open = r.Active();
    QString s;
    // No row, no column or an inactive query gives an empty string; open lets the caller tell the
    // last case apart.
    if (open && !r.IsEmpty() && r.FieldCount() > 0) s = r.Fields(0)->AsString();
    r.Close();
    return s;
}
}  // namespace

bool IsSingleSelect(const QString& sqlIn)
{
    QString sql = sqlIn.trimmed();
    if (sql.endsWith(QLatin1Char(';'))) sql.chop(1);
    QChar quote;
    // Semicolons inside quotes do not count: "SELECT ';' FROM t;" loses its last character and
    // passes, while "SELECT 1;;" still holds one after the chop and is refused. A doubled quote
    // closes and reopens the literal, which leaves the state right.
    for (QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
            quote = ch;
        } else if (ch == QLatin1Char(';')) {
            return false;
        }
    }
    // The size test guards sql[6]. The blank required there refuses "SELECTED" as well as
    // "SELECT(1)"; a line break counts as a blank.
    if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || sql.size() < 7 || !sql[6].isSpace())
        return false;
    return !SqlWrites(sql);
}

QString InfoStatValueText(const QString& s)
{
    bool ok = false;
    const double x = s.toDouble(&ok);
    // Text and whole numbers go back unchanged, so "12.00" stays "12.00", while "1234.5" becomes
    // "1234,50" with a decimal comma.
    if (!ok || x == std::floor(x)) return s;
    // Two decimals with the program's decimal comma, no thousands mark.
    return QString::number(x, 'f', 2).replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
}

namespace {
struct TInfoStatRow {
    int nr = 0;
    QString caption, text, memo;
};
}  // namespace

QVector<TInfoStatLine> CalcInfoStatistik()
{
    TRACE(QStringLiteral("CalcInfoStatistik"));
    TZConnection* c = AppContext().DB ? AppContext().DB : DefaultConnection();
    auto q = CreateQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=20 ORDER BY ValInt"));
    q->Open();
    q->RecordCount();
    // Read-only, the standard rows that are missing are shown without being stored.
    const bool store = !c->ReadOnly && !AppContext().ReadOnlyMode && !q->ReadOnly();
    QVector<TInfoStatRow> rows;
    bool added = false;
    for (const TStandard& s : kStandard) {
        // Only the number is compared, so a standard row whose caption or statement the user
        // changed is kept.
        if (q->Locate(QStringLiteral("ValInt"), s.nr)) continue;
        const QString caption = LangConstRaw(s.text);
        const QString sql = QString::fromLatin1(s.sql);
        if (!store) {
            rows.append({s.nr, caption, sql, sql});
            continue;
        }
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(20);
        q->FieldByName(QStringLiteral("ValInt"))->SetAsInteger(s.nr);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(caption);
        q->FieldByName(QStringLiteral("ValText"))->SetAsString(sql);
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(sql);
        q->Post();
        added = true;
    }
    if (added) {
        q->Close();
        q->Open();
    }
    for (q->First(); !q->Eof(); q->Next())
        rows.append({q->FieldByName(QStringLiteral("ValInt"))->AsInteger(), q->FieldByName(QStringLiteral("ParName"))->AsString(),
                     q->FieldByName(QStringLiteral("ValText"))->AsString(), q->FieldByName(QStringLiteral("ValMemo"))->AsString()});
    // Rows that were not stored stand ahead of those read. With 1, 3 and 7 in the table the list
    // starts as 2, 4, 1, 3, 7 and is sorted to 1, 2, 3, 4, 7; rows sharing a number keep their
    // read order.
    std::stable_sort(rows.begin(), rows.end(), [](const TInfoStatRow& a, const TInfoStatRow& b) { return a.nr < b.nr; });
    q->Close();

    auto r = CreateROQuery(c);
    // The last element is always the line being filled, so without any row the result is still one
    // empty line.
    QVector<TInfoStatLine> grid(1);
    for (int i = 0; i < rows.size(); ++i) {
        const TInfoStatRow& row = rows[i];
        grid.last().Caption = row.caption;
        // ValMemo wins over ValText, which is used only when the memo is empty.
        const QString sql = row.memo.isEmpty() ? row.text : row.memo;
        r->SQL.SetText(sql);
        if (!sql.isEmpty()) {
            try {
                bool open = false;
                const QString s = ReadFirstValue(c, *r, open);
                grid.last().Value = open ? InfoStatValueText(s) : QString();
            } catch (const std::exception& e) {
                QString flat = sql;
                flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
                ErrMsgLog(QStringLiteral("E: Statistik SQL Error[") + QString::number(row.nr) + QStringLiteral("]: ") + flat,
                          0, 0xC0C0FF);
                // The statement is in the line above; a note left by an earlier open would name another.
                ErrMsgSetText(QString());
                ErrMsgRaise(&e, QString());
            }
        }
        // A row without a statement does not advance, so the next row overwrites its caption; as
        // the last row it stays, with an empty value. The index test avoids a blank line at the
        // end.
        if (!sql.isEmpty() && i + 1 < rows.size()) grid.append(TInfoStatLine());
    }
    return grid;
}

void CalcInfoStatistik(QTableWidget* grdInfoStat)
{
    // Computed before the null test, so a call without a grid still stores missing standard rows.
    const QVector<TInfoStatLine> lines = CalcInfoStatistik();
    if (!grdInfoStat) return;
    grdInfoStat->clear();
    grdInfoStat->setColumnCount(2);
    // The size must be set before the items, as setItem ignores cells outside it; the table then
    // owns the items.
    grdInfoStat->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        grdInfoStat->setItem(i, 0, new QTableWidgetItem(lines[i].Caption));
        grdInfoStat->setItem(i, 1, new QTableWidgetItem(lines[i].Value));
    }
}

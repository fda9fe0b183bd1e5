/*
 * Writes a dataset to a CSV or XML file and serves the copy-SQL and refresh commands of the grid
 * menu. The menu commands find the dataset, ask for a file name and pass both to ExportCsv or
 * ExportXml, which walk all records from first to last. During the walk a guard object holds the
 * controls disabled and remembers the current row. Both formats take their fields from ColumnSet
 * and their texts from ValueText, so a rule about what may be exported belongs there.
 */
#include "common/GridExport.h"

#include "common/ECXMLParser.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace {
bool ExportIsBlobOrMemo(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == TFieldType::ftBlob || t == TFieldType::ftMemo || t == TFieldType::ftWideMemo;
}

QString ValueText(TField* f) { return ExportIsBlobOrMemo(f) ? f->AsString() : f->DisplayText(); }

// Keeps the dataset's field order. Secret fields are left out of every export, also when all
// columns are asked for.
QVector<TField*> ColumnSet(TDataSet* ds, bool visibleOnly)
{
    QVector<TField*> out;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (f->FieldName().compare(QLatin1String("Bild"), Qt::CaseInsensitive) == 0) continue;
        if (visibleOnly && !f->Visible()) continue;
        if (f->Secret()) continue;  // passwords never leave the program
        out << f;
    }
    return out;
}

// For example, a"b becomes "a""b". Since each value is quoted, semicolons and line breaks inside
// it do not split the record.
QString Quoted(const QString& v)
{
    return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The dataset as it was, whatever happens during the walk: controls on
// again, the remembered row current, the normal cursor.
class TWalkGuard {
public:
    explicit TWalkGuard(TDataSet* ds) : ds_(ds)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ds_->DisableControls();
        mark_ = ds_->GetBookmark();
    }
    ~TWalkGuard()
    {
        // An exception leaving a destructor ends the program, so a failed jump back is swallowed.
        // The controls and the cursor are then still restored.
        try {
            if (ds_->Active() && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
        } catch (...) {
        }
        // Comes after the jump to the bookmark, so the controls wake up on the remembered row and
        // not at the end of the data.
        ds_->EnableControls();
        QGuiApplication::restoreOverrideCursor();
    }

private:
    TDataSet* ds_;
    TBookmark mark_;
};

void ExportDone()
{
    if (GridContext().StatusMessage) GridContext().StatusMessage(GridLangRaw(13));
}

bool Usable(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }
}  // namespace

// Adds to lines without clearing it and leaves the dataset at its end. A caller that needs the old
// position has to hold a TWalkGuard, as ExportCsv does.
void GridCsvLines(TDataSet* ds, bool visibleOnly, TStringList& lines)
{
    const QVector<TField*> cols = ColumnSet(ds, visibleOnly);
    QStringList header;
    for (TField* f : cols) header << Quoted(f->FieldName());
    lines.Add(header.join(QLatin1Char(';')));
    ds->First();
    while (!ds->Eof()) {
        QStringList values;
        for (TField* f : cols) values << Quoted(ValueText(f));
        lines.Add(values.join(QLatin1Char(';')));
        ds->Next();
    }
}

void ExportCsv(TDataSet* ds, bool visibleOnly, const QString& fileName)
{
    // Created first and so destroyed last: the dataset is restored after the file is saved, and
    // also when the walk or the saving throws.
    TWalkGuard guard(ds);
    TStringList lines;
    GridCsvLines(ds, visibleOnly, lines);
    SaveStringsUTF8(lines, fileName);
}

void ExportXml(TDataSet* ds, const QString& rootName, const QString& fileName)
{
    TWalkGuard guard(ds);
    TECXMLParser doc;
    TXMLItem* root = doc.Root();
    // An XML element name cannot contain spaces: a tab called "Alle Kisten" gives the root
    // Alle_Kisten.
    root->SetName(QString(rootName).replace(QLatin1Char(' '), QLatin1Char('_')));
    root->ParamsRef().Add(QStringLiteral("DateTime=")
                          + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // Hidden columns are exported here too, unlike a CSV export from the grid menu.
    const QVector<TField*> cols = ColumnSet(ds, false);
    ds->First();
    while (!ds->Eof()) {
        TXMLItem* item = root->New();
        item->SetName(QStringLiteral("Data"));
        for (TField* f : cols) item->ParamsRef().Add(f->FieldName() + QLatin1Char('=') + ValueText(f));
        ds->Next();
    }
    doc.SaveToFile(fileName);
}

namespace {
TDataSet* FocusedDataset()
{
    const auto& ctx = GridContext();
    if (!ctx.FindQuery) return nullptr;
    QWidget* focused = ctx.FocusedControl ? ctx.FocusedControl() : QApplication::focusWidget();
    return ctx.FindQuery(focused);
}
}  // namespace

void mnExpCSVClick(TDataSet* fromGridMenu)
{
    TRACE("mnExpCSVClick");
    // FocusedDataset may return null; ExportCsvOf then does nothing, as for a closed or empty
    // dataset.
    ExportCsvOf(fromGridMenu ? fromGridMenu : FocusedDataset(), fromGridMenu != nullptr);
}

void mnExpXMLClick()
{
    TRACE("mnExpXMLClick");
    ExportXmlOf(FocusedDataset());
}

void ExportCsvOf(TDataSet* ds, bool visibleOnly)
{
    if (!Usable(ds)) return;
    QString file = QStringLiteral("Export.csv");
    // When the user cancels, the function ends without a file and without a status message. The
    // message also stays out if the export throws, because it is sent only after the file is
    // written.
    if (!SelectFile(TFileMode::Save, QStringLiteral("Exportieren"), QStringLiteral("CSV-Datei|*.csv"), file, {},
                    QStringLiteral(".csv")))
        return;
    ExportCsv(ds, visibleOnly, file);
    ExportDone();
}

void ExportXmlOf(TDataSet* ds)
{
    if (!Usable(ds)) return;
    QString file = QStringLiteral("Export.xml");
    if (!SelectFile(TFileMode::Save, QStringLiteral("Exportieren"), QStringLiteral("XML-Datei|*.xml"), file, {},
                    QStringLiteral(".xml")))
        return;
    const auto& ctx = GridContext();
    ExportXml(ds, ctx.ActiveTabCaption ? ctx.ActiveTabCaption() : QStringLiteral("Export"), file);
    ExportDone();
}

QString SQLWithParamValues(TZAbstractQuery* q)
{
    QStringList names;
    QString sql = q->SQL.Text();
    // The text of a string list ends with a line break, which would otherwise be part of the
    // copied statement.
    if (sql.endsWith(QLatin1Char('\n'))) sql.chop(1);
    return ParseSqlParams(sql, &names, [q](int, const QString& name) {
        TParam* p = q->Params.FindParam(name);
        // A name without a parameter object stays in the statement as it was, for example :Nr.
        if (!p) return QLatin1Char(':') + name;
        if (p->IsNull()) return QStringLiteral("NULL");
        // Numbers are quoted as well: 5 becomes '5', and a value like it's becomes 'it''s'.
        return QLatin1Char('\'') + p->AsString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    });
}

void mnPopSQLCopyClick(TDataSet* ds)
{
    TRACE("mnPopSQLCopyClick");
    auto* q = dynamic_cast<TZAbstractQuery*>(ds);
    if (!q) return;
    QApplication::clipboard()->setText(SQLWithParamValues(q));
}

void mnPopRefreshClick(TDataSet* ds)
{
    TRACE("mnPopRefreshClick");
    const auto& ctx = GridContext();
    // Queries of the main window are refreshed through their tab. If RefreshActiveTab is not set,
    // nothing happens; there is no fallback to refreshing the dataset alone.
    if (ds && ctx.IsMainWindowQuery && ctx.IsMainWindowQuery(ds)) {
        if (ctx.RefreshActiveTab) ctx.RefreshActiveTab();
        return;
    }
    if (ds && ds->Active()) ds->Refresh();
}

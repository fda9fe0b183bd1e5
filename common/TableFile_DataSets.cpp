// The layout store applied to and read from datasets.
#include "common/TableFile.h"

#include "common/GridSort.h"
#include "common/QxUtilK.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QFileInfo>

namespace {

// Snapshot in current field order; the overloads for layouts work on this copy, and the dataset
// changes only through ApplyColumns and ApplySort.
TLayoutQuery LayoutOf(TDataSet* ds)
{
    TLayoutQuery q;
    q.name = ds->Name;
    q.tag = ds->Tag;
    q.sortedFields = SortFieldNames(ds->SortedFields()).join(QLatin1Char(';'));
    q.sortType = SortTypeOf(ds->SortedFields());
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        q.fields << TLayoutField{f->FieldName(), f->DisplayWidth(), f->Visible()};
    }
    return q;
}

void ApplyColumns(TDataSet* ds, const TLayoutQuery& q)
{
    for (const TLayoutField& lf : q.fields)
        if (TField* f = ds->FindField(lf.name)) f->SetDisplayWidth(lf.displayWidth);
    // Runs upwards so that each field is moved to its place from further back and those already
    // placed stay put. From A, B, C to C, A, B only C has to move.
    for (int i = 0; i < q.fields.size(); ++i)
        if (TField* f = ds->FindField(q.fields[i].name)) {
            if (f->Index() != i) f->SetIndex(i);
            f->SetVisible(q.fields[i].visible);
        }
    // Widths alone do not tell the grids.
    ds->NotifyLayoutChange();
}

// An unchanged sort is not set again.
void ApplySort(TDataSet* ds, const TLayoutQuery& q)
{
    const QString text = SortedFieldsText(q.sortedFields.split(QLatin1Char(';'), Qt::SkipEmptyParts), q.sortType);
    if (ds->SortedFields() != text) ds->SetSortedFields(text);
}

// Tells a stored "no sort" from no entry at all: SaveTableFile writes ";2" for an unsorted query,
// which is not empty and so counts as stored.
bool HasSortEntry(const QString& formName, TDataSet* ds, const QString& fileName)
{
    TStringList list;
    LoadStringsUTF8(list, fileName);
    return !list.Values(formName + QLatin1Char('.') + ds->Name).isEmpty();
}

// First open of a dataset that had no fields when its form was made.
void LoadAtFirstOpen(const QString& formName, TDataSet* ds, const QString& fileName, bool loadSort)
{
    // The handler found here is kept and put back at the first open. If this runs twice before the
    // dataset opens, the second handler calls the first, and each removes itself in turn.
    TDataSet::Event previous = ds->AfterOpen;
    ds->AfterOpen = [formName, ds, fileName, loadSort, previous](TDataSet*) {
        // This handler is replaced below: work only with copies from here on.
        const QString form = formName, file = fileName;
        const bool sort = loadSort;
        TDataSet* const set = ds;
        const TDataSet::Event next = previous;
        set->AfterOpen = next;
        // Checked again, because the file may have gone since the form was made.
        if (QFileInfo(file).isFile()) {
            QVector<TLayoutQuery> one{LayoutOf(set)};
            // Without a stored entry the sort the dataset has by now stays as it is.
            const bool stored = sort && HasSortEntry(form, set, file);
            LoadTableFile(form, one, file, stored);
            ApplyColumns(set, one[0]);
            if (stored) ApplySort(set, one[0]);
        }
        // Called last, so the earlier handler already sees the stored columns and sort.
        if (next) next(set);
    };
}

}  // namespace

void LoadTableFile(const QString& formName, const QVector<TDataSet*>& queries, const QString& fileName,
                   bool loadSort)
{
    // Without a file nothing is touched: no sort is cleared and no AfterOpen handler is installed.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
    // sets and layouts run in parallel: the same index means the same dataset, and the load
    // reorders fields within a layout but not the layouts themselves.
    QVector<TDataSet*> sets;
    QVector<TLayoutQuery> layouts;
    for (TDataSet* ds : queries) {
        if (!ds || ds->Name.isEmpty()) continue;
        if (ds->FieldCount() == 0) {
            // The stored sort names fields that do not exist yet: it comes with them.
            if (!ds->SortedFields().isEmpty()) ds->SetSortedFields(QString());
            LoadAtFirstOpen(formName, ds, fileName, loadSort);
            continue;
        }
        sets << ds;
        layouts << LayoutOf(ds);
    }
    if (sets.isEmpty()) return;
    LoadTableFile(formName, layouts, fileName, loadSort);
    for (int i = 0; i < sets.size(); ++i) {
        ApplyColumns(sets[i], layouts[i]);
        ApplySort(sets[i], layouts[i]);
    }
}

void SaveTableFile(const QString& formName, const QVector<TDataSet*>& queries, const QString& fileName,
                   bool saveSort)
{
    QVector<TLayoutQuery> layouts;
    // Only null pointers are dropped here; datasets without a name or with a negative tag are
    // passed over by the overload for layouts.
    for (TDataSet* ds : queries)
        if (ds) layouts << LayoutOf(ds);
    SaveTableFile(formName, layouts, fileName, saveSort);
}

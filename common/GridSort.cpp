/*
 * Handles what a user does to grid columns: sorting, moving, sizing, hiding and showing. The sort
 * order lives only in the dataset's SortedFields text, which a title click reads, changes and
 * writes back. Order, width and visibility are stored in the dataset's fields, not in the grid's
 * columns. One shared column menu is refilled from the fields each time it opens on a title, and
 * its actions carry pointers to those fields.
 */
#include "common/GridSort.h"

#include "common/GridContext.h"
#include "common/uErrMessages.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

namespace {
QString BareName(const QString& entry)
{
    QString s = entry.trimmed();
    // The leading space belongs to the suffix, so a field whose own name ends in DESC is not cut.
    // "Name DESC" gives "Name".
    for (const char* suffix : {" DESC", " ASC"})
        if (s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return s.left(s.size() - int(strlen(suffix))).trimmed();
    return s;
}
}  // namespace

QStringList SortFieldNames(const QString& sortedFields)
{
    TStringList l;
    // Without strict delimiting, the space in "Name DESC" would also split the entry.
    l.StrictDelimiter = true;
    l.Delimiter = QLatin1Char(';');
    l.SetDelimitedText(sortedFields);
    QStringList out;
    for (int i = 0; i < l.Count(); ++i) {
        const QString n = BareName(l[i]);
        if (!n.isEmpty()) out << n;
    }
    return out;
}

// There is one direction for the whole list: a single descending entry makes all of it count as
// descending.
int SortTypeOf(const QString& sortedFields)
{
    return sortedFields.contains(QLatin1String(" DESC"), Qt::CaseInsensitive) ? 1 : 0;
}

// The direction goes on each name: A and B with type 1 give "A DESC;B DESC", and with any other
// type "A;B".
QString SortedFieldsText(const QStringList& names, int sortType)
{
    QStringList parts;
    for (const QString& n : names) parts << (sortType == 1 ? n + QStringLiteral(" DESC") : n);
    return parts.join(QLatin1Char(';'));
}

// Repeated clicks on one title go through three states. In a dataset with an ID field and no sort,
// clicking Name gives "Name;ID", then "Name DESC;ID DESC", then "ID". Clicking Ort while sorted by
// Name gives "Ort;Name;ID".
void grdTitleClick(TColumn* column)
{
    if (!column || !column->Grid() || !column->Grid()->DataSource()) return;
    TDataSet* ds = column->Grid()->DataSet();
    TField* field = column->Field();
    if (!ds || !ds->Active() || !field || column->FieldName().isEmpty()) return;
    const QString tail = ds->Name + QLatin1Char('.') + field->FieldName();
    TRACE(QStringLiteral("grdTitleClick_") + tail);
    // Pending changes are posted before the order changes. If that fails, the error is logged and
    // the sort stays as it was, with the record still to be dealt with by the user.
    if (ds->IsEditing()) {
        try {
            ds->Post();
        } catch (...) {
            ErrMsgClear();
            ErrMsgLog(QStringLiteral("E: Cannot post grdTitleClick_") + tail, 0, clLogError);
            return;
        }
    }
    TRACE("GotoZeos");
    QStringList l = SortFieldNames(ds->SortedFields());
    const int type = SortTypeOf(ds->SortedFields());
    const QString f = l.isEmpty() ? QString() : l.first();
    const QString name = field->FieldName();
    if (f != name) {
        QStringList n{name};
        // Only the former main sort field is kept as the second key, so the list does not grow
        // with every click.
        if (!l.isEmpty()) n << l.first();
        if (ds->FindField(QStringLiteral("ID"))) n << QStringLiteral("ID");
        ds->SetSortedFields(SortedFieldsText(n, 0));
    } else if (type != 1) {
        ds->SetSortedFields(SortedFieldsText(l, 1));
    } else {
        // The third click drops this field and sorts by what is left, ascending again; with
        // nothing left the text is empty.
        l.removeFirst();
        ds->SetSortedFields(SortedFieldsText(l, 0));
    }
}

void UpdateSuchInLabel(TDataSet* ds, QLabel* label)
{
    if (!ds || !label) return;
    const QStringList l = SortFieldNames(ds->SortedFields());
    // Without a sort the label names the field Bezeichnung; if the field is not found, it shows
    // "()".
    TField* f = ds->FindField(l.isEmpty() ? QStringLiteral("Bezeichnung") : l.first());
    label->setText(QLatin1Char('(') + (f ? f->DisplayLabel() : QString()) + QLatin1Char(')'));
}

void grdColumnMoved(TDBGrid* grid, int fromIndex, int toIndex)
{
    if (!grid || !grid->DataSet()) return;
    TRACE("grdColumnMoved");
    TDataSet* ds = grid->DataSet();
    QStringList names;
    for (int i = 0; i < grid->Columns().Count(); ++i) names << grid->Columns()[i]->FieldName();
    if (fromIndex < 0 || fromIndex >= names.size() || toIndex < 0 || toIndex >= names.size()) return;
    // The columns are read in their order before the move, and the move is repeated on the names:
    // A, B, C with 0 to 2 gives B, C, A. Reading all names first keeps the list independent of the
    // index changes below.
    names.move(fromIndex, toIndex);
    for (int j = 0; j < names.size(); ++j)
        if (TField* f = ds->FindField(names[j])) f->SetIndex(j);
}

void grdColumnSized(TDBGrid* grid)
{
    if (!grid) return;
    TRACE("grdColumnSized");
    const int w = GridCharWidth(grid);
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        TColumn* c = grid->Columns()[i];
        if (!c->Visible() || !c->Field()) continue;
        // The width is kept in characters and not below the label's length in UTF-8 bytes. With 8
        // pixels per character, a column of 40 pixels gives 5, but the label "Größe" has 7 bytes,
        // so 7 is stored.
        c->Field()->SetDisplayWidth(std::max(int(c->Field()->DisplayLabel().toUtf8().size()), c->Width() / w));
    }
}

// ---- column menu ----

namespace {
TField* FieldOf(QObject* item)
{
    auto* a = qobject_cast<QAction*>(item);
    return a ? static_cast<TField*>(a->data().value<void*>()) : nullptr;
}
}  // namespace

TColumnMenu::TColumnMenu(QWidget* owner) : menu_(new QMenu(owner))
{
    menu_->setObjectName(QStringLiteral("popTbl"));
    // The separator and "Alle" must stay the last two actions. Fill and mnTblAllClick treat
    // everything before them as field items.
    menu_->addSeparator();
    QAction* all = menu_->addAction(QStringLiteral("Alle"));
    all->setObjectName(QStringLiteral("mnTblAll"));
    QObject::connect(all, &QAction::triggered, menu_, [this] { CallGuarded([this] { mnTblAllClick(); }); });
}

void TColumnMenu::Fill(TDataSet* ds)
{
    const QList<QAction*> items = menu_->actions();
    // Stops before the two fixed actions; the items are deleted here because removeAction only
    // takes them out of the menu.
    for (int i = 0; i + 2 < items.size(); ++i) {
        menu_->removeAction(items[i]);
        delete items[i];
    }
    if (!ds) return;
    // Only the two fixed actions are left now, so this is the separator, and inserting before it
    // keeps the fields in dataset order.
    QAction* before = menu_->actions().value(menu_->actions().size() - 2);
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (f->FieldName().compare(QLatin1String("IDGUID"), Qt::CaseInsensitive) == 0
            || f->FieldName().compare(QLatin1String("IDGUIDT"), Qt::CaseInsensitive) == 0)
            continue;
        auto* a = new QAction(f->DisplayLabel(), menu_);
        a->setCheckable(true);
        a->setChecked(f->Visible());
        a->setToolTip(f->FieldName());
        a->setStatusTip(f->FieldName());
        a->setData(QVariant::fromValue(static_cast<void*>(f)));
        QObject::connect(a, &QAction::triggered, menu_, [this, a] { CallGuarded([this, a] { mnTbl(a); }); });
        menu_->insertAction(before, a);
    }
}

void TColumnMenu::mnTbl(QObject* item)
{
    TField* f = FieldOf(item);
    if (!f) return;
    TRACE("mnTbl");
    // The action toggled its check before this runs: the new check is the new visibility.
    const bool show = static_cast<QAction*>(item)->isChecked();
    f->SetVisible(show);
    // The print flag of the positions comes back as the check box it was; a new
    // column would otherwise show the bare number.
    TDataSet* ds = f->DataSet();
    const bool printFlag = ds && (ds->Name == QLatin1String("qPPos") || ds->Name == QLatin1String("qPGPos"))
                           && f->FieldName().compare(QLatin1String("Druck"), Qt::CaseInsensitive) == 0;
    if (printFlag && GridContext().MainWindow) {
        const QString gridName = ds->Name == QLatin1String("qPPos") ? QStringLiteral("grdPPos") : QStringLiteral("grdPGPos");
        // The name alone may match several grids, so the dataset is compared too. The column can
        // be missing, for example after hiding the field, hence the null check.
        for (TDBGrid* g : GridContext().MainWindow->findChildren<TDBGrid*>(gridName))
            if (g->DataSet() == ds)
                if (TColumn* c = g->Columns().ColumnByFieldName(f->FieldName()))
                    c->SetButtonStyle(show ? cbsCheckboxColumn : cbsAuto);
    }
    if (FocusedGrid) {
        if (TDBGrid* g = FocusedGrid()) {
            g->setEnabled(false);
            g->setEnabled(true);
        }
    }
}

void TColumnMenu::mnTblAllClick()
{
    TRACE("mnTblAllClick");
    const QList<QAction*> items = menu_->actions();
    for (int i = 0; i + 2 < items.size(); ++i) {
        TField* f = FieldOf(items[i]);
        if (items[i]->isChecked() || !f) continue;
        // Fill stores the field name as the tooltip; the visible text is the display label and
        // would not match the names below.
        const QString n = items[i]->toolTip();
        bool kept = false;
        for (const char* k : {"ID", "ID_ID", "AendDatum", "Foto_ID"}) kept = kept || n.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
        if (!kept) {
            f->SetVisible(true);
            // setChecked does not emit triggered, so mnTbl does not run for each item.
            items[i]->setChecked(true);
        }
    }
}

TColumnMenu& ColumnMenu()
{
    // Nothing deletes this menu, so no widget is destroyed after the QApplication at program end.
    static TColumnMenu* menu = new TColumnMenu(nullptr);
    return *menu;
}

// Returns true when the click was used here. A negative row means the title line: Ctrl+Shift with
// the left button hides the column, a plain right click opens the column menu. A right click on a
// data row goes to onDataCellMenu, whatever keys are held.
bool grdMouseUp(TDBGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos,
                const std::function<void(TDBGrid*, const QPoint&)>& onDataCellMenu)
{
    TDataSet* ds = grid ? grid->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->FieldCount() < 1) return false;
    const TGridCoord c = grid->MouseCoord(pos);
    if (c.row < 0 && c.col >= 0 && c.col < grid->Columns().Count()) {
        // Leaves out flags such as the keypad modifier, which would make the exact comparisons
        // below fail.
        const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (button == Qt::LeftButton && mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
            TRACE("grdMouseUp2");
            // The field shown in the clicked column, whatever was moved or hidden before.
            if (TField* f = grid->Columns()[c.col]->Field()) f->SetVisible(false);
            return true;
        }
        if (button == Qt::RightButton && mods == Qt::NoModifier) {
            TRACE("grdMouseUp3");
            // Refilled before each opening, so the checks show the current visibility and the
            // actions point to the fields of this dataset.
            ColumnMenu().Fill(ds);
            ColumnMenu().popTbl()->popup(grid->mapToGlobal(pos));
            return true;
        }
        return false;
    }
    if (c.row >= 0 && button == Qt::RightButton && onDataCellMenu) {
        onDataCellMenu(grid, pos);
        return true;
    }
    return false;
}

// The grid must not be null. The menu callback is copied into the handler, so it may outlive the
// caller's object, but whatever it captures by reference must live as long as the grid.
void AttachGridHandlers(TDBGrid* grid, const std::function<void(TDBGrid*, const QPoint&)>& onDataCellMenu)
{
    grid->OnTitleClick = grdTitleClick;
    grid->OnColumnMoved = grdColumnMoved;
    grid->OnColumnSized = grdColumnSized;
    grid->OnMouseUp = [onDataCellMenu](TDBGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p) {
        grdMouseUp(g, b, m, p, onDataCellMenu);
    };
}

/*
 * Edits name and value pairs in a two-column table whose name cells open a drop-down. The
 * delegate's createEditor leaves the open editor in the grid's Editor pointer, which lets EndEdit
 * commit and close it from outside. Committing runs back through setModelData, where a name is
 * normalised before it reaches the cell. TecNameChoices prepares a list of names still free for a
 * row.
 */
#include "parts/TecDataGrid.h"

#include "parts/uTecData.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

TTecDataGrid::TTecDataGrid(QWidget* parent) : QTableWidget(0, 2, parent) {}

void TTecDataGrid::EndEdit()
{
    if (state() == QAbstractItemView::EditingState && Editor) {
        QWidget* e = Editor;
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
    Editor = nullptr;
}

int TTecDataGrid::SelectedRow() const
{
    int row = -1;
    // selectedItems has no promised order, so the smallest row is searched for.
    for (QTableWidgetItem* i : selectedItems())
        if (row < 0 || i->row() < row) row = i->row();
    if (row < 0 && currentRow() >= 0) row = currentRow();
    return row;
}

void TTecDataGrid::SwapRows(int row, int to)
{
    // An editor left open would later commit into a cell that has changed its row.
    EndEdit();
    const QSignalBlocker block(this);
    for (int c = 0; c < 2; ++c) {
        // takeItem hands the item over without deleting it, whereas setItem deletes whatever still
        // sits in the cell. An empty cell gives null and arrives as an empty cell.
        QTableWidgetItem* a = takeItem(row, c);
        QTableWidgetItem* b = takeItem(to, c);
        setItem(row, c, b);
        setItem(to, c, a);
    }
    setCurrentCell(to, qMax(0, currentColumn()));
}

TTecNameDelegate::TTecNameDelegate(TTecDataGrid* grid, std::function<QStringList(int)> choices, QObject* keyFilter)
    : QStyledItemDelegate(grid), grid_(grid), choices_(std::move(choices)), keyFilter_(keyFilter)
{
}

QWidget* TTecNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = nullptr;
    if (index.column() == 0) {
        auto* cbo = new QComboBox(parent);
        cbo->setObjectName(QStringLiteral("cboVeTecData"));
        cbo->setEditable(true);
        cbo->setMaxVisibleItems(16);
        cbo->setInsertPolicy(QComboBox::NoInsert);
        cbo->addItems(choices_(index.row()));
        if (keyFilter_) {
            // The filter sits on both the box and its line edit, so a key is seen whichever of
            // them receives it.
            cbo->installEventFilter(keyFilter_);
            if (cbo->lineEdit()) cbo->lineEdit()->installEventFilter(keyFilter_);
        }
        w = cbo;
    } else {
        w = QStyledItemDelegate::createEditor(parent, option, index);
    }
    grid_->Editor = w;
    return w;
}

void TTecNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* cbo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int i = cbo->findText(text, Qt::MatchFixedString);
        // Entry 0 is the empty one and -1 means not found; both keep the cell's own text. The
        // search ignores case, so a match shows the list's spelling.
        if (i > 0) cbo->setCurrentIndex(i);
        else cbo->setEditText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TTecNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* cbo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, TecDataName(cbo->currentText()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QStringList TecNameChoices(const QStringList& known, const QTableWidget* grid, int row)
{
    QStringList names = known;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (r == row || !grid->item(r, 0)) continue;
        const QString used = grid->item(r, 0)->text();
        // Skipping the edited row above keeps its own name on offer.
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& k) { return k.compare(used, Qt::CaseInsensitive) == 0; }),
                    names.end());
    }
    names.prepend(QString());
    return names;
}

bool IsQuoteKey(const QString& keyText) { return keyText == QLatin1String("\"") || keyText == QLatin1String("'"); }

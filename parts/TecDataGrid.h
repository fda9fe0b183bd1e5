#pragma once
// The value-list grid of the technical-data frame and of the template
// definitions: two columns (name, value), an in-place editor that can be ended
// from outside, and name cells edited in a drop-down of the known names.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

class TTecDataGrid : public QTableWidget {
public:
    explicit TTecDataGrid(QWidget* parent);
    QPointer<QWidget> Editor;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Commits and closes a running cell editor.
    void EndEdit();
    // The first row with a selected cell, else the current row; -1 when none.
    int SelectedRow() const;
    // Exchanges two rows (editor closed) and makes `to` current.
    void SwapRows(int row, int to);
};

// Name cells: an editable drop-down of the names offered for the row (an empty
// first entry); quote characters never reach a name. keyFilter sees the
// drop-down's keys (it swallows the quote keys).
class TTecNameDelegate : public QStyledItemDelegate {
public:
    TTecNameDelegate(TTecDataGrid* grid, std::function<QStringList(int row)> choices, QObject* keyFilter);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TTecDataGrid* grid_;
    std::function<QStringList(int)> choices_;
    QObject* keyFilter_;
};

// The names of param row 23 less those used in other rows of the grid (case-free), after an empty entry.
QStringList TecNameChoices(const QStringList& known, const QTableWidget* grid, int row);
// True for the single and the double quote key.
bool IsQuoteKey(const QString& keyText);

#pragma once
// The SQL console of the database page: editor pages with highlighting and
// completion, the table tree, the result grid with its memo, jumps from an ID
// to its record, and the reopening of every page after outside changes.
#include "platform/forms/Form.h"

#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QCompleter;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSource;
class TDBGrid;
class TDBMemo;
class TSqlHighlighter;
class TZQuery;

// The parts of a script: a new part starts only where a line beginning with
// CREATE, DROP or DELETE follows a semicolon at a line end (";" CR LF).
QStringList SplitSqlScript(const QString& text);
// One INSERT per value line: the head line with each further line.
QStringList SplitMultiInsert(const QString& text);
// SELECT, SHOW, WITH, and PRAGMA without "=" open a result.
bool SqlOpensResult(const QString& flatText);
// The completion entries for the word typed so far.
QStringList CompletionItems(const QStringList& completionList, const QString& word);
// A dropped tree name as it goes into the statement: cut before its "(",
// quoted when it is an SQL word or holds other than ASCII letters and digits.
QString DroppedName(const QString& nodeText, int kind, bool isSqlWord);

class TfrmSqlConsole : public TForm {
public:
    explicit TfrmSqlConsole(QWidget* parent = nullptr);
    ~TfrmSqlConsole() override;

    QTreeWidget* tvDatenbank = nullptr;
    QWidget* panTopDebug = nullptr;
    QLabel* lbDDB = nullptr;
    QToolButton* spDPrint = nullptr;
    QToolButton* spDExp = nullptr;
    QToolButton* spDSave = nullptr;
    QToolButton* spDAbort = nullptr;
    QToolButton* spDDelete = nullptr;
    // The export menu of spDExp: the result as CSV or XML, the database export/import.
    QMenu* popExp = nullptr;
    QAction* mnExpCSV = nullptr;
    QAction* mnExpXML = nullptr;
    QAction* mnDBExport = nullptr;
    QTabWidget* pgExDbSQL = nullptr;
    QPlainTextEdit* memDebugSQL = nullptr;
    TSqlHighlighter* SynSQL = nullptr;
    QCompleter* SynCpl = nullptr;
    QPushButton* btnDebugSQL = nullptr;
    QPushButton* btnDebugOeffnen = nullptr;
    QCheckBox* chkDebErwIns = nullptr;
    QPushButton* btnDebugSqlNew = nullptr;
    TDBGrid* grdDebug = nullptr;
    TDBMemo* dbmemExtraDB = nullptr;
    // The result dataset, component name "qDebug" (Qt takes the plain identifier for its macro).
    std::unique_ptr<TZQuery> qDebugSet;
    std::unique_ptr<TDataSource> dsDebug;
    QStringList SQLCompletionList;

    // The editor of the active page.
    QPlainTextEdit* ActiveEditor() const;
    // Fills the tree, the highlighter's names and the completion list once.
    void FillDatabaseTree();

    void btnDebugSQLClick();
    void btnDebugOeffnenClick();
    void btnDebugSqlNewClick();
    void tvDatenbankDblClick(QTreeWidgetItem* node);
    void grdDebugDblClick();
    void grdDebugCellClick();
    void SynCplExecute(QPlainTextEdit* editor);
    // Drops a tree node's name onto an editor at a text position.
    void DropNodeName(QPlainTextEdit* editor, QTreeWidgetItem* node, int position);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The buttons' states from the result and the read-only mode.
    void SetButtons();

private:
    void SetupResultFields();
    void Execute(const QString& sql, bool open);
    QPlainTextEdit* NewEditor(QWidget* parent);
    QStringListModel* completionModel_ = nullptr;
};

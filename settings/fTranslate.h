#pragma once
// The translation table editor: the rows of table translate in a grid, a
// quick search (find or filter) on one language column, and the column
// commands and language-file exchange of its menu. Never translated itself.
#include "platform/forms/Form.h"

#include <QString>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TDataSource;
class TField;
class TDBGrid;
class TDBMemo;
class TZQuery;

class TfrmTranslate : public TForm {
public:
    explicit TfrmTranslate(QWidget* parent = nullptr);
    ~TfrmTranslate() override;

    QToolButton *spTNew = nullptr, *spTSave = nullptr, *spTAbort = nullptr, *spTDelete = nullptr, *spTPrint = nullptr,
                *spTExp = nullptr;
    QLabel* lbID = nullptr;  // the current row's ID
    // The full text of the cell last clicked, to read and edit.
    TDBMemo* dbmemTxt = nullptr;
    QLineEdit* edSchnellsuche = nullptr;
    QToolButton* spFilter = nullptr;
    QLabel* lbSuchIn = nullptr;
    TDBGrid* grdTranslate = nullptr;
    QPushButton* btnClose = nullptr;
    QMenu* popExp = nullptr;
    QAction *mnImport = nullptr, *mnExport = nullptr, *mnClear = nullptr, *mnSetLanguage = nullptr;
    // "Set language in program": the language load without a file.
    std::function<void()> SetLanguageInProgram;
    QMenu *mnCopyInto = nullptr, *mnCopyFrom = nullptr, *mnDiff = nullptr;
    std::unique_ptr<TZQuery> qTrans;
    TDataSource* dsTrans = nullptr;

    // The display label of the last clicked title, "DE" when none.
    QString SearchColumn() const { return searchColumn_.isEmpty() ? QStringLiteral("DE") : searchColumn_; }
    void SetSearchColumn(const QString& column);
    void edSchnellsucheChange();
    void RunColumnCommand(const std::function<void()>& command);
    void ShowDifference(const QString& column);
    void ExportLanguage();
    void ImportLanguage();
    void spTNewClick();
    void spTSaveClick();
    void spTAbortClick();
    void spTDeleteClick();
    // The rows as an HTML table "Translate.htm" in the temporary folder, opened in the browser.
    void spTPrintClick();
    void spTExpClick();
    // The list read again (after a caption was stored elsewhere), on the same row.
    void RefreshList();
    // The memo shows the column of the clicked cell.
    void grdTranslateCellClick(TField* field);

private:
    void Reopen(const QString& sql, const QString& param = {}, const QString& value = {});
    void UpdateButtons();
    void SetupFields();
    QString searchColumn_;
    bool fieldsSet_ = false;
};

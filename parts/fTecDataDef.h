#pragma once
// The technical-data templates ("TecData Defaultwerte"): param rows 27, each a
// named set of attribute names with default values that the technical-data
// frame merges into a record. Saving a template adds its names to the field
// definitions (param row 23).
#include "platform/forms/Form.h"

#include <memory>

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBText;
class TTecDataGrid;
class TZQuery;

class TfrmTecDataDef : public TForm {
public:
    explicit TfrmTecDataDef(QWidget* owner);
    ~TfrmTecDataDef() override;

    static constexpr int ParNr = 27;
    static constexpr const char* ParName = "TecDataDef";

    std::unique_ptr<TZQuery> qParam;
    std::unique_ptr<TDataSource> dsParam;
    QToolButton *spNew = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr;
    TDBText *dbID = nullptr, *dbDatum = nullptr;
    QLabel *lbValText = nullptr, *lbValInt = nullptr;
    TDBEdit *edValText = nullptr, *edValInt = nullptr;
    TDBGrid* grd = nullptr;
    TTecDataGrid* veBTecData = nullptr;
    QPushButton* btnClose = nullptr;

    bool Modified() const { return modified_; }
    qint64 GridTag() const { return gridTag_; }
    QStringList NameChoices(int row) const;

    void spNewClick();
    void spSaveClick();
    void spAbortClick();
    void spDeleteClick();
    void veBTecDataExit();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetButtons();
    bool CommandKey(QKeyEvent* e);  // Ctrl+A, D, N, Q, R, S
    void dsParamDataChange();
    void veBTecDataFill();
    void qParamBeforePost();
    void PutIntoEdit(bool allowAppend);
    void CellEdited();
    void MoveRow(int row, int delta);
    QStringList GridNames() const;
    qint64 gridTag_ = -1;
    bool modified_ = false;
    bool loading_ = false;
};

#pragma once
// The editor of the param rows of one ParNr (contact categories, statistics):
// which value columns show, which must be unique among the rows, and the
// captions, set by the opener before it shows the form.
#include "platform/core/Color.h"
#include "platform/forms/Form.h"

#include <QString>
#include <QVariant>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QWidget;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDataSet;
class TField;
class TGridCanvas;
class TZConnection;
struct TGridDrawState;
class TZQuery;

// The first unique column (ParName, ValText, ValInt, in this order) in which
// another row of the number has the edited value, empty when none. A NULL or
// empty value is nobody's duplicate.
struct TParamUnique {
    bool ParName = false, ValText = false, ValInt = false;
};
QString ParamDuplicateColumn(TZConnection& db, int parNr, const QVariant& ownId, const TParamUnique& unique,
                             const QVariant& parName, const QVariant& valText, const QVariant& valInt);

// The cell colours of the editor's grid before the sort shading: a selected
// or focused cell navy with window text; a read-only column button face (the
// window colour in an empty list), XOR 1F1F1F in the highlighted row.
struct TParamCellColors {
    TColor Brush = clNone, Font = clNone;  // clNone: left as the grid has it
};
TParamCellColors ParamCellColors(bool selectedOrFocused, bool highlighted, bool readOnlyColumn, bool emptyList);

class TfrmParam : public TForm {
public:
    explicit TfrmParam(QWidget* parent = nullptr, const QString& name = QStringLiteral("frmParam"));
    ~TfrmParam() override;

    int ParNr = 0;
    QString FixedName;
    bool ShowValText = true, ShowValInt = true, ShowValFloat = true, ShowValMemo = true;
    TParamUnique Unique;
    QLabel *lbValText = nullptr, *lbValInt = nullptr, *lbValFloat = nullptr, *lbValMemo = nullptr;

    QToolButton *spNew = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr;
    QLabel* lbInfo = nullptr;
    TDBEdit *edParNr = nullptr, *edParName = nullptr, *edValText = nullptr, *edValInt = nullptr, *edValFloat = nullptr;
    TDBMemo* dbMemo = nullptr;
    QWidget *panValText = nullptr, *panValInt = nullptr, *panValMemo = nullptr;
    TDBGrid* grd = nullptr;
    QPushButton* btnClose = nullptr;
    std::unique_ptr<TZQuery> qParam;
    TDataSource* dsParam = nullptr;

    void FormShow();
    void spNewClick();
    void spSaveClick();
    void spAbortClick();
    void spDeleteClick();
    void btnCloseClick();
    void qParamBeforePost(TDataSet* ds);
    void qParamNewRecord(TDataSet* ds);
    void grdDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                           TGridCanvas& canvas);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void UpdateButtons();
    bool shown_ = false;
};

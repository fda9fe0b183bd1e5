#pragma once
// TfrmDruckEtikett "Vanto - Etikettendruck": labels for the compartments of
// one storage box on a sheet or on label-printer media. The settings are
// stored per box in kiste.ParEtikett; the print run is TLabelSheetRun.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"
#include "print/labels/LabelSheet.h"
#include "stock/uKisteFach.h"

#include <QGroupBox>
#include <QList>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDBGrid;

// A group of radio buttons with one chosen index (-1: none).
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent, const QString& name);
    int ItemIndex() const;
    void SetItemIndex(int i);
    int Count() const { return int(buttons_.size()); }
    QRadioButton* Button(int i) const { return buttons_.at(i); }
    std::function<void()> OnClick;

private:
    QList<QRadioButton*> buttons_;
};

// A group of check boxes.
class TCheckGroup : public QGroupBox {
public:
    TCheckGroup(const QString& caption, const QStringList& items, QWidget* parent, const QString& name, int columns = 1);
    bool Checked(int i) const;
    void SetChecked(int i, bool on);
    bool ItemEnabled(int i) const;
    void SetItemEnabled(int i, bool on);
    int Count() const { return int(boxes_.size()); }
    QCheckBox* Box(int i) const { return boxes_.at(i); }
    std::function<void(int)> OnItemClick;

private:
    QList<QCheckBox*> boxes_;
};

class TfrmDruckEtikett : public TForm {
public:
    explicit TfrmDruckEtikett(QWidget* parent = nullptr);
    ~TfrmDruckEtikett() override;

    QComboBox *cboKiste, *cboFach, *cboFont, *cboBarcode, *cboBarcodeWidth;
    QLabel *lbKiste, *lbFach, *lbWidth, *lbHeight, *lbFont, *lbFontHeigh;
    TRadioGroup *rgrpAuswahl, *rGrpAusricht, *rGrpSort;
    QLineEdit *edWidth, *edHeight, *edWidthCount, *edHeightCount, *edVersX, *edVersY, *edVersAnz;
    QSpinBox *edFontHeigh, *edBarcodeHeigh;
    TCheckGroup *chkGrpFelder, *chkGroupBy;
    QCheckBox *chkMitCodeText, *chkRaster;
    QToolButton* spData;
    QPushButton *btnPrint, *btnAbbruch;
    TDBGrid* grdData;
    QPlainTextEdit* memLog;
    QWidget* panLeft;

    TZReadOnlyQuery qKiste;
    TZReadOnlyQuery qData;
    TDataSource dsData;
    QList<TKisteFach> KisteFachList;
    int rGrpSortTag = 0;  // highest selectable sort mode
    int edVersAnzTag = 0;
    TLabelSheetResult LastRun;

    qint64 KisteID() const;  // the chosen box, 0 when none
    TLabelSheetSettings Settings() const;
    void ApplySettings(const TLabelSheetSettings& s);

    void FormActivate();
    void cboKisteChange();
    void cboBarcodeChange();
    void rgrpAuswahlClick();
    void rGrpSortClick();
    void spDataClick();
    void grdDataDblClick();
    void CheckBtnPrintEnable();
    void btnPrintClick();
    void KisteParamLoad();
    void KisteParamSave();
    void TestSort();
    void TestKisteItem(const QString& name, qint64 id);
    void DeleteKisteItem(qint64 id);
    void FillcboFach();
    // A stock row was saved in this place: a new place of the chosen box refills cboFach.
    void StockRowSaved(const TKisteFach& place);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void FillFachItems();
    void RefreshData();
    QWidget* grid_ = nullptr;
};

// The one form of the program run; nullptr until first opened.
extern TfrmDruckEtikett* frmDruckEtikett;
// spBEtikettClick: creates the form when needed, refreshes its grid and shows it.
TfrmDruckEtikett* spBEtikettClick(QWidget* owner);

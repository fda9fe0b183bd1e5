#pragma once
// TfrmClacW ("Werte Auswahl"): the variants whose technical data hold a chosen
// field, optionally between bounds and in chosen packages, and the distinct
// positive values of that field, which the divider calculator takes as its R2
// and R1 candidates.
#include "extras/uClacW.h"
#include "platform/forms/Form.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGrid;
class TDataSource;
class TZConnection;
class TZReadOnlyQuery;

class TfrmClacW : public TForm {
public:
    TfrmClacW(QWidget* owner, TZConnection* db);
    ~TfrmClacW() override;

    void FormShow();
    void cboTecDataChange();
    void grdWBautDblClick();
    void panTypCaseResize();
    void btnCloseClick();

    // The collected values, ascending; read by the divider calculator.
    const QVector<TValues>& Values() const { return values_; }
    // The divider calculator takes the values over (set by the page; empty: no divider window).
    std::function<void(const QVector<double>&)> UpdateWerte;
    // The layout file the chosen field is kept in; empty: the program's.
    QString TableFile;

    QComboBox* cboTecData;
    QLineEdit* edMin;
    QLineEdit* edMax;
    QWidget* panTypCase;
    QGroupBox* chkTypCase;
    QList<QCheckBox*> TypCaseItems;  // one per package, the package ID in the property "ID"
    TDBGrid* grdWBaut;
    std::unique_ptr<TZReadOnlyQuery> qVari;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillCases(const QString& field);
    void DecorateFields(const QString& field);
    QList<qint64> CheckedPackages() const;
    QString LayoutFile() const;
    void StoreField();
    TZConnection* db_;
    std::unique_ptr<TDataSource> dsVari_;
    QGridLayout* caseLayout_ = nullptr;
    QWidget* top_ = nullptr;
    QVector<TValues> values_;
    QString lastCaseField_ = QStringLiteral("'");  // matches no field name
    bool filling_ = false;
    bool shownOnce_ = false;
};

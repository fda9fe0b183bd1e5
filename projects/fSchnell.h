#pragma once
// "Bauteile Schnelleingabe": a part, one of its variants, a designator prefix
// and a number range give one row per designator in the memory table qMem.
// The dialog never writes to the database; the positions page turns the rows
// into positions (SchnellApply) and empties the table.
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/forms/Form.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGrid;
class TPosList;
class TZConnection;

class TfrmSchnell : public TForm {
public:
    TfrmSchnell(QWidget* owner, TZConnection* db);
    ~TfrmSchnell() override;

    TMemDataset qMem;
    TDataSource dsMem;

    QComboBox *cboBaut = nullptr, *cboLager = nullptr;
    QToolButton *spBauteilSuch = nullptr, *spBauteilTyp = nullptr, *spFilterTyp = nullptr;
    QLineEdit *edTyp = nullptr, *edBez = nullptr, *edStart = nullptr, *edEnd = nullptr, *edFormat = nullptr;
    qint64 TypID = 0;  // edTyp.Tag
    QLabel *lbDemo = nullptr, *lbD = nullptr;
    QPushButton *btnErz = nullptr, *btnDel = nullptr, *btnClear = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    TDBGrid* DBGrid1 = nullptr;

    bool FirstShow = true;
    QString BauteilSuchText;

    // The designator of number n: prefix and n in the number format ("0" always a digit, "#" a significant one).
    QString GetValue(int n) const;
    void edChange();
    void cboBautChange();
    void btnErzClick();
    void btnDelClick();
    void btnClearClick();
    void dsMemDataChange();
    void spBauteilSuchClick();
    void spBauteilTypClick();
    void spFilterTypClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void FillParts(qint64 keep);
    void SelectPart(qint64 id);
    void SelectVariant(qint64 id);
    qint64 PartID() const;
    qint64 VariantID() const;
    int Number(QLineEdit* e) const;
    TZConnection* db_;
    bool inPartChange_ = false;
};

// The dialog, made on first use and kept for the program run.
extern TfrmSchnell* frmSchnell;

// Formats n by a number format of "0", "#" and blanks.
QString FormatSchnellNumber(int n, const QString& format);

// The rows of the quick entry become positions of the list's owner: the
// position with the same designator is updated, else one with Menge 1 and
// Top 1 is added; part, variant, name and value from the row, package, SMD,
// price, barcode, article number and kind from the variant. One transaction.
// Returns the number of positions written.
int SchnellApply(TPosList* pos, TDataSet* mem);

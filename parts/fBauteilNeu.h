#pragma once
// Creates in one step what a bill-of-materials position needs that the
// catalogue lacks: a part, a variant of it and, when needed, a package. The
// caller hands over the position's texts and reads back the part and variant.
#include "parts/uTypTree.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TZConnection;

class TfrmBauteilNeu : public TForm {
public:
    explicit TfrmBauteilNeu(QWidget* owner = nullptr, TZConnection* db = nullptr);
    ~TfrmBauteilNeu() override;

    // In
    QString BauteilBez, VBez, VArtikelNr, VGehause;
    // Out (0 when none)
    qint64 BauteilID = 0;
    qint64 VariID = 0;
    // Working state
    qint64 GehauseID = 0;
    qint64 TypID = 0;

    QLineEdit* edBauteilBez = nullptr;
    QToolButton* spBauteilAusw = nullptr;
    QLineEdit* edBauteilTyp = nullptr;
    QToolButton* spBauteilTyp = nullptr;
    QLineEdit* edVBez = nullptr;
    QComboBox* cboVGehause = nullptr;
    QToolButton* spVGehAusw = nullptr;
    QLineEdit* edVArtikelNr = nullptr;
    QRadioButton* rbBauteilNeu = nullptr;
    QRadioButton* rbBauteilExist = nullptr;
    QCheckBox* chkVari = nullptr;
    QCheckBox* chkGeh = nullptr;
    QLabel* lbArtExist = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    TZQuery qGeh, qBaut, qVari;
    TTypTree Types;

    void CheckData();
    void btnOKClick();
    void spBauteilAuswClick();
    void spBauteilTypClick();
    void spVGehAuswClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void FillPackages();
    bool LocateName(TZQuery& q, const QString& name);
    qint64 FindVariant(const QString& name, QString* stored);
    bool ArticleExists(const QString& number);
    void ShowArticleWarning(const QString& number);
    void Colour(QWidget* w, const char* colour);
    TZConnection* db_;
    bool shown_ = false;
    bool checking_ = false;
};

#pragma once
// The web look-up of a variant's technical data: the Digi-Key product
// parameters of one order number, each proposed for the technical-data field
// it was mapped to before (param row 43), and taken over into the variant.
#include "platform/forms/Form.h"

#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TZConnection;

class TfrmTecDataOnline : public TForm {
public:
    explicit TfrmTecDataOnline(QWidget* owner, TZConnection* db);
    ~TfrmTecDataOnline() override;

    // What one product query brought back.
    struct TAnswer {
        bool Ok = false;          // an answer arrived
        int HTTPStatus = 0;
        std::string Body;         // the answer as it came
        QString Error;            // shown in the status field when set
        QStringList TreeMasked;   // request lines for the raw view, secrets already masked
    };
    // The Digi-Key product query of one order number; unset: no answer.
    static std::function<TAnswer(const QString& orderNr)> DigikeyQuery;

    // Set by the frame before each showing.
    int Typ = -1;
    qint64 AdressID = 0;
    qint64 VarianteID = 0;
    QString LiefName;
    QStringList OrderNrList;
    QString ArtikelURL;

    // The value of a product parameter in the unit of a technical-data field.
    static QString WertText(const QString& fieldName, const QString& value);

    void AbfrageDigikey();
    // Fills the grid and fields from a product answer.
    void FillAnswer(int httpStatus, const nlohmann::ordered_json& answer);
    void TestArtikelNr();
    void TecDataSaveParam();
    void btnOKClick();
    void tmrStartTimer();
    // The cell editor of a grid cell (the field combo box in column 3).
    void grdDataSelectEditor(int row, int col);
    void cboVeTecDataChange();
    void spViewClick();
    void spGotoLiefOnlineClick();
    // The field names a row's combo box offers (an empty first entry).
    QStringList FieldChoices(int row) const;

    QTableWidget* grdData = nullptr;
    QComboBox* cboVeTecData = nullptr;
    QLineEdit *edLief = nullptr, *edBestNr = nullptr, *edHersteller = nullptr, *edHerstBez = nullptr,
              *edLager = nullptr, *edStatus = nullptr;
    QLabel *lbStatus = nullptr, *lbEOL = nullptr, *lbAbgek = nullptr;
    QCheckBox *chkArtikelNr = nullptr, *chkHersteller = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QToolButton *spGotoLiefOnline = nullptr, *spView = nullptr;
    QWidget *panTop = nullptr, *panRoh = nullptr;
    QTreeWidget* TVJSON = nullptr;
    QPlainTextEdit* memDebug = nullptr;
    QTimer* tmrStart = nullptr;
    qint64 HerstellerTag = 0;  // the matching manufacturer address, 0 when none

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ClearAnswer();
    void AddRow(const QString& id, const QString& name, const QString& value);
    void ShowJSONData_(QTreeWidgetItem* parent, const nlohmann::ordered_json& v, int depth);
    int DataRows() const;
    TZConnection* db_;
    int editorRow_ = -1;
    bool filling_ = false;
};

extern TfrmTecDataOnline* frmTecDataOnline;

// The Digi-Key offer of a variant the look-up asks for (0: none).
qint64 TecDataWebRow(TZConnection* db, qint64 variantId);
// Shows the look-up for that offer; true when the variant was written.
bool TecDataWebLookup(QWidget* owner, TZConnection* db, qint64 variantId, qint64 supplierRow);

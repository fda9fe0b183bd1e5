#pragma once
// "Web Abfrage": asks the web service of a supplier row about its order
// number and offers the answer for take-over: price tiers, description,
// manufacturer part number and data sheet link. The raw answer can be looked
// at in a tree beside it, with keys and tokens masked.
#include "online/uWebShopTiers.h"
#include "platform/forms/Form.h"

#include <QStringList>
#include <nlohmann/json_fwd.hpp>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TXMLItem;
class TZConnection;

class TfrmWebShop : public TForm {
public:
    explicit TfrmWebShop(QWidget* parent = nullptr, TZConnection* db = nullptr);
    ~TfrmWebShop() override;

    int Typ = -1;          // 0 Farnell, 1 Mouser, 2 Digi-Key, -1 none
    int AdressID = 0;
    qint64 VarianteID = 0;  // 0 or less: a row of the part without a variant
    QString LiefName;
    QStringList OrderNrList;
    int iMengeVPE = 1, iMengeDiv = 1;
    QString ArtikelURL, LiefURL, EditText;

    QLineEdit *edLieferant = nullptr, *edBestellNr = nullptr, *edBeschreibung = nullptr, *edBezeichnung = nullptr,
              *edLager = nullptr, *edStatus = nullptr, *edEndOfLife = nullptr, *edAbgekuendigt = nullptr;
    QLabel* lbStatus = nullptr;
    QCheckBox *chkBeschreibung = nullptr, *chkBezeichnung = nullptr, *chkArtikelNr = nullptr, *chkPreise = nullptr,
              *chkDatenblatt = nullptr;
    QTreeWidget* lstPreise = nullptr;
    QTreeWidget* lstDatenb = nullptr;
    QTreeWidget* TVJSON = nullptr;
    QPlainTextEdit* memDebug = nullptr;
    QWidget *pnMain = nullptr, *pnJSON = nullptr;
    QToolButton *spView = nullptr, *spGotoLiefOnline = nullptr, *spGotoDataOnline = nullptr;
    QPushButton *btnOK = nullptr, *btnAbbruch = nullptr;
    QTimer* tmrStart = nullptr;

    // Opens a web page; unset: the desktop's browser (http and https only).
    std::function<bool(const QString& url)> OpenLink;

    void FormShow();
    void tmrStartTimer();
    void AbfrageFarnell();
    void AbfrageMouser();
    void AbfrageDigikey();
    void spViewClick();
    void spGotoLiefOnlineClick();
    void spGotoDataOnlineClick();
    void lstDatenbMouseUp(QTreeWidgetItem* item);

    // The price list as the write-back reads it.
    QList<TWebPriceRow> PriceRows() const;
    bool BestellNrHidden() const;
    // The first checked link of the list; empty when none.
    QString CheckedLink() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ResetForQuery();
    void CompareVariante();
    void AddPriceRow(const QStringList& columns, int subItems, bool checked, int insertAt = -1);
    void AddLinkRow(const QString& kind, const QString& link);
    void SetStatusField(const QString& text, bool show);
    void FillDescription(const QString& description, const QString& partNumber);
    QTreeWidgetItem* TopNode(const QString& caption);
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text, int image = -1);
    void ShowJSONData_(QTreeWidgetItem* parent, const nlohmann::ordered_json& value, int depth);
    void ShowXMLData_(QTreeWidgetItem* parent, TXMLItem* item, int depth);
    QString Masked(const QString& text) const;
    void ShowColumns(bool orderNrAndInfo, bool divAndVpe);
    TZConnection* db_;
};

// The supplier tab's web button: opens the dialog for the current row of the
// supplier list and writes back what the user took over. `dialog` lets tests
// see the dialog while it runs; it is called right after creation.
struct TWebShopCall {
    TZConnection* DB = nullptr;
    qint64 BauteilID = 0;
    qint64 RowVarianteID = 0;  // the row's BauteilVariante_ID
    int RowAdrID = 0;
    QString RowBestellNr;
    QString LiefName;
    QWidget* Parent = nullptr;
    std::function<bool(const QString&)> OpenLink;
};
// 0 Farnell, 1 Mouser, 2 Digi-Key by the row's address; -1 none.
int WebShopTyp(int adrID);
// Shows the dialog; true when the user took data over (rows written).
bool ShowWebShop(const TWebShopCall& call);

#pragma once
// The suppliers of a part variant on the parts tab ("Lieferanten"): the rows
// of bauteiladr with their order numbers and price tiers (qBAdr, this page's
// own list), and the article's web page. The list follows the variant the
// parts page publishes (CurrentVariantChanged) and is offered to it as
// PageServices().PartSuppliers.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TField;
class TDBEdit;
class TDBMemo;
class TBildList;
class TDataSet;
class TDataSource;
class TDBGrid;
class QTabWidget;
class TZQuery;
class TOrdersPage;

class TSuppliersPage : public QObject {
public:
    // tabBLief: the parts tab's sheet the page fills.
    TSuppliersPage(QWidget* tabBLief, QObject* parent);
    ~TSuppliersPage() override;

    std::unique_ptr<TZQuery> qBAdr;  // the current variant's supplier rows
    std::unique_ptr<TDataSource> dsBAdr;
    TDBGrid* grdBLief = nullptr;
    QComboBox* cboAdr = nullptr;
    TDBEdit *dbedLiefBestNr = nullptr, *dbedLiefEPMenge = nullptr, *dbedLiefEPreis = nullptr, *dbedLiefEPreisM = nullptr,
            *dbedLiefMengeEP = nullptr, *dbedLiefVPE = nullptr, *dbedLiefDiv = nullptr, *dbedLiefRabatt = nullptr;
    QLabel* lbBLiefSum = nullptr;
    TDBMemo* DBMemoBLief = nullptr;     // the row's Bemerkung
    QWidget* panBauteilAdr = nullptr;
    TBildList* BildBauteilAdr = nullptr;  // the row's pictures, then its variant's as links
    QToolButton *spBNew2 = nullptr, *spBSave2 = nullptr, *spBAbort2 = nullptr, *spBDelete2 = nullptr, *spBCopy2 = nullptr,
                *spGotoLager = nullptr, *spGotoLiefOnline = nullptr, *btnBestellBauteil3 = nullptr,
                *spBChart = nullptr, *spBPrint2 = nullptr;
    QToolButton* spBLiefNexar = nullptr;  // Nexar price search (online services)
    QLineEdit* edLagerCase = nullptr;     // the row's variant, read-only
    QToolButton *spBLiefOctopart = nullptr, *spGotoLiefArtikelNrOnline = nullptr;
    QToolButton* spGotoAdr = nullptr;     // the supplier's address
    QString UrlLiefOnline;
    // In-grid editors of grdBLief: the supplier column gets a copy of cboAdr.
    void grdBLiefSelectEditor(TField* field, QWidget*& editor);
    // Arrow keys would change the supplier of a browsed row: true when swallowed.
    bool cboBAdrKeyDown(int key, Qt::KeyboardModifiers modifiers) const;
    QString SupplierRowArtikelNr() const;
    // Opens a web page; unset: the desktop's browser. Only http and https reach it.
    std::function<bool(const QString& url)> OpenLink;
    // Places an order (the orders page's DoBestellen).
    std::function<void(qint64 part, qint64 variant, qint64 row, double quantity)> Order;

    void dsBAdrDataChange();
    void qBAdrEPreisMChange();
    void spGotoLiefOnlineClick();
    void btnBestellBauteil3Click();
    void cboAdrChange();
    // The price chart of the variant with its related variants; a double click jumps to the row.
    void spBChartClick();
    // Web shop query of the current row (online/fWebShop): the button and its enabling.
    QToolButton* spBLiefWeb = nullptr;
    void spBLiefWebClick();
    void SetBtnWebshop();

private:
    void CreateDataset();
    void Build();
    void Wire();
    // The list reads the rows of the variant now current.
    void FollowVariant(qint64 variant);
    bool SheetShown() const;
    TOrdersPage* orders_ = nullptr;  // the orders page that built it
    bool inMain_ = false;            // built inside the main window
    QPointer<QWidget> tab_;  // the page's widgets live as long as the tab
    QPointer<QTabWidget> pages_;  // the parts tab's page control that holds the sheet
};

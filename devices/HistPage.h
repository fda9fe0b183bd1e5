#pragma once
// One history list with its tab sheet: the general list (Extras), the
// project, device and single-device histories. The four are one design; the
// kind picks the names, the owner and what differs.
#include "devices/uHist.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class TDataSource;
class TDBGrid;
class TDBEdit;
class TBildList;
class TField;
class TZQuery;

class THistPage : public QObject {
public:
    THistPage(THistKind kind, QWidget* tab, QObject* parent);
    ~THistPage() override;

    const THistKind Kind;
    const QString N;  // "", "1", "2", "3"
    QWidget* const tab;
    std::unique_ptr<TZQuery> q;  // qHist .. qHist3
    TDataSource* ds = nullptr;
    TDBGrid* grid = nullptr;
    THistFilter Filter;

    // The owner of the list (project, device or single device) and its name;
    // the general list has none.
    std::function<qint64()> OwnerID;
    std::function<QString()> OwnerName;
    // The version stamp of a double click on a version edit (DBEdit54DblClick /
    // DBEdit76DblClick); unset: the owner's name decides.
    std::function<bool(const QString& field)> StampVersion;
    // The list refreshed after a post here (general <-> project history).
    THistPage* Sibling = nullptr;
    // Names of the status buttons of the single-device page (free entries).
    std::function<QStringList()> FreeStatusHints;
    std::function<QStringList()> FreeBFTexts;
    // The cost-offer names of the general list's grid.
    TKostenNameCache* KostenNames = nullptr;

    // Controls, named as the language files and the layout file know them.
    QWidget *panHist = nullptr, *panTop = nullptr, *panDet = nullptr, *panDet2 = nullptr, *panDetStrip = nullptr;
    QToolButton *spNew = nullptr, *spSave = nullptr, *spAbort = nullptr, *spCopy = nullptr, *spDelete = nullptr,
                *spPrint = nullptr, *spExp = nullptr;
    std::array<QToolButton*, 7> spStatus{};
    std::array<QToolButton*, 4> spBF{};
    void StatusButtonStates();
    QToolButton *spFilter = nullptr, *spFilterBF = nullptr, *spFilterDatumF = nullptr, *spFilterVersionF = nullptr,
                *spFilterSearch = nullptr, *spFDatum = nullptr, *spDet = nullptr, *spGetRMACode = nullptr,
                *spGotoKost = nullptr, *spGotoPPos = nullptr, *spGotoAdr = nullptr,
                *spGotoProjekt = nullptr, *spGotoProjektEinzel = nullptr;  // spGotoAdrH.. ; the last two: general list
    QMenu *popStatus = nullptr, *popFStatus = nullptr, *popChg = nullptr, *popNrCode = nullptr, *popHExp = nullptr;
    QList<QAction*> statusItems, bfItems;
    QAction *mnHistRMA = nullptr, *mnHInfoEtikett = nullptr;
    QLineEdit *edSearch = nullptr, *edAufwand = nullptr;
    QLabel* lbAufwandSum = nullptr;
    QComboBox *cboVorg = nullptr, *cboAbrech = nullptr, *cboKost = nullptr, *cboPos = nullptr, *cboAdr = nullptr,
              *cboAdr1 = nullptr, *cboProjekt = nullptr, *cboProjektEinzel = nullptr;
    TDBEdit* dbedHandbuch = nullptr;  // dbedHandbuch4, 3, 19, 27 by page
    QToolButton *spHandbuch = nullptr, *spHandbuchExec = nullptr;
    QWidget* panBild = nullptr;   // panHistBild .. panHist3Bild
    TBildList* Bild = nullptr;    // BildHist .. BildHist3
    int FilterDatumTag = 0;  // spHistNFilterDatumF.Tag: the remembered day (days since 30.12.1899)

    qint64 Owner() const { return OwnerID ? OwnerID() : 0; }
    qint64 CurrentID() const;
    // DoOpenHist .. DoOpenHist3: rebuild the SQL from owner and filters, open, keep the row.
    void DoOpen();
    // FilterHist1 .. FilterHist3: the finish filters on the loaded rows, then the sum.
    void FilterFinish();
    // CalcHist1Summe .. CalcHist3Summe.
    void CalcSumme();
    double LastSum = 0;
    // dsHistDataChange and twins.
    void DataChange();
    void StatusClick(int value);   // spHistStatusClick
    void FStatusClick(int value);  // spHistFStatusClick
    void FilterClick(QToolButton* sender);  // spHistFilterClick
    void PopupItemClick(QAction* item, bool bf);  // mnHistStatusClick / mnHistFStatusClick
    void FinishFilterClick(QToolButton* sender);  // spHist1FilterDatumFClick
    void ChangeAllStatus(int value);  // mnHistStatus1ChgClick, after the question
    void RMAClick();  // mnHistRMAClick
    void AufwandExit();  // edPHistAufwandExit
    void DetToggle(bool withSender);  // spHistDetClick
    void FillPositions(qint64 projektId);  // FillcboHistPPos into the page's position combo
    void FillCosts(qint64 projektId);
    // The owner page shows another record or this sheet.
    void OwnerChanged();
    // The owner page shows another record while another sheet is in front: the
    // entries are read when this sheet shows, till then its write commands are off.
    void OwnerMoved() { WriteStates(); }
    // The entries read are those of the owner shown (always so for the general list).
    bool FollowsOwner() const;
    // mnPPosToHistClick: the entry of a position, made or found.
    void FromPosition(qint64 posId);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CreateFields();
    void BuildControls();
    void BindEvents();
    void ButtonsAfterOpen();
    void ButtonsAfterClose();
    void ButtonsAfterPost();
    void WriteStates();  // New, Copy, Delete and the status buttons
    void EnsureEditing();
    void WriteComboValue(QComboBox* combo, const char* field, bool idNullForZero);
    void AdrChange(QComboBox* sender);
    void AdrSelect();
    void SelectEditor(TField* field, QWidget*& editor);
    QStringList StatusHints() const;
    QStringList BFTexts() const;
    bool ReadOnly() const;
    qint64 lastOwner_ = -1;
    bool inDataChange_ = false;
    QLineEdit* aufwandEditor_ = nullptr;
    TDBEdit *versionEdit_ = nullptr, *fVersionEdit_ = nullptr;  // Version / FVersion

public:
    QToolButton* spGetErrorCode = nullptr;  // spGetErrorCode, spGetErrorCode1 .. 3 (by kind)
    QPointer<TDBGrid> gridGuard_;
};

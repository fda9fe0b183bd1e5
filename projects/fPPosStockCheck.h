#pragma once
// "Überprüfung Bestand": can the open quantities of the checked projects and
// devices be built from stock, and what is missing. Not modal; it frees
// itself when closed. The calculation is TStockCheck; the dialog holds the
// tree of owners, the storage places, the result list, the order buttons and
// the moves into and out of the owners' own boxes.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"
#include "projects/uProjMenge.h"

#include <QRect>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class TDBGrid;
class TZConnection;

// The form keeps its unit's name: language files know it as "TfrmPPosTest" and
// the layout file as "frmPPosTest".
class TfrmPPosTest : public TForm {
public:
    TfrmPPosTest(QWidget* owner, TZConnection* db);
    ~TfrmPPosTest() override;

    qint64 ProjID = 0;    // the project or device the dialog was opened for
    qint64 ProjRoot = 0;  // its root: the project its orders belong to
    bool ReadOnly = false;
    TStockCheck M;

    TZReadOnlyQuery qProj, qPBauteil, qKiste, qLKiste, qLKiste2;
    TDataSource dsProj, dsPBauteil, dsKiste, dsLKiste, dsLKiste2;

    QPushButton *btnAll = nullptr, *btnKein = nullptr, *btnClose = nullptr;
    QCheckBox *chkProj = nullptr, *chkGeraet = nullptr, *chkMMitBestVerw = nullptr, *chkKDel = nullptr;
    QTreeWidget* tvProj = nullptr;
    QTabWidget* pgMain = nullptr;
    QWidget *tabProjekt = nullptr, *tabLagerort = nullptr, *tabBauteil = nullptr, *tabKiste = nullptr;
    TDBGrid *grdP = nullptr, *grd = nullptr, *grdKiste = nullptr, *grdLKiste = nullptr, *grdLKiste2 = nullptr;
    QListWidget* chkLstLagerort = nullptr;
    QPushButton *btnBestellBauteil = nullptr, *btnBestellBauteilAll = nullptr, *btnBestellBauteilAllPos = nullptr;
    QLineEdit *edAuftNr = nullptr, *edKMenge = nullptr, *edKKorr = nullptr;
    QToolButton *spBestAuftragFct = nullptr, *spRefresh = nullptr, *spKInBox = nullptr, *spKOutBox = nullptr, *spKKorr = nullptr;
    QMenu* popOAuft = nullptr;
    QAction* mnOAuftAutoNum = nullptr;
    QLabel *lbSum = nullptr, *lbKKorr = nullptr;
    // The info label of the variant of the current box compartment.
    QToolButton* spInfoEtikett = nullptr;
    std::unique_ptr<TZReadOnlyQuery> qBBarc;

    // Orders go to the main window's order list (DoBestellen); unset in a dialog without one.
    std::function<void(qint64 partId, qint64 variantId, qint64 projectId, double quantity, const QString& auftrag)> Bestellen;
    std::function<void()> AfterBestellen;  // the order list refreshes, the Auftrag tree follows
    std::function<void()> AfterStockChange;  // the main window's stock lists follow

    void SetProjID(qint64 id);
    void FillList();
    void OpenQ();
    void OpenK();
    void SetKUpDown();
    void dsDataChange();
    void btnBestellBauteilClick();
    void btnBestellBauteilAllClick();
    void btnBestellBauteilAllPosClick();
    void mnOAuftAutoNumClick();
    void spKInBoxClick();
    void spKOutBoxClick();
    void spKKorrClick();
    void pgMainChange();
    void ReadPlaces();
    QStringList CheckedPlaces() const;
    QList<QTreeWidgetItem*> CheckedNodes() const;

    void spBestAuftragFctClick();
    void OpenBBarc();
    void dsBBarcDataChange();
    void spInfoEtikettClick();
    // Read-only as opened or switched on since: nothing may be ordered or booked.
    bool IsReadOnly() const;

    // ---- window place: kept in the layout file as "frmPPosTest.FormPos" ----
    QTimer* tmrBackground = nullptr;
    QRect NormalBounds;          // the bounds in normal window state
    int SavedWindowState = 0;    // the last state but minimised (0 normal, 2 maximised, 3 full screen)
    bool RestoreBoundsPending = false;  // the saved place lay on another monitor: applied once more when shown
    void tmrBackgroundTimer();
    QString LayoutFile() const;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void ChecksChanged();
    void OpenLKiste();
    void Order(bool allPositions);
    void AfterBoxBooking(qint64 stockRow);
    void ReadFormPos();
    void WriteFormPos();
    void RememberBounds();
    TZConnection* db_;
    bool shown_ = false, filling_ = false, bulk_ = false;
};

// The open quantity check while it exists.
extern TfrmPPosTest* frmPPosTest;
// The node text: "Netzteil (5x) V 2 B".
QString PPosTestNodeText(const QString& name, int mengeOffen, const QString& version, const QString& revision);
// The statement of the owner list with its dialect's aggregate of the positions' variant texts.
QString PPosTestProjSQL(int kind);

#pragma once
// The boxes page "Kiste - F7": the box list qKiste with its quick search,
// the box's fields, status buttons and pictures, and the contents of the box
// (qKisteB). The shell builds the tab sheet; this page fills it.
#include "platform/core/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QObject>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TBildList;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TField;
class TfrmKisteTausch;
class TZConnection;

class TStockPage : public QObject {
public:
    TStockPage(QWidget* tabKiste, QObject* parent);
    ~TStockPage() override;

    QWidget* const tabKiste;

    // Datasets
    TZQuery qKiste;
    TDataSource dsKiste;
    TZReadOnlyQuery qKisteB;
    TDataSource dsKisteB;
    // The stock rows of the contents' current variant (and its related group).
    TZReadOnlyQuery qLagerKKiste;
    TDataSource dsLagerKKiste;
    // Compartment texts by stock row ID (filled on first use, emptied after box changes).
    TStringList slKisteLagerNr;

    // Controls
    QToolButton *spKNew = nullptr, *spKCopy = nullptr, *spKSave = nullptr, *spKAbort = nullptr,
                *spKDelete = nullptr, *spKPrint = nullptr, *spKFach = nullptr, *spKEtikett = nullptr;
    QLineEdit* edSchnellsucheKiste = nullptr;
    TDBGrid* grdKiste = nullptr;
    TDBEdit *dbedKisteBez = nullptr, *dbedKisteNummer = nullptr, *dbedKistePosX = nullptr, *dbedKistePosY = nullptr,
            *dbedKisteGroesse = nullptr, *dbedKisteHandbuch = nullptr, *dbedKisteInfo = nullptr;
    TDBComboBox* cboKisteLagerort = nullptr;
    TDBMemo* dbmKisteBemerkung = nullptr;
    QToolButton *spHandbuch7Exec = nullptr, *spHandbuch7 = nullptr, *spKInfoEtikett = nullptr, *spKBarFormat = nullptr;
    // spKFrei, spKBest, spKExt, spKPruefen, spKGesperrt (states 0, 5, 6, 7, 8)
    QToolButton* spKStatus[5] = {};
    QWidget* panKisteBild = nullptr;
    TBildList* BildKiste = nullptr;
    // The box-wide correction of a box being checked (status 7); the booking feature fills it.
    QWidget* panKBauteil = nullptr;
    // The stock rows of the contents' variant; the stock-list feature fills it.
    QWidget* panKLager = nullptr;
    TDBGrid* grdKisteBaut = nullptr;
    TDBGrid* grdKKiste = nullptr;
    // The pictures of the stock list's row, its box, and the contents' variant and part.
    QWidget* panKKisteBild = nullptr;
    TBildList* BildKKiste = nullptr;
    QLineEdit* edKKorr = nullptr;
    QToolButton *spKKorr = nullptr, *spKDel = nullptr, *spKOutBox = nullptr;
    QLabel* lbKisteBaut = nullptr;

    // State
    qint64 KisteShownID = -1;    // box whose contents are loaded
    qint64 KisteFotoShownID = -1;  // picture last given to the strip

    // Routines
    void GotoKiste(qint64 id);
    void DoOpenKiste();
    QString KisteLagerNrText(qint64 stockRowId);  // from slKisteLagerNr
    void ReadOnlyChanged();

    // Handlers
    void dsKisteDataChange();
    void dsKisteBDataChange();
    void grdKisteBautDblClick();
    void edSchnellsucheKisteChange();
    void spKStatusClick(int value);
    void spFachClick(QWidget* sender);
    void qLagerKKIsteSetVID(qint64 variantId, bool useRelated);
    void dsLagerKKisteDataChange();
    // A row of the stock list: its part, variant and stock row on the parts tab.
    void grdKKisteDblClick();
    void edKKorrChange();
    void spKKorrClick();
    void spKDelClick();
    void spKOutBoxClick();

    // Hooks of the features that build on this page; unset, the page does without them.
    // The box-wide status change (default: the status field of the box is set).
    std::function<void(int status)> KisteStatusChange;
    // The contents' current variant changed (0: none): the stock list follows.
    std::function<void(qint64 variantId)> KisteBVariantChanged;
    // A box was saved or deleted: the box choices of the parts tab's stock page fill again.
    std::function<void()> BoxesChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateFields();
    void BuildControls();
    void Bind();
    void SetButtons();
    void FillLagerortCombo();
    bool LagerortStale = true;  // cboKisteLagerort is read when it comes into view
    void RefillBoxCombos();
    void qKisteBeforePost(TDataSet* ds);
    void qKisteBeforeDelete(TDataSet* ds);
    void KisteStatusGetText(TField* field, QString& text, bool displayText);
    void OpenKisteB(qint64 id);
    void BuildCheckPanel();
    void AfterBoxCheck(qint64 variantId);
    void ShowKKisteBild();
    qint64 CurrentKisteID();
    void CentreRow(TDBGrid* grid, TDataSet* ds);
    bool InMainWindow() const;  // built by the main window, not on a bare panel
    TZConnection* Db() const;
    int Kind() const;
    bool ReadOnlyMode() const;
    bool quietCancel_ = false;
    qint64 kkisteVID_ = -1;  // variant qLagerKKiste was opened for
    TfrmKisteTausch* kisteTausch_ = nullptr;
};

#pragma once
// The search page "Suche - F5": one field searches, as the user types, the
// parts catalogue (variants with part, package, compartments, boxes and
// optionally suppliers), the history journal or the knowledge base. The page
// also owns the window's one delayed-request timer tmrSuche, whose Tag bits
// are served in this order in one tick:
//   1 the search, 2 opening the selected hit, 4 the scan buffer,
//   8 the parts page's quick filter, 16 the packages page's quick filter.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTimer;
class QToolButton;
class QWidget;
class TDataSet;
class TDataSource;
class TDBGrid;
class TPartsPage;
class TZConnection;
class TZReadOnlyQuery;

// The part search statement for the database kind. The search text goes in
// as the bound parameter Like1 (pattern of LikeFromSearch); idMatch > 0 also
// finds the variant with that ID. extraConditions are appended after the
// text condition (technical-data filter rows, scan narrowing), each a line
// beginning with "AND".
// extraColumns go first in the select list, each ending with ", " (technical-data columns).
QString SuchBauteilSQL(int kind, bool withSupplier, bool barcodeOnly, qint64 idMatch,
                       const QStringList& extraConditions = {}, const QStringList& extraColumns = {});
// The history and knowledge searches: Like1 matches the title from its start,
// Like2 the other columns anywhere.
QString SuchHistorieSQL(int kind);
QString SuchWissenSQL(int kind);

class TSearchPage : public QObject {
public:
    TSearchPage(TPartsPage* parts, QWidget* tabSuche);
    ~TSearchPage() override;

    // Request flags of tmrSuche.
    enum : int { rqSearch = 1, rqOpenHit = 2, rqScan = 4, rqPartsFilter = 8, rqCaseFilter = 16 };

    std::unique_ptr<TZReadOnlyQuery> qSuch, qSuchH, qSuchW;
    std::unique_ptr<TDataSource> dsSuch;

    QLineEdit* edSuch = nullptr;
    QMenu* popSuchSQL = nullptr;  // "Kopiere SQL-Script"
    QToolButton *spSPrint = nullptr, *spSTecData = nullptr;
    QRadioButton *rbSuchBaut = nullptr, *rbSuchHist = nullptr, *rbSuchWissen = nullptr;
    QCheckBox* chkSuchMitLieferant = nullptr;
    QWidget* panSuchSum = nullptr;
    QLabel *lbSuchSum = nullptr, *lbSuchSumme = nullptr;
    QWidget* panSTecData = nullptr;  // the technical-data filter rows
    TDBGrid* grdSuche = nullptr;

    // One-shot narrowing of the next part search, set by the scanner's look-up.
    qint32 SuchBauteilVarianteID = 0, SuchBauteilKisteID = 0, SuchKisteID = 0;
    // The timer's pending request bits (0 between ticks).
    int Tag = 0;
    QTimer* Timer() const { return timer_; }

    // ---- hooks of features that are built elsewhere ----
    // Technical-data filter rows: true when a row filters (then "*" lists everything),
    // and the condition lines they add to the part search ("AND (...)"), binding
    // their own parameters on the query once its text is set.
    std::function<bool()> TecDataFilterActive;
    std::function<QStringList()> TecDataConditions;
    std::function<void(TZReadOnlyQuery* query)> TecDataBind;
    // Their result columns ("expr AS TD_x, "), and the look of those fields once the hits are open.
    std::function<QStringList()> TecDataColumns;
    std::function<void(TZReadOnlyQuery* query)> TecDataFields;
    // Shows the technical data of the selected variant (0: nothing).
    std::function<void(qint64 variantId)> ShowTecData;
    // The scanner input: the 2D parser, then the 1D one when the 2D did not recognise the buffer.
    std::function<bool()> Calc2DScan;
    std::function<void()> Calc1DScan;
    // The packages page's quick filter (request 16).
    std::function<void(QObject* sender)> CaseQuickFilter;

    // Starts or restarts the timer and adds request flags.
    void tmrSuche(int flags);
    void tmrSucheOnTimer();
    void edSuchChange(QObject* sender);
    void edSuchBauteil(const QString& pattern, bool barcodeOnly);
    void edSuchHistorie(const QString& pattern);
    void edSuchWissen(const QString& pattern);
    void grdSucheDblClick();
    void dsSuchDataChange();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPartsPage* parts_;
    const bool inMain_;  // the parts page is the main window's
    QTimer* timer_ = nullptr;
    void Build(QWidget* tab);
    void CloseAll();
    void SetupPartFields();
    TZConnection* Db() const;
    int Kind() const;
};

#pragma once
// The stock side list of a positions page (qLagerPPos / qLagerPGPos): the
// stock rows of the current position's variant, with its related variants
// while the position allows them, in the panel "Kiste von Bauteil" below the
// positions; the LED button that lights the chosen place; and the panel
// "Technische Daten" with the technical data of the position's variant. The
// two menu items of the positions popup show and hide the panels.
#include "projects/ProjPage.h"

#include <QPointer>

#include <memory>

class QRect;
class QSplitter;
class TDataSource;
class TField;
class TGridCanvas;
struct TGridDrawState;
class TfrmTecDataShowInline;
class TBildList;
class TZReadOnlyQuery;
struct TPosBooking;

class TProjPage::TPosLager : public QObject {
public:
    explicit TPosLager(TProjPage* page);
    ~TPosLager() override;

    TProjPage* const Page;
    std::unique_ptr<TZReadOnlyQuery> q;  // qLagerPPos / qLagerPGPos
    std::unique_ptr<TDataSource> ds;     // dsLagerPPos / dsLagerPGPos
    QWidget *panKiste = nullptr, *panTecData = nullptr;  // panPPosKiste / panPGPosKiste, panPPTecData / panGPTecData
    QSplitter *splKiste = nullptr, *splTecData = nullptr;  // the splitters whose handles are Splitter79 / Splitter81, spPPTecData / spGPTecData
    QPointer<TDBGrid> grid;              // grdLagerPPos / grdLagerPGPos; the page may free it first
    QToolButton* spLED = nullptr;        // spPLED / spPGLED
    QWidget* panBild = nullptr;          // panPPosKisteBild / panPGPosKisteBild
    QPointer<TBildList> Bild;            // BildPPosKiste / BildPGPosKiste: the stock row's pictures
    QAction *mnKisteBauteil = nullptr, *mnTecData = nullptr;  // mnPPKisteBauteil / mnPGPKisteBauteil, mnPPTecData / mnGPTecData
    TfrmTecDataShowInline* TecData = nullptr;  // tcsiPPos / tcsiGPos
    // The compartment chooser of the LED button when the position has several (0: none).
    std::function<qint64(qint64 partId, qint64 variantId, bool related)> ChooseStockRow;

    // The position changed: the list follows its variant and related flag, the
    // technical data its variant, the LED button its state.
    void Follow();
    // "Kiste von Bauteil" / "Technische Daten": the panel shows exactly while its item is checked.
    void ApplyKiste();
    void ApplyTecData();
    bool KisteShown() const;
    // The side list's current row while its panel is shown, else 0.
    qint64 SelectedRow() const;
    // The side list's current row, 0 when closed or empty.
    qint64 CurrentRow() const;
    // Moves the list to the first row in the owner's own box while the owner's box is preferred.
    void LocateOwnerBox();
    // The side list's part of a position booking: preferred box, chosen row, preselected row.
    void FillBooking(TPosBooking& b) const;
    // A scan landed on a position of variant: the stock row it marks (in the
    // owner's box while that is preferred). Nothing while the list is closed.
    // Returns whether the marks were set; box is the box marked (0 any).
    bool ScanMark(qint64 variant, qint64& box);
    void DblClick();  // grdLagerKisteDblClick
    void LEDClick();  // spPLEDClick / spPGLEDClick

private:
    void Build();
    void Draw(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv);
    void Open(qint64 variant, bool related);
    qint64 OwnerBox() const;  // the owner's Kiste_ID while it is in ProjKisteList, else 0
    qint64 shownVariant_ = -1;
    int shownRelated_ = -1;
    qint64 shownPos_ = -1;
    qint64 keep_ = 0;  // the row current when the list last closed
};

#pragma once
// "Lager-Nr/Fach tauschen": the boxes with their compartments, the contents
// of the selected box or compartment, and every part with its place. Parts
// are put into places, taken out and moved, compartments added, renamed and
// moved, by buttons, menus and drag and drop. Quantities never change; each
// command writes its rows in one transaction.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"
#include "stock/uKisteFach.h"

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TBildList;
class TDBGrid;
class TZConnection;

class TfrmKisteTausch : public TForm {
public:
    TfrmKisteTausch(QWidget* owner, TZConnection* db);
    ~TfrmKisteTausch() override;

    // One element per compartment node (a node's data is its index); never removed while the dialog lives.
    std::vector<TKisteFach> FachList;
    bool IsReadOnly = false;

    TZReadOnlyQuery qInhalt, qBauteil;
    TDataSource dsInhalt, dsBauteil;

    QSplitter* splMain = nullptr;
    QWidget *panLeft = nullptr, *panMitte = nullptr, *panRight = nullptr, *panImg = nullptr;
    QTreeWidget* tvKiste = nullptr;
    TDBGrid *grdInhalt = nullptr, *grdBauteil = nullptr;
    QLineEdit* edSuch = nullptr;
    QPushButton *btnBauteilKisteEntf = nullptr, *btnBauteilInFach = nullptr, *btnFachAdd = nullptr,
                *btnBauteilFachEntf = nullptr, *btnFachRen = nullptr, *btnFachMove = nullptr, *btnClose = nullptr;
    QMenu *popTV = nullptr, *popInh = nullptr, *popBaut = nullptr;
    QAction *mnTVRen = nullptr, *mnTVAdd = nullptr, *mnInhaltEntfKiste = nullptr, *mnInhaltEntfFach = nullptr,
            *mnGotoBauteil2 = nullptr, *mnBauteilInFach = nullptr, *mnOpenKiste = nullptr, *mnGotoBauteil = nullptr;
    TBildList* BildList = nullptr;

    void DoSetReadOnly(bool readOnly);
    void OpenBauteil();
    void tvKisteChange();

    // Positioning by the caller.
    bool LocatePart(qint64 partId);
    bool LocateVariant(qint64 variantId);
    void SelectBox(qint64 boxId);
    // The compartment node of the place (same place), then its child of that text.
    void SelectPlace(const TKisteFach& place);
    bool LocateInhalt(qint64 stockRowId);

    // Commands
    void btnBauteilInFachClick();
    void btnBauteilKisteEntfClick();
    void btnBauteilFachEntfClick();
    void btnFachAddClick();
    void btnFachRenClick();
    void btnFachMoveClick();
    void grdInhaltDblClick();
    void mnGotoBauteil2Click();
    void mnGotoBauteilClick();
    void mnOpenKisteClick();
    void edSuchChange();

    // Drops, by the name of the control the drag came from (tvKiste, grdInhalt, grdBauteil).
    bool CanDrop(const QString& source, QWidget* target, QTreeWidgetItem* node) const;
    void Drop(const QString& source, QWidget* target, QTreeWidgetItem* node);

    // The size the dialog is designed at; stored panel widths never go below these.
    static constexpr int kDesignWidth = 1180, kDesignHeight = 640, kDesignLeft = 230, kDesignRight = 520;
    // The panel widths and the window's place in the layout file ("frmKisteTausch.panLeft" ...).
    void LoadLayout(const QString& file);
    // False when nothing changed (the file is then left as it was).
    bool SaveLayout(const QString& file) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void FitPanels();  // the panel widths at the first show

private:
    void BuildControls();
    void BuildTree();
    void SetPopups();
    QTreeWidgetItem* AddFachNode(QTreeWidgetItem* box, const TKisteFach& fach);
    QTreeWidgetItem* FindFachNode(const TKisteFach& place) const;
    QTreeWidgetItem* FindChild(QTreeWidgetItem* box, const QString& text) const;
    QTreeWidgetItem* BoxNodeOf(qint64 boxId) const;
    TKisteFach PlaceOfNode(QTreeWidgetItem* node) const;
    bool IsFachNode(QTreeWidgetItem* node) const;
    void PutParts(QTreeWidgetItem* node);
    void TakeOut(bool wholeBox);
    void MoveRowsTo(QTreeWidgetItem* node);
    void MoveFachTo(QTreeWidgetItem* fachNode, QTreeWidgetItem* boxNode);
    // The current row, then the selected rows from the last to the first.
    QVector<qint64> HandledRows(TDBGrid* grid, TDataSet* ds, const char* key) const;
    void AfterChange();
    void CentreRow(TDBGrid* grid);
    TZConnection* db_;
    QPoint pressPos_;
    QObject* pressSource_ = nullptr;
};

// The one box contents dialog while it exists.
extern TfrmKisteTausch* frmKisteTausch;

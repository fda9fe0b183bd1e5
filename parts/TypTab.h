#pragma once
// The type page "Typ - F8": the editable type tree, the fields of the selected
// node and the list of its parts with the package filter. Also the type path
// text that every list showing a part's type uses.
#include "parts/uTypTree.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QPoint>
#include <QSet>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TPartsPage;

// Fills a tree widget with the nodes of the type tree (text = name, Qt::UserRole
// = ID); with star a first top-level node "*" with ID 0. Returns the node of
// `select` (nullptr when none).
QTreeWidgetItem* FillTypTree(QTreeWidget* tree, const TTypTree& types, bool star, qint64 select = 0);
// The node whose ID is id, nullptr when none.
QTreeWidgetItem* FindTypNode(QTreeWidget* tree, qint64 id);

class TBildList;
class TfrmTecDataShowInline;
class TfrmSuchTecDataInline;

class TTypTab : public QObject {
public:
    // page may be nullptr (the tab alone); then DB is taken from the query
    // factory's default connection when the tree opens.
    TTypTab(QWidget* tabTyp, TPartsPage* page);
    ~TTypTab() override;

    TZConnection* DB = nullptr;
    QWidget* const tabTyp;

    // Datasets
    TZQuery qTyp;
    TDataSource dsTyp;
    TZReadOnlyQuery qTypB;
    TDataSource dsTypB;
    // The tree as data (type paths, sub-nodes); follows tvTyp.
    TTypTree Tree;

    // Controls
    QTreeWidget* tvTyp = nullptr;
    QMenu* popTyp = nullptr;
    QAction *mnTypNeu = nullptr, *mnTypNeuU = nullptr, *mnTypEdit = nullptr, *mnTypCut = nullptr,
            *mnTypInsert = nullptr, *mnTypDelete = nullptr, *mnTypExpand = nullptr, *mnTypCollapse = nullptr;
    QToolButton *spTNew = nullptr, *spTCopy = nullptr, *spTSave = nullptr, *spTAbort = nullptr,
                *spTDelete = nullptr, *spTPrint = nullptr;
    QLabel *lbTypID = nullptr, *lbTypAendDatum = nullptr, *lbTypIDID = nullptr;
    TDBEdit* dbedTypBarFormat = nullptr;
    TDBComboBox* cboTypLib = nullptr;
    TDBEdit* dbedTypVInfo = nullptr;
    QToolButton* spTypInfoEtikett = nullptr;
    TDBEdit* dbedTypVBezKurz = nullptr;
    TDBMemo* dbmTypBemerkung = nullptr;
    QRadioButton *rbTypAnsichtNur = nullptr, *rbTypAnsichtAlle = nullptr;
    QGroupBox* chkTypCase = nullptr;
    TDBGrid* grdTypBaut = nullptr;
    QWidget *panTypBild = nullptr, *panTypBildDet = nullptr;
    TBildList *BildTyp = nullptr, *BildTypDet = nullptr;  // the node's pictures; the list row's variant, part, package
    QWidget* panTypTecData = nullptr;
    TfrmTecDataShowInline* TypTecDataShow = nullptr;  // tcsiTyp: the row's variant's data
    // The technical-data filter rows of the part list ("Technische Daten").
    QToolButton* spTypFTecData = nullptr;
    QWidget* panTypFTecData = nullptr;
    QList<TfrmSuchTecDataInline*> TypTecDataList;
    void spTypFTecDataClick();
    void FreeTypTecData(int index);
    void dsTypBDataChange();
    // The parts page's filter tree; set by that page, filled by TypTreeCopyToBTyp.
    QTreeWidget* tvBTyp = nullptr;

    // State
    QTreeWidgetItem* TypEditNode = nullptr;
    qint64 TypCutNode = 0;
    qint64 TypShownKey = -1;

    // Routines
    void TypTreeOpen();
    void TypTreeCopyToBTyp();
    // Re-reads the part list when a posted part of type partTyp (before the
    // edit: partTypBefore) concerns the shown node.
    void RefreshTyp(qint64 partTyp, qint64 partTypBefore);
    bool RefreshTyp_TestID(qint64 node, qint64 partTyp, qint64 partTypBefore);
    void qBauteiltree_typ_IDGetText(TField* field, QString& text, bool displayText) const;
    QString TypPath(qint64 id) const { return Tree.Path(id); }
    // The IDs the parts page's filter takes for a node of tvBTyp: the node and
    // every node below it; empty for "*" (no filter).
    QList<qint64> PartFilterIds(qint64 nodeId) const;

    // Handlers
    void tvTypChange();
    void SetButtons();
    void mnTypEditClick();
    void tvTypEditing(QTreeWidgetItem* node);
    void tvTypEdited(QTreeWidgetItem* node, QString text);
    void tvTypEditingEnd(bool cancelled);
    void mnTypCutClick();
    bool CanInsertTyp() const;
    void mnTypInsertClick();
    void popTypPopup();
    // Moves the part to the node; false when nothing changed.
    bool tvTypDragDrop(qint64 nodeId, qint64 partId);
    void dsTypDataChange(bool wholeRow);
    void chkTypCaseItemClick();
    void grdTypBautDblClick();
    // Selects the node on the tree and shows the type page.
    void GotoTyp(qint64 id);
    // The type picker over this tree (without "*"): the chosen ID, 0 when cancelled.
    qint64 ChooseTyp(qint64 preselect, const QPoint* at = nullptr) const;

    // The parts of the page changed type (the parts page follows).
    std::function<void()> PartsMoved;
    // Shows the type page (default: its tab in the enclosing tab widget).
    std::function<void()> ShowPage;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void SyncTree();
    void qTypAfterPost();
    void FillPackages(const QStringList& names);
    TZConnection* Connection();
    QList<QCheckBox*> caseBoxes_;
    QSet<QString> caseChecked_;
    QPoint dragStart_;
    const QObject* grdWatched_ = nullptr;
    const QObject* grdViewport_ = nullptr;
    const QObject* tvViewport_ = nullptr;
    bool syncing_ = false;
};

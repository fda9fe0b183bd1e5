#pragma once
// The datasets of a project or device page with their record rules, without
// widgets: the owner list (qProjekt / qPGeraet) and its positions
// (qPPos / qPGPos) with the position model, filters and sums, and the version
// list. The page makes one of each per twin and wires its controls to them.
#include "projects/uProjekt.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class TZQuery;
class TZReadOnlyQuery;

class TProjList : public QObject {
public:
    TProjList(const TProjTwin& twin, TZConnection* connection, QObject* parent = nullptr);
    ~TProjList() override;

    const TProjTwin& Twin;
    TZConnection* const Conn;
    std::unique_ptr<TZQuery> q;           // qProjekt / qPGeraet
    std::unique_ptr<TZQuery> qVers;  // qPVers / qPGVers (the pseudo row "<aktuell>" is never written)

    int Version = 0;        // the version shown (mnPVersZeig.Tag)
    bool SearchOn = false;  // spFilterProjekt
    QString Search;         // edSchnellsucheProj
    qint64 SelectID = 0;    // row to select after the next reopen (ProjektSelectID)
    bool JustInserted = false;  // while AfterChange runs for the post of a new row
    int OpenCount = 0;      // how often the list was (re)built

    qint64 ID() const;  // GetProjektID / GetPGeraetID
    bool Frozen() const;  // the current row is frozen at a version
    // Rebuilds and opens the list for a subtree (0 all) and keeps the row.
    void DoOpen(qint64 node);
    // Sets the edit state of the row's fields; true when it may be edited.
    bool Enable(bool readOnlyMode);
    void VersDoOpen();
    // "Name (Version Revision)" of a projektversion row, "<aktuell>" for none.
    QString VersionText(qint64 versionId);
    void ClearVersionTexts() { versionNames_.clear(); }
    // Re-parents the current row under node (0 = top level); false when refused.
    bool Drop(qint64 node);

    // Versions: the status filter of the version list (spPVersFilter, popPVersStatus).
    bool VersFilterOn = false;
    QList<int> VersStatuses;

    // Hooks of the page.
    std::function<bool()> DeleteAllowed;      // the delete button's rule
    std::function<qint64()> SelectedNode;     // node of the tree (new rows go below it)
    std::function<void()> AfterChange;        // post, cancel, delete, open: buttons and tree follow
    std::function<void(const QString& name)> RenameNode;
    std::function<void()> AfterDeleted;       // the deleted row's node leaves the tree
    std::function<bool()> VersDeleteAllowed;  // a version row may be deleted (devices only)

private:
    void Bind();
    QStringList editFields_;
    bool postingInsert_ = false;
    QHash<qint64, QString> versionNames_;
};

class TPosList : public QObject {
public:
    TPosList(const TProjTwin& twin, TProjList* owner, QObject* parent = nullptr);
    ~TPosList() override;

    const TProjTwin& Twin;
    TProjList* const Owner;
    std::unique_ptr<TZQuery> q;            // qPPos / qPGPos
    std::unique_ptr<TZReadOnlyQuery> qVB;  // the version records of the current position
    TPosModel Model;                       // lstPPos / lstPGPos
    TPosFilter Filter;
    QStringList VariantNames;              // "" first, then every assembly variant of the owner
    TPosSums Sums;
    bool Stale = false;
    bool Bulk = false;  // many posts in a row (an import): the sums wait for the end

    qint64 OwnerID() const { return Owner->ID(); }
    bool OwnerFrozen() const { return Owner->Frozen(); }
    // Opens the owner's positions; the status, SMD and side filters start off,
    // the assembly variants chosen in the owner row are applied.
    void DoOpen();
    // Rebuilds the list with every filter and keeps the row.
    void Reopen();
    // Switches every filter off (status, related, SMD, side, assembly
    // variants) and reopens when one was on: commands that look positions up
    // by designator see the whole owner. true when it reopened.
    bool ShowAll();
    void CalcSumme();
    // The position fields the user edits are read-only unless w (owner open, not read-only mode).
    void EnableFields(bool w);
    TSqlPart Conditions();
    // The version records of the current position (its root, its copies).
    void OpenVersionRecords();
    // The picture pick: the valid record nearest to the click; true when one was found.
    bool PickNearest(int side, double x, double y);

    std::function<void()> AfterSums;  // the page writes its captions

private:
    void Bind();
    QStringList editFields_;
};

// The Projekt_ID column of a dataset whose rows all belong to the owner row
// shown (positions, versions, costs, history, documents): the owner's name,
// empty for an empty dataset. Kept across every open of the dataset.
void ShowOwnerNameText(TDataSet* d, TProjList* owner);

// Small row helper the project units share.
namespace projrow {
// The integer of a field of the current row; 0 for a closed or empty dataset, a missing field or NULL.
qint64 IntOf(TDataSet* ds, const char* field);
// On SQLite an open list is read to its end at once: a statement left open
// after its first block holds the file's read lock, and another workstation's
// write gets "database is locked". One owner's rows are few enough to hold.
void EndSqliteRead(TDataSet* ds, TZConnection* c);
}  // namespace projrow

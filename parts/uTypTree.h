#pragma once
// The type tree of parts (table tree_typ) as plain data: built from rows in any
// order, with the type path of a node, the nodes below a node, the test for a
// re-parent, and the statements of the type page's part list. No widgets.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TZConnection;
class TZAbstractQuery;
class TField;

struct TTypRow {
    qint64 id = 0;
    qint64 parent = 0;  // 0 for a top-level node
    QString name;
};

class TTypTree {
public:
    // Rows whose parent is missing, or whose parent chain loops, stay off the
    // tree; children of a node are sorted by name (case ignored, then ID).
    void Build(const std::vector<TTypRow>& rows);
    // Reads ID, ID_ID and Bezeichnung of every tree_typ row.
    void Load(TZConnection* connection);
    void Clear();

    bool Contains(qint64 id) const { return index_.contains(id); }
    bool IsEmpty() const { return nodes_.empty(); }
    int Count() const { return int(nodes_.size()); }
    QString Name(qint64 id) const;
    qint64 Parent(qint64 id) const;  // 0 for top level or unknown
    QList<qint64> Children(qint64 id) const;  // id 0: the top-level nodes
    // Every node in tree order (a node, its descendants, then its next sibling).
    QList<qint64> PreOrder() const;
    // The nodes below id, depth first in tree order, without id itself.
    QList<qint64> Descendants(qint64 id) const;
    // True when node is id or lies below it.
    bool IsInSubtree(qint64 node, qint64 id) const;
    // Names from the root down to the node joined by "/"; empty for an ID that
    // is not on the tree. Cached until the tree changes.
    QString Path(qint64 id) const;
    // Whether the marked node may move below target (0: to the top level):
    // not into itself, not below itself, not where it is already.
    bool CanMove(qint64 node, qint64 target) const;

    // The rows of the tree in tree order, for copies into other trees.
    std::vector<TTypRow> Rows() const;

private:
    struct Node {
        qint64 id;
        qint64 parent;
        QString name;
        QList<qint64> children;
    };
    void SortChildren(QList<qint64>& list) const;
    void Walk(qint64 id, QList<qint64>& out) const;
    std::vector<Node> nodes_;
    QHash<qint64, int> index_;
    QList<qint64> roots_;
    mutable QHash<qint64, QString> pathCache_;
};

// The statements of the type page's part list and of its package names, for a
// node and (with sub-nodes) the nodes below it. The node IDs are bound as
// :T0, :T1, ... in the order of `ids`.
QString TypPartListSQL(const QList<qint64>& ids);
QString TypPackageSQL(const QList<qint64>& ids);
void BindTypIds(TZAbstractQuery* query, const QList<qint64>& ids);
// Moves a part with all its variants to a type node; false when it already
// had that type (nothing written).
bool MovePartToTyp(TZConnection* connection, qint64 partId, qint64 typId);
// The package filter of the part list: the rows whose package name is one of
// the checked names; an empty set lets every row pass.
bool PackageFilterAccepts(const QSet<QString>& checked, const QString& package);

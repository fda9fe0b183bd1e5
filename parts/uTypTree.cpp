/*
 * Keeps the type tree in memory and supplies the SQL for the parts below its nodes. The nodes lie
 * in one flat vector, and a hash maps an ID to its position there; Build fills both, and the
 * lookups and walks go through them. Paths are cached on first use by a const method, and Clear,
 * which Build calls first, drops them with the nodes. The statement functions and BindTypIds must
 * be given the same ID list, since the parameters are numbered by position.
 */
#include "parts/uTypTree.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QSqlQuery>
#include <algorithm>

void TTypTree::Clear()
{
    nodes_.clear();
    index_.clear();
    roots_.clear();
    pathCache_.clear();
}

// Equal names fall back to the ID, so the result does not depend on the row order. Names are
// looked up through index_, so the nodes must be in place before this is called.
void TTypTree::SortChildren(QList<qint64>& list) const
{
    std::stable_sort(list.begin(), list.end(), [this](qint64 a, qint64 b) {
        const int c = QString::compare(Name(a), Name(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

void TTypTree::Build(const std::vector<TTypRow>& rows)
{
    Clear();
    // Children by parent; a node is on the tree exactly when it is reached from
    // a top-level row, so any storage order works and a loop is never entered.
    QHash<qint64, QList<int>> byParent;
    QHash<qint64, int> rowOf;
    for (int i = 0; i < int(rows.size()); ++i) {
        // ID 0 stands for the top level and cannot be a node. Of several rows with one ID the
        // first counts.
        if (rows[i].id <= 0 || rowOf.contains(rows[i].id)) continue;
        rowOf.insert(rows[i].id, i);
        byParent[rows[i].parent > 0 ? rows[i].parent : 0].append(i);
    }
    // Example with id/parent pairs 2/1, 1/0, 3/9, 4/5, 5/4: the queue starts with 1 and then takes
    // 2. Row 3 has no parent row, and 4 and 5 point at each other, so these three are not reached.
    QList<qint64> queue;
    for (int i : byParent.value(0)) queue.append(rows[i].id);
    // The queue grows while it is worked through, hence the loop by index.
    for (int q = 0; q < queue.size(); ++q) {
        const TTypRow& r = rows[rowOf.value(queue[q])];
        if (index_.contains(r.id)) continue;
        index_.insert(r.id, int(nodes_.size()));
        nodes_.push_back({r.id, r.parent > 0 ? r.parent : 0, r.name, {}});
        for (int c : byParent.value(r.id)) queue.append(rows[c].id);
    }
    // A node got into the vector through its parent, so the parent is in the index. For an unknown
    // ID the lookup would give 0 and hang the child on the first node.
    for (Node& n : nodes_) {
        if (n.parent == 0) roots_.append(n.id);
        else nodes_[index_.value(n.parent)].children.append(n.id);
    }
    SortChildren(roots_);
    for (Node& n : nodes_) SortChildren(n.children);
}

void TTypTree::Load(TZConnection* connection)
{
    TRACE(QStringLiteral("TTypTree.Load"));
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT ID, ID_ID, Bezeichnung FROM tree_typ"));
    q->Open();
    std::vector<TTypRow> rows;
    for (q->First(); !q->Eof(); q->Next())
        rows.push_back({q->Fields(0)->AsLargeInt(), q->Fields(1)->AsLargeInt(), q->Fields(2)->AsString()});
    q->Close();
    Build(rows);
}

QString TTypTree::Name(qint64 id) const
{
    // Position 0 is a real node, so -1 marks an unknown ID.
    const int i = index_.value(id, -1);
    return i < 0 ? QString() : nodes_[i].name;
}

qint64 TTypTree::Parent(qint64 id) const
{
    const int i = index_.value(id, -1);
    return i < 0 ? 0 : nodes_[i].parent;
}

QList<qint64> TTypTree::Children(qint64 id) const
{
    if (id == 0) return roots_;
    const int i = index_.value(id, -1);
    return i < 0 ? QList<qint64>() : nodes_[i].children;
}

// Appends a node before its children, which yields tree order. The recursion goes as deep as the
// tree and ends because Build admits no loops.
void TTypTree::Walk(qint64 id, QList<qint64>& out) const
{
    for (qint64 c : Children(id)) {
        out.append(c);
        Walk(c, out);
    }
}

QList<qint64> TTypTree::PreOrder() const
{
    QList<qint64> out;
    Walk(0, out);
    return out;
}

QList<qint64> TTypTree::Descendants(qint64 id) const
{
    QList<qint64> out;
    // ID 0 gives an empty list here, unlike in Children, where it means the top level.
    if (id > 0 && Contains(id)) Walk(id, out);
    return out;
}

bool TTypTree::IsInSubtree(qint64 node, qint64 id) const
{
    // The tree has no loops, so the walk up ends at the top level.
    for (qint64 n = node; n > 0 && Contains(n); n = Parent(n))
        if (n == id) return true;
    return false;
}

QString TTypTree::Path(qint64 id) const
{
    if (id < 1 || !Contains(id)) return {};
    auto it = pathCache_.constFind(id);
    if (it != pathCache_.constEnd()) return *it;
    const qint64 parent = Parent(id);
    // The recursion caches the path of each ancestor on the way, so siblings asked for later need
    // a single step.
    const QString path = parent > 0 ? Path(parent) + QLatin1Char('/') + Name(id) : Name(id);
    pathCache_.insert(id, path);
    return path;
}

bool TTypTree::CanMove(qint64 node, qint64 target) const
{
    if (node < 1 || !Contains(node)) return false;
    if (target == 0) return Parent(node) != 0;
    if (!Contains(target)) return false;
    // The subtree test also covers target == node, since a node lies in its own subtree. Allowing
    // such a move would cut the branch off from the top level.
    return Parent(node) != target && !IsInSubtree(target, node);
}

// A parent comes before its children, so a reader can insert the rows one after another.
std::vector<TTypRow> TTypTree::Rows() const
{
    std::vector<TTypRow> out;
    for (qint64 id : PreOrder()) out.push_back({id, Parent(id), Name(id)});
    return out;
}

// ---- statements -------------------------------------------------------------

namespace {
// Two IDs give "WHERE (b.tree_typ_ID = :T0 OR b.tree_typ_ID = :T1)", with a line break before OR.
// An empty list gives 0=1, a valid statement that finds nothing.
QString IdCondition(const QList<qint64>& ids)
{
    QStringList terms;
    for (int i = 0; i < ids.size(); ++i) terms << QStringLiteral("b.tree_typ_ID = :T%1").arg(i);
    if (terms.isEmpty()) terms << QStringLiteral("0=1");
    return QStringLiteral("WHERE (") + terms.join(QStringLiteral("\nOR ")) + QStringLiteral(")");
}
}  // namespace

// The left joins keep parts that have no variant, package or box; those columns are then NULL. A
// variant with several bauteilkiste rows appears once for each.
QString TypPartListSQL(const QList<qint64>& ids)
{
    return QStringLiteral(
               "SELECT\n"
               "b.ID AS Bauteil_ID, l.ID AS BauteilVariante_ID, b.Bezeichnung AS Bezeichnung,\n"
               "b.Beschreibung, l.Bezeichnung AS LBez, m.Menge, l.Einheit AS LEinheit, c.Bezeichnung AS Gehause,\n"
               "k.Bezeichnung AS Kiste, m.LagerNr, l.Bemerkung,\n"
               "l.EPreis, m.Haltbar, m.BWare, l.RoHS, l.Kennz, l.Gewicht, l.Barcode, l.SMD, l.SMD_Text,\n"
               "l.ArtikelNr, l.ArtikelNr2, l.Status\n"
               "FROM bauteil b\n"
               "LEFT JOIN bauteilvariante l ON (b.ID = l.Bauteil_ID)\n"
               "LEFT JOIN bauteilkiste m ON (l.ID = m.BauteilVariante_ID)\n"
               "LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)\n"
               "LEFT JOIN kiste k ON (k.ID = m.Kiste_ID)\n") +
           IdCondition(ids) + QStringLiteral("\nORDER BY Bezeichnung, LBez, Gehause");
}

QString TypPackageSQL(const QList<qint64>& ids)
{
    return QStringLiteral(
               "SELECT DISTINCT c.Bezeichnung AS Bezeichnung FROM bauteil b\n"
               "LEFT JOIN bauteilvariante l ON (b.ID = l.Bauteil_ID)\n"
               "LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)\n") +
           IdCondition(ids) + QStringLiteral("\nORDER BY 1");
}

void BindTypIds(TZAbstractQuery* query, const QList<qint64>& ids)
{
    for (int i = 0; i < ids.size(); ++i) query->ParamByName(QStringLiteral("T%1").arg(i))->SetAsInteger(ids[i]);
}

bool MovePartToTyp(TZConnection* connection, qint64 partId, qint64 typId)
{
    TRACE(QStringLiteral("MovePartToTyp"));
    auto q = CreateQuery(connection);
    // A part without a type moves as well; one already on the node is left alone.
    q->SQL.SetText(QStringLiteral("UPDATE bauteil SET Tree_Typ_ID=:T WHERE ID=:B AND (Tree_Typ_ID IS NULL OR Tree_Typ_ID<>:T)"));
    q->ParamByName(QStringLiteral("T"))->SetAsInteger(typId);
    q->ParamByName(QStringLiteral("B"))->SetAsInteger(partId);
    return q->ExecSQL() > 0;
}

bool PackageFilterAccepts(const QSet<QString>& checked, const QString& package)
{
    // The name must match exactly, including case.
    return checked.isEmpty() || checked.contains(package);
}

/*
 * Collects the topics in use, shows them as a tree in a modal picker and tests rows against a
 * chosen topic. ThemaAuswahl runs the whole path: ThemaList reads the flat texts, BuildThemaTree
 * splits them at "/" into nodes, and ThemaPath joins the chosen node back into a text. A trailing
 * "*" travels in and out of the picker as the mark for sub-topics and is never part of a node.
 */
#include "documents/uThema.h"

#include "db/AppContext.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "parts/fTypAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {
// Table and field names cannot be bound as parameters, so they are checked before they go into the
// SQL text. An empty name fails too, as at least one character is required.
bool PlainIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(s).hasMatch();
}

bool ContainsNoCase(const QStringList& list, const QString& s)
{
    for (const QString& x : list)
        if (x.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Looks only at direct children, and with a null parent at the top level. The comparison is exact,
// so "Audio" and "audio" become two nodes.
QTreeWidgetItem* ChildOf(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text)
{
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* c = parent ? parent->child(i) : tree->topLevelItem(i);
        if (c->text(0) == text) return c;
    }
    return nullptr;
}
}  // namespace

QStringList ThemaList(TZConnection* c, const QString& table, const QString& field, const QString& extraSQL,
                      qint64 ownerId)
{
    QStringList list;
    auto q = CreateROQuery(c);
    if (table.compare(QLatin1String("projektdoku"), Qt::CaseInsensitive) != 0) {
        // Only the names are checked; extraSQL goes into the statement as it is.
        if (!PlainIdentifier(table) || !PlainIdentifier(field))
            throw Exception(QStringLiteral("Invalid topic source: ") + table + QLatin1Char('.') + field);
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT %1 FROM %2 %3 ORDER BY %1").arg(field, table, extraSQL));
        q->Open();
        for (; !q->Eof(); q->Next()) list << q->Fields(0)->AsString();
        return list;
    }
    q->SQL.SetText(QStringLiteral("SELECT p.Thema, p.QuelleDoku, d.Thema AS DThema FROM projektdoku p\n"
                                  " LEFT JOIN doku d ON (d.ID=p.Doku_ID)\n"
                                  " WHERE p.ID_ID_Version IS NULL AND p.Projekt_ID=:id"));
    q->ParamByName(QStringLiteral("id"))->SetValue(ownerId);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // A row that takes its values from the register counts with the document's topic, even
        // when its own Thema is filled.
        const bool source = q->FieldByName(QStringLiteral("QuelleDoku"))->AsInteger() != 0;
        const QString t = q->FieldByName(source ? QStringLiteral("DThema") : QStringLiteral("Thema"))->AsString();
        // The spelling met first is kept: after "Audio" a later "audio" is dropped.
        if (!ContainsNoCase(list, t)) list << t;
    }
    // Sorting also puts an empty topic first, the only place where BuildThemaTree looks for it.
    list.sort();
    return list;
}

QTreeWidgetItem* BuildThemaTree(QTreeWidget* tree, const QStringList& topics, const QString& current)
{
    tree->clear();
    QTreeWidgetItem* selected = nullptr;
    if (!topics.isEmpty() && topics.first().isEmpty()) new QTreeWidgetItem(tree, {kThemaEmptyNode});
    for (QString rest : topics) {
        if (rest.isEmpty()) continue;
        QTreeWidgetItem* node = nullptr;
        QString path;
        // Takes one level per pass. "/A//B/" gives level "A" with "/B/" left, then level "B" with
        // nothing left, so the path is "A/B".
        while (!rest.isEmpty()) {
            while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
            if (rest.isEmpty()) break;
            const int slash = rest.indexOf(QLatin1Char('/'));
            const QString level = slash < 0 ? rest : rest.left(slash);
            rest = slash < 0 ? QString() : rest.mid(slash + 1);
            path = path.isEmpty() ? level : path + QLatin1Char('/') + level;
            QTreeWidgetItem* next = ChildOf(tree, node, level);
            if (!next) next = node ? new QTreeWidgetItem(node, {level}) : new QTreeWidgetItem(tree, {level});
            // Inner nodes are compared as well, so "A" is found when the list holds just "A/B".
            if (path == current) selected = next;
            node = next;
        }
    }
    return selected;
}

QString ThemaPath(const QTreeWidgetItem* node)
{
    if (!node) return {};
    QString path = node->text(0) == kThemaEmptyNode ? QString() : node->text(0);
    // Climbs to the root and puts each parent in front: "C" becomes "B/C", then "A/B/C".
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) path = p->text(0) + QLatin1Char('/') + path;
    return path;
}

int ThemaAuswahl(QAbstractButton* sender, const QString& table, const QString& field, const QString& current,
                 QString& picked, const QString& extraSQL, bool allowSubItems, qint64 ownerId)
{
    // Cleared before current is read, so the two arguments must be different strings.
    picked.clear();
    if (!sender) return 2;
    TRACE(QStringLiteral("ThemaAuswahl"));
    const QStringList topics = ThemaList(DefaultConnection(), table, field, extraSQL, ownerId);
    if (topics.isEmpty()) return 2;
    TfrmTypAuswahl dlg(sender->window());
    dlg.setWindowTitle(LangConstText(54));
    dlg.panWithSubItems->setVisible(allowSubItems);
    QString cur = current;
    // "A*" ticks the box and preselects node "A". Without allowSubItems the star stays in the text
    // and is compared as an ordinary character.
    dlg.chkSubItems->setChecked(allowSubItems && cur.endsWith(QLatin1Char('*')));
    if (dlg.chkSubItems->isChecked()) cur.chop(1);
    if (QTreeWidgetItem* sel = BuildThemaTree(dlg.tvTyp, topics, cur)) {
        dlg.tvTyp->setCurrentItem(sel);
        dlg.tvTyp->scrollToItem(sel);
    }
    dlg.LayoutNr = 3;
    dlg.move(sender->mapToGlobal(QPoint(0, sender->height())));
    if (dlg.ShowModal() != mrOK || !dlg.tvTyp->currentItem()) return 2;
    picked = ThemaPath(dlg.tvTyp->currentItem());
    if (dlg.chkSubItems->isChecked() && allowSubItems) picked += QLatin1Char('*');
    return 1;
}

bool TDokuThemaFilter::Matches(const QString& rowThema) const
{
    if (!On) return true;
    if (rowThema == Thema) return true;
    // The added "/" keeps neighbours out: "A" admits "A/B" but not "AB".
    return Sub && !Thema.isEmpty() && rowThema.startsWith(Thema + QLatin1Char('/'));
}

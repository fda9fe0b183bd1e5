/*
 * Builds the filter statements for the table wissen and turns stored topic texts into a tree. The
 * full-text builder also hands back the pattern, which has to be bound to :Like1 whenever HasLike
 * is set. BuildTopicTree and FindTopic split paths at "/" in the same way, so a stored topic leads
 * back to its node.
 */
#include "contacts/uWissen.h"

#include "db/SqlLike.h"

TWissenSQL WissenFilterSQL(bool filterDown, const QString& s, int kind)
{
    TWissenSQL w;
    w.SQL << QStringLiteral("SELECT * FROM wissen ");
    if (filterDown && !s.isEmpty() && s != QLatin1String("**")) {
        const QString esc = LikeEscapeClause(kind);
        w.SQL << QStringLiteral("WHERE Bezeichnung LIKE :Like1") + esc << QStringLiteral(" OR Info LIKE :Like1") + esc
              << QStringLiteral(" OR Beschreibung LIKE :Like1") + esc;
        w.HasLike = true;
        w.Like = LikeFromSearch(s, true);
    }
    w.SQL << QStringLiteral("ORDER BY Bezeichnung");
    return w;
}

TWissenSQL WissenStatusSQL(bool filterDown, const std::array<bool, 7>& checked)
{
    TWissenSQL w;
    w.SQL << QStringLiteral("SELECT * FROM wissen");
    if (filterDown) {
        QString cond;
        for (int i = 0; i < 7; ++i) {
            if (!checked[i]) continue;
            if (!cond.isEmpty()) cond += QStringLiteral(" OR ");
            cond += QStringLiteral("Status=") + QString::number(i);
            // In SQL an equals test never matches NULL, so rows without a status need a test of
            // their own. Items 0 and 2 give "Status=0 OR Status IS NULL OR Status=2".
            if (i == 0) cond += QStringLiteral(" OR Status IS NULL");
        }
        // With no item checked the WHERE is left out and all rows are listed, not none.
        if (!cond.isEmpty()) w.SQL << QStringLiteral(" WHERE (") + cond + QLatin1Char(')');
    }
    w.SQL << QStringLiteral("ORDER BY Bezeichnung");
    return w;
}

bool TThemaFilter::Matches(const QString& thema) const
{
    if (thema == Thema) return true;
    // Ends here so that an empty topic with SubTopics does not go on to match texts that start
    // with "/".
    if (Thema.isEmpty()) return thema.isEmpty();
    // The added "/" keeps neighbours out: "A/B" takes "A/B/C" but not "A/BC".
    return SubTopics && thema.startsWith(Thema + QLatin1Char('/'));
}

TTopicNode* TTopicNode::Child(const QString& text) const
{
    for (const auto& c : Children)
        if (c->Text == text) return c.get();
    return nullptr;
}

std::unique_ptr<TTopicNode> BuildTopicTree(const QStringList& topics)
{
    auto root = std::make_unique<TTopicNode>();
    root->Text = QStringLiteral("*");
    // The root "*" stands apart: the first level hangs on an invisible top.
    auto top = std::make_unique<TTopicNode>();
    for (const QString& t : topics) {
        if (t.isEmpty()) {
            // Depends on the order of the list: an empty topic before "A" gives the blank node and
            // "A", after "A" it adds nothing.
            if (top->Children.empty()) {
                auto n = std::make_unique<TTopicNode>();
                n->Text = QString(6, QLatin1Char(' '));
                top->Children.push_back(std::move(n));
            }
            continue;
        }
        TTopicNode* parent = top.get();
        for (const QString& part : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            TTopicNode* n = parent->Child(part);
            if (!n) {
                auto created = std::make_unique<TTopicNode>();
                created->Text = part;
                // Taken before the move; it stays valid because only the ownership moves, not the
                // node.
                n = created.get();
                parent->Children.push_back(std::move(created));
            }
            parent = n;
        }
    }
    // Returned as one list: the "*" node first, then the topic levels.
    auto all = std::make_unique<TTopicNode>();
    all->Children.push_back(std::move(root));
    for (auto& c : top->Children) all->Children.push_back(std::move(c));
    return all;
}

const TTopicNode* FindTopic(const TTopicNode* root, const QString& path)
{
    const TTopicNode* n = nullptr;
    const TTopicNode* parent = root;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const TTopicNode* c = parent->Child(part);
        // A missing level ends the walk at the deepest node found: "A/X" gives "A" when "X" is not
        // there. The result is nullptr when the first level is already missing.
        if (!c) break;
        n = c;
        parent = c;
    }
    return n;
}

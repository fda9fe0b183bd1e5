#pragma once
// The knowledge base without widgets: the full-text and status filters, the
// topic filter predicate and the topic tree built from the stored topics.
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class TDataSet;

struct TWissenSQL {
    QStringList SQL;
    bool HasLike = false;
    QString Like;
};
// Full-text filter: name, info or description begin with the text ("*" wildcard).
TWissenSQL WissenFilterSQL(bool filterDown, const QString& searchText, int kind);
// Status filter of the checked status items (tags 0..6); tag 0 also takes NULL.
TWissenSQL WissenStatusSQL(bool filterDown, const std::array<bool, 7>& checked);

// A topic filter: the topic itself, and with subTopics every topic below it;
// an empty topic also takes NULL. Compared as text, never parsed as SQL.
struct TThemaFilter {
    QString Thema;
    bool SubTopics = false;
    bool Matches(const QString& thema) const;
};

// One node of the topic tree.
struct TTopicNode {
    QString Text;
    std::vector<std::unique_ptr<TTopicNode>> Children;
    TTopicNode* Child(const QString& text) const;
};
// The root "*" with the topics split at "/" (empty levels skipped); a no-topic
// node of six blanks while nothing else was added.
std::unique_ptr<TTopicNode> BuildTopicTree(const QStringList& topics);
// The node reached by walking a "/" path (the last one found).
const TTopicNode* FindTopic(const TTopicNode* root, const QString& path);

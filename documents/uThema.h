#pragma once
// Topics of documents and knowledge entries: free text whose levels are
// separated by "/". The picker shows the topics in use as a tree and hands
// back the chosen path, with "*" when the sub-topics count too.
#include <QString>
#include <QStringList>

class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class TZConnection;

// The text of the node that stands for the empty topic.
inline const QString kThemaEmptyNode = QStringLiteral("   ");

// The topics of a table in query order; for "projektdoku" the topics of one
// owner's current rows (a linked register document's topic where the row takes
// its values from it), each once regardless of ASCII case, sorted.
// table and field must be plain identifiers; extraSQL is a condition the
// program writes (never user text).
QStringList ThemaList(TZConnection* c, const QString& table, const QString& field, const QString& extraSQL,
                      qint64 ownerId);

// Fills the tree from the list (leading and repeated "/" ignored); returns the
// node whose path equals current exactly, nullptr when none.
QTreeWidgetItem* BuildThemaTree(QTreeWidget* tree, const QStringList& topics, const QString& current);
// The path of a node ("   " gives the empty topic).
QString ThemaPath(const QTreeWidgetItem* node);

// ThemaAuswahl: 1 with the picked path, 2 (picked empty) when nothing was
// picked or no topic exists. ownerId is the project or device whose documents
// are meant when table is "projektdoku".
int ThemaAuswahl(QAbstractButton* sender, const QString& table, const QString& field, const QString& current,
                 QString& picked, const QString& extraSQL, bool allowSubItems, qint64 ownerId = 0);

// A topic filter of a list: the topic, or the topic and everything below it.
struct TDokuThemaFilter {
    bool On = false;
    QString Thema;
    bool Sub = false;
    // The row's topic passes (an empty filter topic admits empty and NULL).
    bool Matches(const QString& rowThema) const;
    // As the picker's preselection ("A*" for a filter with sub-topics).
    QString Current() const { return Sub ? Thema + QLatin1Char('*') : Thema; }
};

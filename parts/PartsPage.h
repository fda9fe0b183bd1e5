#pragma once
// The parts catalogue's pages: parts with their sub-pages, search, packages and the type tree.
// The shell builds the tab sheets; this page fills them.
#include <QObject>
#include <QString>
#include <functional>

class QTabWidget;
class QWidget;
class TTypTab;

class TPartsPage : public QObject {
public:
    TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent);

    QWidget* const tabBauteil;
    QTabWidget* const pgBauteil;
    QWidget* const tabSuche;
    QWidget* const tabCase;
    QWidget* const tabTyp;
    // The type path of a tree_typ ID, for the part grid's type column.
    std::function<QString(qint64 typId)> TypPathText;
    TTypTab* TypTab = nullptr;
};

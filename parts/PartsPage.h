#pragma once
// The parts catalogue's pages: parts with their sub-pages, search, packages and the type tree.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QTabWidget;
class QWidget;

class TPartsPage : public QObject {
public:
    TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent);

    QWidget* const tabBauteil;
    QTabWidget* const pgBauteil;
    QWidget* const tabSuche;
    QWidget* const tabCase;
    QWidget* const tabTyp;
};

#pragma once
// What the pages of the main window show of a part and its type: the "Typ"
// column of the parts list, the type edit of the part and the nodes of the type
// tree the user reaches with F8. A reopen of the lists must leave them as they were.
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

inline QStringList WhatThePagesShowOf(TfrmMain* m, qint64 part)
{
    QStringList shown;
    TPartsPage* p = m->Parts;
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    QApplication::processEvents();
    if (!p->qBauteil->Active() || !p->qBauteil->Locate(QStringLiteral("ID"), part)) return {QStringLiteral("<part not listed>")};
    QApplication::processEvents();
    TDBGrid* g = p->grdBauteil;
    QString typColumn = QStringLiteral("<no Typ column>");
    for (int c = 0; c < g->Columns().Count(); ++c)
        if (g->Columns()[c]->Field() && g->Columns()[c]->Field()->FieldName() == QLatin1String("tree_typ"))
            typColumn = g->model()->index(p->qBauteil->CurrentRow(), c).data(Qt::DisplayRole).toString();
    shown << QStringLiteral("Typ: ") + typColumn << QStringLiteral("dbedTyp: ") + p->dbedTyp->text();
    m->activateWindow();
    (void)QTest::qWaitForWindowActive(m);
    g->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_F8);
    QApplication::processEvents();
    shown << QStringLiteral("page: ") + m->pgMain->currentWidget()->objectName();
    QStringList nodes;
    for (QTreeWidgetItemIterator it(p->TypTab->tvTyp); *it; ++it) nodes << (*it)->text(0);
    shown << QStringLiteral("tvTyp: ") + nodes.join(QLatin1Char('|'));
    return shown;
}

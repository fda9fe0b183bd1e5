// The parts page of the real main window offscreen on the workshop, driven
// through its controls.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

TEST(PartsPage, MainWindowStartsOnTheWorkshop)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->DB.Connected());
    QSqlQuery q(m->DB.Handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM bauteil")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM bauteil WHERE ID=?", {w.Ids().partS1N4}).toString(), QStringLiteral("S1N4"));
    // The parts tab is the first page: its list is open after the start.
    TPartsPage* p = m->Parts;
    ASSERT_TRUE(p->qBauteil->Active());
    EXPECT_EQ(p->qBauteil->RecordCount(), 5);
    EXPECT_EQ(p->grdBauteil->model()->rowCount(), 5);
}

}  // namespace

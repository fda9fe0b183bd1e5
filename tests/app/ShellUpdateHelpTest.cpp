// A database of an older version is updated when the real main window starts
// on it, and the help page the update asks for is shown once the start is done.
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "online/fHilfe.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShellActivation, AnUpdatedDatabaseShowsItsHelpPageAfterTheStart)
{
    TWorkshop w;
    // The schema as it stands, but stamped by a program before the update that asks for the help page.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE param SET ValText='V4.0.19C31' WHERE ParNr=1"));
    if (frmHilfe) frmHilfe->hide();
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    EXPECT_NE(w.Value("SELECT ValText FROM param WHERE ParNr=1").toString(), QStringLiteral("V4.0.19C31"));
    EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 5000));
    if (frmHilfe) frmHilfe->hide();

    // The next start finds nothing to update and shows no help page.
    w.CloseMain();
    m = w.Main();
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    QTest::qWait(300);
    EXPECT_FALSE(frmHilfe && frmHilfe->isVisible());
}

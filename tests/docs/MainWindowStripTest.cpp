// A picture strip on a tab sheet of the real main window, on the database the
// program made at start, with the window's read-only mode.
#include "app/AppTestUtil.h"
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/QueryFactory.h"
#include "docs/TBildList.h"
#include "docs/uBildCache.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "support/WaitUntil.h"
#include "support/WorkshopPictures.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Made to be polled: every call flushes the sink before it reads the model and then searches the
// log again from its first line.
bool Connected(TfrmMain& w)
{
    if (w.LogSink) w.LogSink->Flush();
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(QStringLiteral("Database connected."))) return true;
    return false;
}

TEST(MainWindowStrip, ThePartsSheetShowsTheWorkshopPictures)
{
    // Declared before the window, so it is destroyed after it and the test directory is there for
    // the window's whole life.
    TShellTestDir dir;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->activateWindow();
    // A platform without real window activation may never deliver the event, so after a short wait
    // the first activation is run by hand; the database connection awaited next depends on the
    // start having run.
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    ASSERT_TRUE(WaitUntil([&] { return Connected(*w); }, 10000));
    ClearBildCache(&w->DB);
    const workshop::TPictures pics = workshop::AddWorkshopPictures(&w->DB);

    QWidget* sheet = w->Tab(QStringLiteral("tabBauteil"));
    ASSERT_NE(sheet, nullptr);
    auto* panBauteilBild = new QWidget(sheet);
    panBauteilBild->setObjectName(QStringLiteral("panBauteilBild"));
    panBauteilBild->setGeometry(0, 0, 700, 100);
    panBauteilBild->show();
    auto qBauteil = CreateQuery(&w->DB);
    qBauteil->Name = QStringLiteral("qBauteil");
    qBauteil->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :ID"));
    qBauteil->ParamByName(QStringLiteral("ID"))->SetValue(pics.partId);
    qBauteil->Open();

    TBildList* strip = AddBildList(panBauteilBild, qBauteil.get(), QStringLiteral("BildBauteil"));
    EXPECT_EQ(strip->Connection, &w->DB);
    strip->SetFotoID(false, qBauteil->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), pics.partId, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    int shown = 0;
    for (TBildDetail* d : strip->Details)
        if (d->InUse && d->img->isVisible()) {
            const QImage shot = d->img->grab().toImage();
            // Samples the middle column at five eighths of the height, a little below the centre:
            // in a shot 80 high that is 40 + 10 = 50.
            const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2 + shot.height() / 8);
            const QColor e = pics.setColours[shown];
            // The differences of the three channels are added up, so 30 off in each just passes.
            // The index shown also ties the tiles to the order of the sample colours.
            EXPECT_LE(std::abs(c.red() - e.red()) + std::abs(c.green() - e.green()) + std::abs(c.blue() - e.blue()), 90)
                << shown << " " << c.name().toStdString();
            ++shown;
        }
    EXPECT_EQ(shown, 3);

    // The window's read-only mode closes the menu over the empty panel and the delete over a tile.
    w->ReadOnlyMode = true;
    strip->DoPopup(strip->Details[0], QPoint(5, 5));
    EXPECT_FALSE(strip->PopupMenu->findChild<QAction*>(QStringLiteral("mnBildDel"))->isVisible());
    strip->PopupMenu->hide();
    w->ReadOnlyMode = false;
    // Removes the panel while the query and the window it was set up with still exist.
    delete panBauteilBild;
}

}  // namespace

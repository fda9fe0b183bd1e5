// The part page's picture strip in the real main window, on the database the
// program made at start, with the window's read-only mode.
#include "app/AppTestUtil.h"
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "parts/PartsPage.h"
#include "documents/uBildCache.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "support/WaitUntil.h"
#include "support/WorkshopPictures.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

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
    TShellTestDir dir;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->activateWindow();
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    ASSERT_TRUE(WaitUntil([&] { return Connected(*w); }, 10000));
    ClearBildCache(&w->DB);
    const workshop::TPictures pics = workshop::AddWorkshopPictures(&w->DB);

    // The part page's own strip, on the part chosen in the list.
    TPartsPage* parts = w->Parts;
    ASSERT_NE(parts->BildBauteil, nullptr);
    parts->qBauteil->Close();
    parts->OpenPartList();
    parts->GotoBauteil(pics.partId);
    ASSERT_EQ(parts->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), pics.partId);
    TBildList* strip = parts->BildBauteil;
    EXPECT_EQ(strip->Connection(), &w->DB);
    auto inUse = [&] {
        int n = 0;
        for (TBildDetail* d : strip->Details) n += d->InUse && d->img->isVisible();
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return inUse() == 3; }, 5000));
    int shown = 0;
    for (TBildDetail* d : strip->Details)
        if (d->InUse && d->img->isVisible()) {
            const QImage shot = d->img->grab().toImage();
            const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2 + shot.height() / 8);
            const QColor e = pics.setColours[shown];
            EXPECT_LE(std::abs(c.red() - e.red()) + std::abs(c.green() - e.green()) + std::abs(c.blue() - e.blue()), 90)
                << shown << " " << c.name().toStdString();
            ++shown;
        }
    EXPECT_EQ(shown, 3);

    // The window's read-only mode closes the menu over the empty panel and the delete over a tile.
    AppContext().ReadOnlyMode = true;
    strip->DoPopup(strip->Details[0], QPoint(5, 5));
    EXPECT_FALSE(strip->PopupMenu->findChild<QAction*>(QStringLiteral("mnBildDel"))->isVisible());
    strip->PopupMenu->hide();
    AppContext().ReadOnlyMode = false;
}

}  // namespace

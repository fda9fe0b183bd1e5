// The database lost under the parts page: each failed action tells its
// failure in one message, also when the window repaints what it cannot read;
// after the reconnect the variant's package box shows the package again.
#include "support/LostDatabase.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ServerLossTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    TLostDatabase db{m->DB, w.DatabaseFile()};
    void Lose() { db.Lose(); }
    void Back()
    {
        if (!db.Lost()) return;
        db.Back();
        m->DB.Connect();
    }
    void Type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

TEST_F(ServerLossTest, EachFailedActionShowsOneMessage)
{
    struct Case {
        const char* name;
        std::function<void()> prepare, act;
    } cases[] = {
        {"saving a part",
         [&] {
             p->GotoBauteil(id.part10k);
             Type(p->dbedBautInfo, QStringLiteral("Metallfilm"));
         },
         [&] { QTest::mouseClick(p->spBSave, Qt::LeftButton); }},
        {"booking into stock",
         [&] {
             p->GotoBauteil(id.partBC547, id.varBC547B);
             p->edLagerMani->setText(QStringLiteral("5"));
         },
         [&] { QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        Lose();
        {
            TDialogResponder r([](const QString&) {});  // counts, answers OK
            for (int i = 0; i < 4; ++i) r.ExpectMessage(QString(), mrOK);
            c.act();
            // What the window repaints meanwhile: the program's event loop
            // reports what escapes it, the test's own loop lets it through.
            for (int i = 0; i < 4; ++i) {
                try {
                    QTest::qWait(50);
                } catch (...) {
                    HandleCurrentException();
                }
            }
            EXPECT_EQ(r.Seen().size(), 1);
        }
        Back();
        if (p->qBauteil->IsEditing()) p->qBauteil->Cancel();
        p->pgBauteil->setCurrentWidget(p->tabBBauteil);
    }
}

// The background timer met the lost server and dropped the connection; its
// next tick connects again and reopens the lists, while the variant is shown.
TEST_F(ServerLossTest, PackageOfTheVariantIsShownAfterTheReconnect)
{
    p->GotoBauteil(id.part10k, id.var10k);  // package 0805
    p->pgBauteil->setCurrentWidget(p->tabBGehause);
    ASSERT_EQ(p->cboCase->currentText(), QStringLiteral("0805"));
    m->DB.Disconnect();
    m->StartComplete = false;
    m->tmrBackground->start(10);
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete && m->DB.Connected(); }, 10000));
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var10k);
    EXPECT_EQ(p->cboCase->currentText(), QStringLiteral("0805"));
    EXPECT_EQ(p->cboCase->currentData().toLongLong(), id.case0805);
}

}  // namespace

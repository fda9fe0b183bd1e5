// The database lost under the parts page: each failed action tells its
// failure in one message, also when the window repaints what it cannot read.
#include "support/LostDatabase.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QLineEdit>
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

}  // namespace

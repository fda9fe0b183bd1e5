// The database lost under the parts page: each failed action tells its
// failure in one message, also when the window repaints what it cannot read;
// after the reconnect the variant's package box shows the package again.
#include "support/Files.h"
#include "support/LostDatabase.h"
#include "support/OwnMariaDB.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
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

// The MariaDB server itself stops and starts again under the page.
TEST(PackageReconnectServer, PackageOfTheVariantIsShownAfterTheServerIsBack)
{
    TOwnMariaDB own;
    ASSERT_TRUE(own.Error().isEmpty()) << own.Error().toStdString();
    const ServerParams& server = own.Params();
    TServerWorkshop s(server, "package");
    const ServerParams db = [&] {
        ServerParams p = server;
        p.database = s.DB().Database;
        return p;
    }();
    TWorkshop w;  // its window, pointed at the server's workshop
    WriteTestFile(w.IniFile(), QStringLiteral("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=%1\nHostName=%2\nPort=%3\n"
                                              "Database=%4\nUser=%5\nPassword=%6\n")
                                   .arg(db.protocol, db.host)
                                   .arg(db.port)
                                   .arg(db.database, db.user, db.password)
                                   .toUtf8());
    TfrmMain* m = w.Main();
    ASSERT_EQ(m->DB.Kind(), 1);
    m->NormalInterval = 200;
    TPartsPage* p = m->Parts;
    const TWorkshopIds& id = s.Ids();
    p->GotoBauteil(id.part10k, id.var10k);  // package 0805
    p->pgBauteil->setCurrentWidget(p->tabBGehause);
    ASSERT_EQ(p->cboCase->currentText(), QStringLiteral("0805"));

    const QString restarted = own.Restart();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    // The timer meets the lost connection, drops it and connects again.
    auto connects = [m] {
        m->LogSink->Flush();
        int n = 0;
        for (int i = 0; i < m->LogSink->Model()->Count(); ++i)
            if (m->LogSink->Model()->Line(i).contains(QLatin1String("Database connected."))) ++n;
        return n;
    };
    const int before = connects();
    ASSERT_TRUE(WaitUntil([&] { return connects() > before && m->StartComplete && m->DB.Connected(); }, 40000));
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var10k);
    EXPECT_EQ(p->cboCase->currentText(), QStringLiteral("0805"));
    EXPECT_EQ(p->cboCase->currentData().toLongLong(), id.case0805);
}

}  // namespace

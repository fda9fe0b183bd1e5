// Two workstations saving the same record: the later save is refused when the
// row changed since it was read, on every kind, and in the main window the
// user chooses to go on editing, to read the row again or to write over it.
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/DatasetEvents.h"
#include "parts/PartsPage.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QDateTime>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A part's row as one workstation's page reads and saves it.
std::unique_ptr<TZQuery> StationPart(TZConnection& c, qint64 part)
{
    auto q = std::make_unique<TZQuery>(QStringLiteral("qBauteil"));
    q->Connection = &c;
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(part);
    q->BeforePost = qryBeforePost;  // stamps AendDatum as every page's save does
    q->Open();
    return q;
}

void ExpectLaterSaveIsRefused(TZConnection& first, TZConnection& second, qint64 part)
{
    // A stamp of long ago: a server that keeps whole seconds still sees the change.
    first.ExecuteDirect(QStringLiteral("UPDATE bauteil SET AendDatum = ? WHERE ID = ?"),
                        {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), part});
    auto a = StationPart(first, part);
    auto b = StationPart(second, part);
    b->Edit();
    b->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("von Arbeitsplatz B"));
    b->Post();
    a->Edit();
    a->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("von Arbeitsplatz A"));
    const TDataSet::ErrorHandler question = std::exchange(TDataSet::OnRowChanged, {});
    try {
        a->Post();
        ADD_FAILURE() << "the later save was not refused";
    } catch (const ERowChangedError& e) {
        EXPECT_EQ(e.Key(), part);
        EXPECT_EQ(e.Table().toLower(), QStringLiteral("bauteil"));
    }
    TDataSet::OnRowChanged = question;
    EXPECT_EQ(a->State(), dsEdit);
    EXPECT_EQ(a->FieldByName(QStringLiteral("Info"))->AsString(), QStringLiteral("von Arbeitsplatz A"));
    EXPECT_EQ(WorkshopValue(first, QStringLiteral("SELECT Info FROM bauteil WHERE ID = ?"), {part}).toString(),
              QStringLiteral("von Arbeitsplatz B"));
    // Read again, the same station saves: nobody else changed it since.
    a->Cancel();
    a->RefreshCurrentRow();
    a->Edit();
    a->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("von Arbeitsplatz A"));
    a->Post();
    a->Edit();
    a->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("noch einmal A"));
    a->Post();
    EXPECT_EQ(WorkshopValue(second, QStringLiteral("SELECT Info FROM bauteil WHERE ID = ?"), {part}).toString(),
              QStringLiteral("noch einmal A"));
}

// Two workstations save different fields of one part, and then the same
// field within the same second: the first pair both stand, the second is
// refused although the change stamps of both saves may read the same second.
void ExpectOnlyChangedFieldsAreWrittenAndChecked(TZConnection& first, TZConnection& second, qint64 part)
{
    auto a = StationPart(first, part);
    auto b = StationPart(second, part);
    b->Edit();
    b->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("Info von B"));
    b->Post();
    a->Edit();
    a->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Beschreibung von A"));
    const TDataSet::ErrorHandler question = std::exchange(TDataSet::OnRowChanged, {});
    try {
        a->Post();
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << "a save of another field was refused: " << e.Message().toStdString();
        a->Cancel();
    }
    const QVariantList stored =
        WorkshopRows(first, QStringLiteral("SELECT Info, Beschreibung FROM bauteil WHERE ID = ?"), {part}).value(0);
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("Info von B"));
    EXPECT_EQ(stored.value(1).toString(), QStringLiteral("Beschreibung von A"));
    // A's list shows what is stored now, B's still the row before A's save.
    EXPECT_EQ(a->FieldByName(QStringLiteral("Info"))->AsString(), QStringLiteral("Info von B"));

    // Both read the row again; both write Info at once.
    a->RefreshCurrentRow();
    b->RefreshCurrentRow();
    a->Edit();
    b->Edit();
    a->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("zweites A"));
    b->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("zweites B"));
    b->Post();
    try {
        a->Post();
        ADD_FAILURE() << "the later save of the same field was not refused";
    } catch (const ERowChangedError& e) {
        EXPECT_EQ(e.RecordName(), QStringLiteral("10k"));
        EXPECT_EQ(e.Fields().join(QLatin1Char(',')).toLower(), QStringLiteral("info"));
    }
    TDataSet::OnRowChanged = question;
    EXPECT_EQ(a->State(), dsEdit);
    a->Cancel();
    EXPECT_EQ(WorkshopValue(first, QStringLiteral("SELECT Info FROM bauteil WHERE ID = ?"), {part}).toString(),
              QStringLiteral("zweites B"));
}

TEST(RowChanged, OnlyChangedFieldsAreWrittenAndCheckedOnSQLite)
{
    TWorkshop w;
    TZConnection second(QStringLiteral("station_b"));
    second.Protocol = QStringLiteral("sqlite-3");
    second.Database = w.DatabaseFile();
    second.Connect();
    ExpectOnlyChangedFieldsAreWrittenAndChecked(w.DB(), second, w.Ids().part10k);
}

TEST(RowChanged, LaterSaveOfAChangedRowIsRefusedOnSQLite)
{
    TWorkshop w;
    TZConnection second(QStringLiteral("station_b"));
    second.Protocol = QStringLiteral("sqlite-3");
    second.Database = w.DatabaseFile();
    second.Connect();
    ExpectLaterSaveIsRefused(w.DB(), second, w.Ids().part10k);
}

struct RowChangedServer {
    const char* name;
    ServerParams (*params)();
};

class RowChangedServers : public ::testing::TestWithParam<RowChangedServer> {};

TEST_P(RowChangedServers, LaterSaveOfAChangedRowIsRefused)
{
    TServerWorkshop s(GetParam().params(), "rowchg");
    TZConnection second(QStringLiteral("station_b"));
    const TZConnection& c = s.DB();
    second.Protocol = c.Protocol;
    second.HostName = c.HostName;
    second.Port = c.Port;
    second.User = c.User;
    second.Password = c.Password;
    second.Database = c.Database;
    second.Properties = c.Properties;
    second.Connect();
    ExpectLaterSaveIsRefused(s.DB(), second, s.Ids().part10k);
    ExpectOnlyChangedFieldsAreWrittenAndChecked(s.DB(), second, s.Ids().part10k);
    second.Disconnect();
}

const RowChangedServer kRowChangedServers[] = {
    {"MariaDB", &MariaDBParams}, {"PostgreSQL", &PostgresParams}, {"Firebird", &FirebirdParams}};
INSTANTIATE_TEST_SUITE_P(Servers, RowChangedServers, ::testing::ValuesIn(kRowChangedServers),
                         [](const auto& info) { return std::string(info.param.name); });

class RowChangedPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    qint64 part = w.Ids().part10k;
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        p->GotoBauteil(part);
        p->dbedBautInfo->setFocus();
        p->dbedBautInfo->selectAll();
        QTest::keyClicks(p->dbedBautInfo, QStringLiteral("Duennschicht"));
        ASSERT_EQ(p->qBauteil->State(), dsEdit);
        // Meanwhile the other workstation saves the same part.
        w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET Info = 'Kohleschicht', AendDatum = ? WHERE ID = ?"),
                             {QDateTime::currentDateTime().addSecs(5), part});
    }
    QString Stored() { return w.Value("SELECT Info FROM bauteil WHERE ID = ?", {part}).toString(); }
    void Save(TModalResult answer)
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("an einem anderen Arbeitsplatz geändert"), answer);
        QTest::mouseClick(p->spBSave, Qt::LeftButton);
        r.Verify();
        ASSERT_EQ(r.Seen().size(), 1);
        EXPECT_TRUE(r.Seen()[0].Text.contains(QStringLiteral("„10k“"))) << r.Seen()[0].Text.toStdString();
        EXPECT_FALSE(r.Seen()[0].Text.contains(QStringLiteral("bauteil Nr."))) << r.Seen()[0].Text.toStdString();
    }
};

TEST_F(RowChangedPageTest, GoingOnEditingKeepsTheTypedValuesAndWritesNothing)
{
    Save(mrCancel);
    EXPECT_EQ(p->qBauteil->State(), dsEdit);
    EXPECT_EQ(p->dbedBautInfo->text(), QStringLiteral("Duennschicht"));
    EXPECT_EQ(Stored(), QStringLiteral("Kohleschicht"));
    EXPECT_TRUE(p->spBSave->isEnabled());
    // Asked again on the next save; now written over.
    Save(mrYes);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(Stored(), QStringLiteral("Duennschicht"));
}

// The other workstation changed a field this user did not touch: the save
// asks nothing and both changes stand.
TEST(RowChangedPage, AFieldChangedOnlyElsewhereStaysAndTheSaveGoesThrough)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    const qint64 part = w.Ids().part10k;
    p->GotoBauteil(part);
    p->dbedBautInfo->setFocus();
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("Duennschicht"));
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET Beschreibung = 'von B', AendDatum = ? WHERE ID = ?"),
                         {QDateTime::currentDateTime().addSecs(5), part});
    TTestResponder r;  // no question
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    const QVariantList stored = w.Rows("SELECT Info, Beschreibung FROM bauteil WHERE ID = ?", {part}).value(0);
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("Duennschicht"));
    EXPECT_EQ(stored.value(1).toString(), QStringLiteral("von B"));
}

TEST_F(RowChangedPageTest, ReadingAgainShowsTheOtherSave)
{
    Save(mrNo);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(p->dbedBautInfo->text(), QStringLiteral("Kohleschicht"));
    EXPECT_EQ(Stored(), QStringLiteral("Kohleschicht"));
    // The row read again saves without a question.
    p->dbedBautInfo->setFocus();
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("Metallfilm"));
    TTestResponder r;
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    EXPECT_EQ(Stored(), QStringLiteral("Metallfilm"));
}

}  // namespace

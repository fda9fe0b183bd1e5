// The document register, project documents and versions on the workshop
// database: topics, file numbers, version proposals and changes, the list
// statements, the duplicate test (SQLite and the servers) and the delete.
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/uDoku.h"
#include "documents/uDokuVersion.h"
#include "documents/uHandbuch.h"
#include "documents/uPDoku.h"
#include "documents/uThema.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "support/TempDir.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Lists the captions in tree order, so a comparison with an expected list checks the order of the
// top nodes as well as their texts.
QStringList TopNodes(QTreeWidget& t)
{
    QStringList n;
    for (int i = 0; i < t.topLevelItemCount(); ++i) n << t.topLevelItem(i)->text(0);
    return n;
}

TEST(ThemaTree, LevelsAndEmptyTopic)
{
    QTreeWidget tree;
    // Empty path parts are dropped: "A//B" and "/A/B" both split into A and B and share one node,
    // while "A/C" adds a second child to A. The last argument is the topic to preselect; its node
    // is the return value, or null when no topic equals it.
    QTreeWidgetItem* sel = BuildThemaTree(&tree, {QString(), QStringLiteral("A//B"), QStringLiteral("/A/B"),
                                                  QStringLiteral("A/C"), QStringLiteral("D")},
                                          QStringLiteral("A/C"));
    EXPECT_EQ(TopNodes(tree), (QStringList{kThemaEmptyNode, QStringLiteral("A"), QStringLiteral("D")}));
    // Index 1, because the node of the empty topic stands at 0.
    QTreeWidgetItem* a = tree.topLevelItem(1);
    ASSERT_EQ(a->childCount(), 2);  // "A//B" and "/A/B" land on one node B
    EXPECT_EQ(ThemaPath(a->child(0)), QStringLiteral("A/B"));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(ThemaPath(sel), QStringLiteral("A/C"));
    EXPECT_EQ(ThemaPath(tree.topLevelItem(0)), QString());  // the empty topic
    // The empty topic is never preselected; a trailing "*" is part of the text.
    EXPECT_EQ(BuildThemaTree(&tree, {QString(), QStringLiteral("A")}, QString()), nullptr);
    EXPECT_EQ(BuildThemaTree(&tree, {QStringLiteral("A")}, QStringLiteral("A*")), nullptr);
}

TEST(ThemaTree, TopicsOfTheTables)
{
    TWorkshop w;
    const TWorkshopDocIds d = AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    WorkshopInsert(w.DB(), QStringLiteral("doku"), {{QStringLiteral("Bezeichnung"), QStringLiteral("x")}, {QStringLiteral("Thema"), QStringLiteral("A")}});
    WorkshopInsert(w.DB(), QStringLiteral("doku"), {{QStringLiteral("Bezeichnung"), QStringLiteral("y")}, {QStringLiteral("Thema"), QStringLiteral("a")}});
    // On SQLite "A" and "a" are two topics, and two top nodes.
    const QStringList doku = ThemaList(&w.DB(), QStringLiteral("doku"), QStringLiteral("Thema"), {}, 0);
    EXPECT_TRUE(doku.contains(QStringLiteral("A")) && doku.contains(QStringLiteral("a")));
    QTreeWidget tree;
    BuildThemaTree(&tree, doku, {});
    EXPECT_TRUE(TopNodes(tree).contains(QStringLiteral("A")) && TopNodes(tree).contains(QStringLiteral("a")));
    // A project's documents: the linked register topic stands in, case-free duplicates once.
    WorkshopInsert(w.DB(), QStringLiteral("projektdoku"), {{QStringLiteral("Projekt_ID"), w.Ids().projNetzteil},
                                                          {QStringLiteral("Bezeichnung"), QStringLiteral("z")},
                                                          {QStringLiteral("Thema"), QStringLiteral("MECHANIK")}});
    // The row just inserted says "MECHANIK", yet the list has one entry spelled "Mechanik": topics
    // that differ only in case are merged here, unlike the register's "A" and "a" above.
    EXPECT_EQ(ThemaList(&w.DB(), QStringLiteral("projektdoku"), QStringLiteral("Thema"), {}, w.Ids().projNetzteil),
              (QStringList{QStringLiteral("Elektrik/Schaltplan"), QStringLiteral("Mechanik")}));
    // The last argument limits the list to one project. This project has no documents, so its list
    // is empty and does not fall back on the topics of the others.
    EXPECT_TRUE(ThemaList(&w.DB(), QStringLiteral("projektdoku"), QStringLiteral("Thema"), {}, w.Ids().projLichtorgel).isEmpty());
    // A table name cannot be bound as a parameter, so a text that is not a plain name has to end
    // in an exception.
    EXPECT_THROW(ThemaList(&w.DB(), QStringLiteral("doku; DROP TABLE doku"), QStringLiteral("Thema"), {}, 0), Exception);
    (void)d;
}

TEST(ThemaFilter, OwnTopicSubTopicsAndEmpty)
{
    // The second flag decides about subtopics: with it "A" also takes "A/B/C", without it only "A"
    // itself. A subtopic starts at a slash, which is why "AB" does not belong to "A". An empty
    // topic with the filter on means rows without a topic, not all rows.
    const TDokuThemaFilter sub{true, QStringLiteral("A"), true}, exact{true, QStringLiteral("A"), false}, empty{true, {}, false};
    EXPECT_TRUE(sub.Matches(QStringLiteral("A")));
    EXPECT_TRUE(sub.Matches(QStringLiteral("A/B/C")));
    EXPECT_FALSE(sub.Matches(QStringLiteral("AB")));
    EXPECT_FALSE(exact.Matches(QStringLiteral("A/B")));
    EXPECT_TRUE(empty.Matches(QString()));
    EXPECT_FALSE(empty.Matches(QStringLiteral("A")));
    // A topic with quotes is just text.
    EXPECT_TRUE(TDokuThemaFilter({true, QStringLiteral("x' OR '1'='1"), false}).Matches(QStringLiteral("x' OR '1'='1")));
}

TEST(FileNumbers, GetAndSet)
{
    // The number is the run of digits at the end of the name, before the last extension; 0 means
    // there is none. "Messblatt_07.pdf" gives 7, and setting 8 replaces "07" by "8" without the
    // leading zero. In "009.tar.gz" only ".gz" is the extension, and "009.tar" ends in a letter,
    // so the 2 is appended there. Dots in folder names such as "v1.2" do not count as an
    // extension.
    const struct {
        const char* name;
        int nr;
        int set;
        const char* result;
    } cases[] = {{"Plan_v2.final.pdf", 0, 3, "Plan_v2.final3.pdf"},
                 {"Messblatt_07.pdf", 7, 8, "Messblatt_8.pdf"},
                 {"Messblatt.pdf", 0, 1, "Messblatt1.pdf"},
                 {"($D)/Mappe/Doc12", 12, 13, "($D)/Mappe/Doc13"},
                 {"/data/v1.2/Zeichnung", 0, 4, "/data/v1.2/Zeichnung4"},
                 {"/data/009.tar.gz", 0, 2, "/data/009.tar2.gz"}};
    for (const auto& c : cases) {
        const QString n = QString::fromLatin1(c.name);
        EXPECT_EQ(FileNameGetNr(n), c.nr) << c.name;
        EXPECT_EQ(FileNameSetNr(n, c.set), QLatin1String(c.result)) << c.name;
    }
}

TEST(VersionTexts, NextVersion)
{
    // The digits at the end are counted up as a whole number, not as a decimal: "V1.9" becomes
    // "V1.10". Leading zeros are lost, so "007" gives "8". A text without digits at its end has no
    // successor and yields an empty text.
    const struct {
        const char* old;
        const char* next;
    } cases[] = {{"V1.9", "V1.10"}, {"Rev", ""}, {"2", "3"}, {"007", "8"}, {"Rev3", "Rev4"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(NextVersionText(QLatin1String(c.old)), QLatin1String(c.next)) << c.old;
}

// GoogleTest builds a new object for each test, so each one starts with its own workshop database,
// the same set of documents and an empty folder that stands for "($D)" in file names.
class DocRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
        SetDefaultConnection(&w.DB());
        // The folder setting is shared by the whole program run. It is kept here and put back in
        // TearDown; otherwise later tests would resolve "($D)" to a temporary folder of this one.
        savedDir = DocsContext().DokuDefHandbuchDir;
        DocsContext().DokuDefHandbuchDir = files.Path();
    }
    void TearDown() override { DocsContext().DokuDefHandbuchDir = savedDir; }
    // The register as the page reads it, on the row id.
    std::unique_ptr<TZQuery> Doku(qint64 id)
    {
        auto q = std::make_unique<TZQuery>(QStringLiteral("qDoku"));
        q->Connection = &w.DB();
        // Attached before Open, because the events cover the opening as well as the posting.
        AttachGenericEvents(q.get(), geOpen | gePost);
        q->SQL.SetText(QStringLiteral("SELECT * FROM doku WHERE ID=:id"));
        q->ParamByName(QStringLiteral("id"))->SetValue(id);
        q->Open();
        return q;
    }
    // Puts a file into the folder behind "($D)". A failed ASSERT leaves only this helper: the
    // failure is recorded, but the calling test goes on. The content is flushed when f goes out of
    // scope.
    void Touch(const QString& name, const QByteArray& content)
    {
        QFile f(files.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Members are destroyed in reverse order, so the database outlives the ones declared below it.
    // Queries held by a test body are gone even before TearDown runs.
    TWorkshop w;
    TWorkshopDocIds d;
    TestTempDir files;
    QString savedDir;
};

TEST_F(DocRecords, ProposalFollowsTheNewestArchivedVersion)
{
    auto q = Doku(d.schaltplan);
    TVersionProposal p = ProposeVersion(q.get(), DokuVersionTable());
    EXPECT_EQ(p.VersionOld, QStringLiteral("Rev2"));  // newest archive first
    EXPECT_EQ(p.RevisionOld, QStringLiteral("B"));
    // Counted up from the archived Rev2. The head itself carries Rev3 at this point, so counting
    // from the head would give Rev4.
    EXPECT_EQ(p.Version, QStringLiteral("Rev3"));
    EXPECT_EQ(p.Bezeichnung, QStringLiteral("Schaltplan Netzteil"));
    // Now the newest archived version is "Rev3" and the head's title is "rev3". The query has to
    // be opened again afterwards, as the old one still holds the row from before these updates.
    w.Value("UPDATE doku SET Version='Rev3' WHERE ID=?", {d.schaltplanRev2});
    w.Value("UPDATE doku SET Bezeichnung='rev3' WHERE ID=?", {d.schaltplan});
    q = Doku(d.schaltplan);
    p = ProposeVersion(q.get(), DokuVersionTable());
    EXPECT_EQ(p.Version, QStringLiteral("Rev4"));
    EXPECT_EQ(p.Bezeichnung, QStringLiteral("Rev4"));  // a title equal to the old version (any case) follows it
}

TEST_F(DocRecords, MenuStatesFollowTheRow)
{
    auto released = Doku(d.schaltplan), open = Doku(d.anleitung), archived = Doku(d.schaltplanRev1);
    // Packs the three flags into one text in the order New, Change, Show. "011" means no new
    // version, but change and show are offered.
    const auto st = [](TDataSet* ds, bool ro) {
        const TVersionMenuState s = VersionMenuState(ds, ro);
        return QString::fromLatin1("%1%2%3").arg(s.New).arg(s.Change).arg(s.Show);
    };
    EXPECT_EQ(st(open.get(), false), QStringLiteral("101"));
    EXPECT_EQ(st(released.get(), false), QStringLiteral("011"));
    EXPECT_EQ(st(archived.get(), false), QStringLiteral("001"));
    EXPECT_EQ(st(released.get(), true), QStringLiteral("001"));  // read-only: only "Version Zeigen"
}

TEST_F(DocRecords, ApplyingAVersionReleasesTheRow)
{
    auto q = Doku(d.anleitung);
    TVersionProposal p = ProposeVersion(q.get(), DokuVersionTable());
    p.Version = QStringLiteral("1.0");
    ApplyVersion(q.get(), p);
    // Read back with a separate statement, which proves that ApplyVersion has posted the row and
    // not just filled the dataset's fields.
    EXPECT_EQ(w.Value("SELECT Version FROM doku WHERE ID=?", {d.anleitung}).toString(), QStringLiteral("1.0"));
    EXPECT_FALSE(w.Value("SELECT Bearbeiter FROM doku WHERE ID=?", {d.anleitung}).toString().isEmpty());
}

TEST_F(DocRecords, ChangeFilesTheArchiveAndMovesTheFileToTheNextNumber)
{
    // The document's own file has number 7, and number 8 is already taken by another file. The
    // different contents show later which file was copied.
    Touch(QStringLiteral("Messblatt_07.pdf"), "seven");
    Touch(QStringLiteral("Messblatt_8.pdf"), "eight");
    w.Value("UPDATE doku SET AutoNr=1, Nr=7, Handbuch=? WHERE ID=?", {QStringLiteral("($D)/Messblatt_07.pdf"), d.schaltplan});
    auto q = Doku(d.schaltplan);
    // The head keeps its ID and becomes editable again, with version and version link emptied; the
    // released state goes into a new row, whose ID is returned.
    const qint64 archive = ChangeVersion(q.get(), DokuVersionTable());
    const auto head = w.Rows("SELECT Nr, Handbuch, Version, ID_ID_Version FROM doku WHERE ID=?", {d.schaltplan}).value(0);
    // 7 + 1 = 8 is in use on disk, so the search goes on to 9. Number and file name have to agree.
    EXPECT_EQ(head.value(0).toInt(), 9);
    EXPECT_EQ(head.value(1).toString(), QStringLiteral("($D)/Messblatt_9.pdf"));
    EXPECT_TRUE(head.value(2).isNull());
    EXPECT_TRUE(head.value(3).isNull());
    QFile copied(files.File(QStringLiteral("Messblatt_9.pdf")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("seven"));
    // The archive keeps the released state with a picture set of its own.
    const auto a = w.Rows("SELECT ID_ID_Version, Version, Handbuch, Nr, Foto_ID FROM doku WHERE ID=?", {archive}).value(0);
    EXPECT_EQ(a.value(0).toLongLong(), d.schaltplan);
    EXPECT_EQ(a.value(1).toString(), QStringLiteral("Rev3"));
    EXPECT_EQ(a.value(2).toString(), QStringLiteral("($D)/Messblatt_07.pdf"));
    EXPECT_EQ(a.value(3).toInt(), 7);
    EXPECT_GT(a.value(4).toLongLong(), 0);
    EXPECT_NE(a.value(4).toLongLong(), d.fotoSchaltplan);
    // "Version Zeigen" on the archive lists the head and its three versions.
    auto fam = CreateROQuery(&w.DB());
    fam->SQL.SetText(VersionFamilySQL(DokuVersionTable()));
    fam->ParamByName(QStringLiteral("root"))->SetValue(VersionRoot(Doku(archive).get()));
    fam->Open();
    EXPECT_EQ(fam->RecordCount(), 4);
}

TEST_F(DocRecords, HeadWithTwoVersionsShowsThreeRows)
{
    // VersionRoot leads from an archived row to its head, so both starting points give the same
    // family: the head and its two versions.
    for (qint64 id : {d.schaltplan, d.schaltplanRev1}) {
        auto fam = CreateROQuery(&w.DB());
        fam->SQL.SetText(VersionFamilySQL(DokuVersionTable()));
        fam->ParamByName(QStringLiteral("root"))->SetValue(VersionRoot(Doku(id).get()));
        fam->Open();
        EXPECT_EQ(fam->RecordCount(), 3);
    }
}

TEST_F(DocRecords, FileThatCannotBeCopiedKeepsNameAndNumber)
{
    // The old file is there and the next name is free, but nothing can be
    // made in its folder, on any account: /proc takes no new files.
    ASSERT_TRUE(QFileInfo(QStringLiteral("/proc/version")).isFile());
    w.Value("UPDATE doku SET AutoNr=1, Nr=5, Handbuch='/proc/version' WHERE ID=?", {d.schaltplan});
    auto q = Doku(d.schaltplan);
    const qint64 archive = ChangeVersion(q.get(), DokuVersionTable());
    const auto head = w.Rows("SELECT Nr, Handbuch, Version FROM doku WHERE ID=?", {d.schaltplan}).value(0);
    // Number and name move on only together with a successful copy. A new name without its file
    // would leave the head pointing at nothing.
    EXPECT_EQ(head.value(0).toInt(), 5);
    EXPECT_EQ(head.value(1).toString(), QStringLiteral("/proc/version"));
    EXPECT_TRUE(head.value(2).isNull());  // the change itself goes through
    EXPECT_GT(archive, 0);
}

TEST_F(DocRecords, FailedHeadPostLeavesNoArchiveCopy)
{
    const int fotos = w.Value("SELECT COUNT(*) FROM foto").toInt();
    auto q = Doku(d.schaltplan);
    // Makes the post of the head fail inside ChangeVersion. Whatever was already copied for the
    // archive must be taken back, and the exception still has to reach the caller.
    q->BeforePost = [](TDataSet*) { throw EDatabaseError(QStringLiteral("refused")); };
    EXPECT_THROW(ChangeVersion(q.get(), DokuVersionTable()), EDatabaseError);
    // The two versions the fixture made; a third would be a leftover of the failed change.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE ID_ID_Version=?", {d.schaltplan}).toInt(), 2);
    EXPECT_EQ(w.Value("SELECT Version FROM doku WHERE ID=?", {d.schaltplan}).toString(), QStringLiteral("Rev3"));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), fotos);  // the pictures' copy went too
}

TEST_F(DocRecords, ListViewsAndStatusFilter)
{
    // Returns the IDs in the order of the list, so the expectations below also fix the sorting.
    auto ids = [&](const TDokuView& v) {
        auto q = CreateROQuery(&w.DB());
        DokuListSQL(*q, v);
        q->Open();
        QList<qint64> r;
        for (; !q->Eof(); q->Next()) r << q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return r;
    };
    // The default view goes by designation: Bedienungsanleitung, Bohrplan, Schaltplan Netzteil.
    // Archived documents and version rows are left out.
    EXPECT_EQ(ids({}), (QList<qint64>{d.anleitung, d.bohrplan, d.schaltplan}));
    TDokuView archive, history;
    archive.Archiv = true;
    history.Version = true;
    history.Key = d.schaltplan;
    EXPECT_EQ(ids(archive), QList<qint64>{d.pruefbericht});
    EXPECT_EQ(ids(history), (QList<qint64>{d.schaltplan, d.schaltplanRev1, d.schaltplanRev2}));
    // Status 0 admits NULL; nothing checked lists every status.
    auto status = [](QList<int> s) {
        TDokuView v;
        v.StatusFilter = true;
        v.Statuses = s;
        return v;
    };
    EXPECT_EQ(ids(status({0})), (QList<qint64>{d.anleitung, d.bohrplan}));
    EXPECT_EQ(ids(status({2})), QList<qint64>{d.schaltplan});
    EXPECT_EQ(ids(status({})).size(), 3);
}

TEST_F(DocRecords, DuplicateDesignationsCompareWholeTexts)
{
    // The second argument is the document being checked, 0 for a new one. The result is the ID of
    // another row with that designation, or 0.
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), 0, QStringLiteral("bohrplan")), d.bohrplan);  // another letter case on SQLite
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), 0, QStringLiteral("Bohr%")), 0);            // no wildcards
    // As a LIKE pattern "B_hrplan" would match "Bohrplan", since "_" stands for any one character.
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), 0, QStringLiteral("B_hrplan")), 0);
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), d.bohrplan, QStringLiteral("Bohrplan")), 0);  // the row itself
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), 0, QStringLiteral("Prüfbericht 2023")), 0);   // archived
    // The document's own versions do not count, another document's do.
    EXPECT_EQ(DokuFindDuplicate(&w.DB(), d.schaltplan, QStringLiteral("Schaltplan Netzteil")), 0);
    // Only some hit is asked for, as the head and its versions may all carry this title.
    EXPECT_GT(DokuFindDuplicate(&w.DB(), d.anleitung, QStringLiteral("Schaltplan Netzteil")), 0);
}

TEST_F(DocRecords, ArchiveFlagSpreadsToVersionRows)
{
    DokuSpreadArchiv(&w.DB(), d.schaltplan, 1);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE ID_ID_Version=? AND Archiv=1", {d.schaltplan}).toInt(), 2);
    // The head's own flag is not written by the call; it stays 0 while both version rows have 1.
    EXPECT_EQ(w.Value("SELECT Archiv FROM doku WHERE ID=?", {d.schaltplan}).toInt(), 0);
}

TEST_F(DocRecords, ProjectDocumentsJoinTheRegister)
{
    TZQuery q(QStringLiteral("qPDoku"));
    q.Connection = &w.DB();
    AttachGenericEvents(&q, geOpen | gePost);
    // The list is a join with the register, so the dataset needs its own write statements to post
    // a row; the update object supplies them.
    TZUpdateSQL u;
    SetupPDokuUpdate(u);
    q.SetUpdateObject(&u);
    TPDokuView view;
    view.Owner = w.Ids().projNetzteil;
    PDokuListSQL(q, view);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    // Locate moves the cursor, and the field reads and the filter's Matches below work on the
    // current row.
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), d.pdSchaltplan));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DokuBez"))->AsString(), QStringLiteral("Schaltplan Netzteil"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DokuStatus"))->AsInteger(), 2);
    // The topic filter takes the row's own topic or the register's.
    TPDokuThemaFilter f{true, QStringLiteral("Elektrik/Schaltplan")};
    EXPECT_TRUE(f.Matches(&q));
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), d.pdGehaeuse));
    EXPECT_FALSE(f.Matches(&q));
    // A linked row without a designation takes the register's; without a link QuelleDoku goes back to 0.
    q.Append();
    q.FieldByName(QStringLiteral("Projekt_ID"))->SetValue(w.Ids().projNetzteil);
    q.FieldByName(QStringLiteral("Doku_ID"))->SetValue(d.bohrplan);
    q.FieldByName(QStringLiteral("QuelleDoku"))->SetAsInteger(1);
    // Has to run before Post: it completes the row in the dataset, and its result tells whether
    // the row may be posted at all.
    ASSERT_TRUE(PDokuPrepareRow(&q));
    q.Post();
    const qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektdoku WHERE ID=?", {id}).toString(), QStringLiteral("Bohrplan"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DokuBez"))->AsString(), QStringLiteral("Bohrplan"));  // read back with the join
    q.Edit();
    // The designation "Bohrplan" taken over before stays in the row, so it remains valid without
    // the link and only QuelleDoku is reset.
    q.FieldByName(QStringLiteral("Doku_ID"))->Clear();
    ASSERT_TRUE(PDokuPrepareRow(&q));
    q.Post();
    EXPECT_EQ(w.Value("SELECT QuelleDoku FROM projektdoku WHERE ID=?", {id}).toInt(), 0);
    // Without a link and a designation the row is refused.
    q.Append();
    q.FieldByName(QStringLiteral("QuelleDoku"))->SetAsInteger(1);
    EXPECT_FALSE(PDokuPrepareRow(&q));
    // Discards the refused row; nothing of it is written.
    q.Cancel();
}

TEST_F(DocRecords, ChoicesAreTheActiveDocuments)
{
    QStringList names;
    // The first part of each pair is the designation. The archived "Prüfbericht 2023" and the
    // version rows are not offered.
    for (const auto& c : DokuChoices(&w.DB())) names << c.first;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bedienungsanleitung"), QStringLiteral("Bohrplan"),
                                  QStringLiteral("Schaltplan Netzteil")}));
}

// Holds a function instead of finished parameters, so they are fetched when a test runs and not
// while the tests are being registered. caseFree says whether the server's text comparison ignores
// letter case.
struct Server {
    const char* name;
    ServerParams (*params)();
    bool caseFree;
};
class DocDuplicateServer : public ::testing::TestWithParam<Server> {};

TEST_P(DocDuplicateServer, WholeTextsAsTheServerComparesThem)
{
    TServerWorkshop s(GetParam().params(), "docs");
    SetDefaultConnection(&s.DB());
    const TWorkshopDocIds d = AddWorkshopDocs(s.DB(), s.Ids().projNetzteil);
    EXPECT_EQ(DokuFindDuplicate(&s.DB(), 0, QStringLiteral("Bohrplan")), d.bohrplan);
    // The letter case is left to the server's comparison: MariaDB finds the row for "bohrplan",
    // PostgreSQL returns 0.
    EXPECT_EQ(DokuFindDuplicate(&s.DB(), 0, QStringLiteral("bohrplan")), GetParam().caseFree ? d.bohrplan : 0);
    EXPECT_EQ(DokuFindDuplicate(&s.DB(), 0, QStringLiteral("Bohr%")), 0);
    EXPECT_EQ(DokuFindDuplicate(&s.DB(), d.schaltplan, QStringLiteral("Schaltplan Netzteil")), 0);
    QStringList names;
    for (const auto& c : DokuChoices(&s.DB())) names << c.first;
    EXPECT_EQ(names.size(), 3);
}

// The lambda makes the server's name the suffix of the test name. GoogleTest accepts only letters,
// digits and underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Servers, DocDuplicateServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams, true}, Server{"PostgreSQL", &PostgresParams, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The shared dataset handlers on real databases: SQL rewriting, post
// stamping and clean-up, delete and cancel questions, cascades and pictures.
#include "test_events_fixture.h"

#include "common/uErrMessages.h"
#include "db/RecordGuid.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/UpdateSQL.h"
#include "platform/widgets/DBGrid.h"
#include "support/TestResponder.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Sorting by Bezeichnung is wrapped in UPPER on kinds 0 and 1 so that case does not matter. A
// COLLATE clause, a UNION or a lower-case column name leaves the text alone. LIKE becomes ILIKE on
// kind 3 only, in either case and after NOT, but not when a line break stands directly before it.
TEST(EventsSqlRewrite, OrderAndLikeRules)
{
    // With a join the bare column could belong to either table, so it gets the alias of the first
    // one: "FROM bauteil b LEFT JOIN" sorts by UPPER(b.Bezeichnung).
    struct Case {
        int kind;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "SELECT * FROM bauteil ORDER BY Bezeichnung", "SELECT * FROM bauteil ORDER BY UPPER(Bezeichnung)"},
        {1, "SELECT * FROM bauteil ORDER BY Bezeichnung", "SELECT * FROM bauteil ORDER BY UPPER(Bezeichnung)"},
        {0, "SELECT * FROM bauteil ORDER BY Bezeichnung COLLATE NOCASE",
         "SELECT * FROM bauteil ORDER BY Bezeichnung COLLATE NOCASE"},
        {0, "SELECT a FROM x UNION SELECT a FROM y ORDER BY Bezeichnung",
         "SELECT a FROM x UNION SELECT a FROM y ORDER BY Bezeichnung"},
        {0, "SELECT * FROM bauteil ORDER BY bezeichnung", "SELECT * FROM bauteil ORDER BY bezeichnung"},
        {0, "SELECT b.* FROM bauteil b LEFT JOIN tree_typ t ON t.ID=b.tree_typ_ID ORDER BY Bezeichnung",
         "SELECT b.* FROM bauteil b LEFT JOIN tree_typ t ON t.ID=b.tree_typ_ID ORDER BY UPPER(b.Bezeichnung)"},
        {0, "SELECT b.* FROM bauteil AS b LEFT JOIN tree_typ t ON t.ID=b.tree_typ_ID ORDER BY Bezeichnung",
         "SELECT b.* FROM bauteil AS b LEFT JOIN tree_typ t ON t.ID=b.tree_typ_ID ORDER BY UPPER(A.Bezeichnung)"},
        {3, "SELECT * FROM adr WHERE Name like 'a%'", "SELECT * FROM adr WHERE Name ILIKE 'a%'"},
        {3, "SELECT * FROM adr WHERE Name NOT LIKE 'a%'", "SELECT * FROM adr WHERE Name NOT ILIKE 'a%'"},
        {3, "SELECT * FROM adr WHERE\nLIKE 'x'", "SELECT * FROM adr WHERE\nLIKE 'x'"},
        {1, "SELECT * FROM adr WHERE Name LIKE 'a%'", "SELECT * FROM adr WHERE Name LIKE 'a%'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdaptSqlToKind(QString::fromUtf8(c.in), c.kind).toStdString(), c.out) << c.in;
}

TEST(EventsSqlRewrite, KindComesFromTheQueryConnection)
{
    // This connection is never opened. Its protocol name alone decides the kind, and the handler
    // is called directly instead of through Open.
    TZConnection other;
    other.Protocol = QStringLiteral("postgresql-9");
    TZQuery q;
    q.Connection = &other;
    q.SQL.SetText(QStringLiteral("SELECT * FROM adr WHERE Name LIKE :n"));
    qryBeforeOpen(&q);
    EXPECT_TRUE(q.SQL.Text().contains(QLatin1String(" ILIKE ")));
    other.Protocol = QStringLiteral("nonesuch");
    // The text is set again because the first call rewrote it in place and it already says ILIKE.
    q.SQL.SetText(QStringLiteral("SELECT * FROM adr WHERE Name LIKE :n"));
    qryBeforeOpen(&q);  // unknown protocols count as SQLite
    EXPECT_FALSE(q.SQL.Text().contains(QLatin1String("ILIKE")));
}

class EventsOnKind : public ::testing::TestWithParam<int> {};

// The default condition matches no row, which gives an empty dataset with all of adr's fields,
// ready for Append. The condition goes into the SQL as plain text. The caller owns the query and
// must let it go before the database.
std::unique_ptr<TZQuery> OpenAdr(TSchemaDb& db, const QString& where = QStringLiteral("1=0"))
{
    auto q = CreateQuery(&db.c);
    q->SQL.SetText(QStringLiteral("SELECT * FROM adr WHERE ") + where);
    q->Open();
    return q;
}

TEST_P(EventsOnKind, PostStampsTrimsAndKeepsTheStoredGuid)
{
    TSchemaDb db(GetParam());
    auto q = OpenAdr(db);
    // The limit is read from the field, so the test follows the schema. The text below is five
    // characters longer, and exactly those five must be cut.
    const int size = q->FieldByName(QStringLiteral("Firma"))->Size();
    ASSERT_GT(size, 3);
    const QString longText = QString(size + 5, QChar(0x00E4));  // non-ASCII: cut by characters, not bytes
    q->Append();
    q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Ohm GmbH"));
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("  Ohm\t "));
    // Text of blanks alone has to end as NULL, not as an empty string, while the memo field is
    // exempt from trimming.
    q->FieldByName(QStringLiteral("Strasse"))->SetAsString(QStringLiteral("   "));
    q->FieldByName(QStringLiteral("Firma"))->SetAsString(longText);
    q->FieldByName(QStringLiteral("Bemerkung"))->SetAsString(QStringLiteral("  memo keeps blanks  "));
    // One second of slack, since a database may store the time without its fraction and the stamp
    // would then seem older than the moment before Post.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    q->Post();
    const qint64 id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // A second query reads the row again, so the checks see what was stored and not what the first
    // dataset still holds.
    auto back = OpenAdr(db, QStringLiteral("ID=%1").arg(id));
    EXPECT_EQ(back->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Ohm"));
    EXPECT_TRUE(back->FieldByName(QStringLiteral("Strasse"))->IsNull());
    EXPECT_EQ(back->FieldByName(QStringLiteral("Firma"))->AsString(), QString(size, QChar(0x00E4)));
    EXPECT_EQ(back->FieldByName(QStringLiteral("Bemerkung"))->AsString(), QStringLiteral("  memo keeps blanks  "));
    const QString guid = back->FieldByName(QStringLiteral("IDGUID"))->AsString();
    // Braces around 32 upper-case hex digits and four hyphens make 38 characters, the length the
    // later checks go by.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_GE(back->FieldByName(QStringLiteral("AendDatum"))->AsDateTime(), before);
    EXPECT_GE(back->FieldByName(QStringLiteral("IDGUIDT"))->AsFloat(), DateTimeToFloat(before));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("IDGUID"))->ReadOnly());

    // An edit never changes the stored GUID, whatever was written into the field.
    back->Edit();
    // The field is read-only after loading and posting, so the lock has to come off before the
    // test can write a wrong GUID into it.
    back->FieldByName(QStringLiteral("IDGUID"))->SetReadOnly(false);
    back->FieldByName(QStringLiteral("IDGUID"))->SetAsString(QStringLiteral("{forged}"));
    back->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Volta"));
    back->Post();
    EXPECT_EQ(db.Value(QStringLiteral("SELECT IDGUID FROM adr WHERE ID=:P0"), {id}).toString(), guid);

    // An insert with a GUID of its own keeps it; a stored row without one gets one.
    q->Append();
    q->FieldByName(QStringLiteral("IDGUID"))->SetReadOnly(false);
    q->FieldByName(QStringLiteral("IDGUID"))->SetAsString(QStringLiteral("{00000000-0000-0000-0000-0000000000AB}"));
    q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Given"));
    q->Post();
    EXPECT_EQ(q->FieldByName(QStringLiteral("IDGUID"))->AsString(), QStringLiteral("{00000000-0000-0000-0000-0000000000AB}"));
    // A plain statement goes past the dataset handlers, which is the way to get a stored row
    // without a GUID.
    db.Exec(QStringLiteral("UPDATE adr SET IDGUID=NULL WHERE ID=:P0"), {id});
    auto again = OpenAdr(db, QStringLiteral("ID=%1").arg(id));
    // Nothing is changed between Edit and Post: posting alone has to fill the missing GUID.
    again->Edit();
    again->Post();
    EXPECT_EQ(db.Value(QStringLiteral("SELECT IDGUID FROM adr WHERE ID=:P0"), {id}).toString().size(), 38);

    // Read-only mode stamps but does not clean up.
    AppContext().ReadOnlyMode = true;
    again->Edit();
    again->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("  Ampere  "));
    const double stampBefore = again->FieldByName(QStringLiteral("IDGUIDT"))->AsFloat();
    again->Post();
    // Switched off before the checks, so that the mode does not outlast the one Post it is meant
    // for.
    AppContext().ReadOnlyMode = false;
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Name FROM adr WHERE ID=:P0"), {id}).toString(), QStringLiteral("  Ampere  "));
    // Equal is allowed because two posts can fall within the same clock step.
    EXPECT_GE(again->FieldByName(QStringLiteral("IDGUIDT"))->AsFloat(), stampBefore);
}

// A dataset that writes through its update object, as the part lists do: the
// new row's key comes back from the database (the trigger's number on Firebird).
TEST_P(EventsOnKind, UpdateObjectInsertReadsTheNewKeyBackAndDeletesByIt)
{
    TSchemaDb db(GetParam());
    // Declared before the query that uses it, so it is still there when the query is destroyed.
    TZUpdateSQL u;
    // The statement names no ID, so the key has to come from the database. Parameters take the
    // field of the same name, and the OLD_ prefix below means the value before the edit.
    u.InsertSQL.SetText(QStringLiteral("INSERT INTO adr (Bezeichnung, Name) VALUES (:Bezeichnung, :Name)"));
    u.ModifySQL.SetText(QStringLiteral("UPDATE adr SET Bezeichnung = :Bezeichnung, Name = :Name WHERE ID = :OLD_ID"));
    u.DeleteSQL.SetText(QStringLiteral("DELETE FROM adr WHERE ID = :OLD_ID"));
    auto q = OpenAdr(db, QStringLiteral("1=1"));
    q->SetUpdateObject(&u);
    // Starting at zero makes the first check fail as well if the key was not read back. After that
    // each key must be larger than the one before.
    qint64 previous = 0;
    for (const char* name : {"Ohm", "Volta"}) {
        q->Append();
        q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QLatin1String(name));
        q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Labor"));
        q->Post();
        const qint64 id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_GT(id, previous) << name;
        // Finding the right name under this key proves that it belongs to the row just written and
        // not to its predecessor.
        EXPECT_EQ(db.Value(QStringLiteral("SELECT Bezeichnung FROM adr WHERE ID=:P0"), {id}).toString(), QLatin1String(name));
        previous = id;
    }
    // The key read back is the one the edit and the delete go by.
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Werkstatt"));
    q->Post();
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Name FROM adr WHERE ID=:P0"), {previous}).toString(), QStringLiteral("Werkstatt"));
    DeleteRecord(q.get());
    EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM adr WHERE ID=:P0"), {previous}).toInt(), 0);
    // Ohm has to survive, which shows that the delete went by the key and took one row.
    EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM adr WHERE Bezeichnung='Ohm'")).toInt(), 1);
    q->Close();
}

TEST_P(EventsOnKind, GuidRepairGivesDuplicatesAndMissingOnesNewGuids)
{
    TSchemaDb db(GetParam());
    QStringList log;
    // Declared after the list it fills, so logging is unhooked before the list goes away.
    TLogCapture capture(log);
    const QString shared = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    QList<qint64> ids;
    // Plain inserts skip the handlers that would stamp a GUID. Otherwise three rows could not
    // share one.
    for (int i = 0; i < 3; ++i) ids << db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("IDGUID")}, {QStringLiteral("K%1").arg(i), shared});
    const qint64 empty = db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("IDGUID")}, {QStringLiteral("E"), QString(QLatin1String(""))});
    // The GUID column is left out, so this row holds NULL, unlike the one before it, where a value
    // was written.
    const qint64 null = db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("N")});
    AppContext().GuidCheckPending = true;
    EXPECT_EQ(GetGUID(true).size(), 38);  // skipping leaves the pass pending
    EXPECT_TRUE(AppContext().GuidCheckPending);
    // This call does the repair pass over the tables and then clears the flag. The GUID it returns
    // is not needed here.
    GetGUID(false);
    EXPECT_FALSE(AppContext().GuidCheckPending);
    // The first holder of a shared GUID keeps it and only the later ones change, so one row
    // remains reachable under the known value.
    EXPECT_EQ(db.Value(QStringLiteral("SELECT IDGUID FROM kiste WHERE ID=:P0"), {ids[0]}).toString(), shared);
    QSet<QString> guids;
    for (qint64 id : QList<qint64>{ids[1], ids[2], empty, null}) {
        const QString g = db.Value(QStringLiteral("SELECT IDGUID FROM kiste WHERE ID=:P0"), {id}).toString();
        EXPECT_EQ(g.size(), 38) << id;
        EXPECT_NE(g, shared);
        guids.insert(g);
    }
    // A set drops duplicates, so four entries for four repaired rows mean that the new GUIDs also
    // differ from each other.
    EXPECT_EQ(guids.size(), 4);
    // Duplicates are logged as errors with E and missing GUIDs as warnings with W, each with table
    // and row ID.
    EXPECT_TRUE(log.contains(QStringLiteral("E: GUID doppelt: kiste.%1").arg(ids[1]))) << log.join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("E: GUID doppelt: kiste.%1").arg(ids[2])));
    EXPECT_TRUE(log.contains(QStringLiteral("W: GUID fehlte: kiste.%1").arg(empty)));
    EXPECT_TRUE(log.contains(QStringLiteral("W: GUID fehlte: kiste.%1").arg(null)));
    // Once per run: the next call only makes a GUID.
    db.Exec(QStringLiteral("UPDATE kiste SET IDGUID=NULL WHERE ID=:P0"), {null});
    GetGUID(false);
    // The flag is down, so the row emptied again after the pass must stay as it is.
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT IDGUID FROM kiste WHERE ID=:P0"), {null}).isNull());
}

// The IDs of the rows made by MakePart, so that a test can ask about one particular row after a
// delete.
struct TPartRows {
    qint64 part, variant, stock, supplier, move, pos, foto, fotoChild;
};

// Builds a part with a row in each table its deletion reaches. Referenced rows are inserted before
// those that name them, because databases with foreign keys would refuse the other order.
TPartRows MakePart(TSchemaDb& db)
{
    TPartRows r{};
    const QStringList b{QStringLiteral("Bezeichnung")};
    r.foto = db.Insert(QStringLiteral("foto"), {QStringLiteral("BildTyp")}, {QStringLiteral("jpg")});
    // Belongs to the first picture through ID_ID, so the part has a set of two rows although it
    // names only one.
    r.fotoChild = db.Insert(QStringLiteral("foto"), {QStringLiteral("BildTyp"), QStringLiteral("ID_ID")}, {QStringLiteral("jpg"), r.foto});
    r.part = db.Insert(QStringLiteral("bauteil"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID"), QStringLiteral("tree_typ_ID")},
                       {QStringLiteral("R 1k"), r.foto, db.Insert(QStringLiteral("tree_typ"), b, {QStringLiteral("R")})});
    r.variant = db.Insert(QStringLiteral("bauteilvariante"), {QStringLiteral("Bezeichnung"), QStringLiteral("Bauteil_ID")}, {QStringLiteral("0603"), r.part});
    const qint64 box = db.Insert(QStringLiteral("kiste"), b, {QStringLiteral("K1")});
    r.stock = db.Insert(QStringLiteral("bauteilkiste"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Kiste_ID"), QStringLiteral("Menge")},
                        {r.part, r.variant, box, 10});
    const qint64 adr = db.Insert(QStringLiteral("adr"), b, {QStringLiteral("Shop")});
    r.supplier = db.Insert(QStringLiteral("bauteiladr"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Adr_ID")},
                           {r.part, r.variant, adr});
    // Names the stock row, so it has to follow that insert.
    r.move = db.Insert(QStringLiteral("bauteilbewegung"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("BauteilKiste_ID")},
                       {r.part, r.variant, r.stock});
    const qint64 project = db.Insert(QStringLiteral("projekt"), b, {QStringLiteral("P1")});
    r.pos = db.Insert(QStringLiteral("projektpos"), {QStringLiteral("Projekt_ID"), QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID")},
                      {project, r.part, r.variant});
    return r;
}

// Opens one part with the cascade as its delete handler. The result of StandardCascade is
// dereferenced directly, so the name passed must be one it knows. The query uses the database's
// connection and has to be gone before it.
std::unique_ptr<TZQuery> PartQuery(TSchemaDb& db, qint64 id)
{
    auto q = CreateQuery(&db.c);
    q->Name = QStringLiteral("qBauteil");
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID=%1").arg(id));
    q->BeforeDelete = [](TDataSet* ds) { qryBeforeDeleteCascade(ds, *StandardCascade(QStringLiteral("qBauteil"))); };
    q->Open();
    return q;
}

// A fingerprint of the tables a part delete touches, compared before and after. Right after
// MakePart it is 1, 1, 1, 1, 1, 1, 2, 0.
QList<qint64> Counts(TSchemaDb& db)
{
    QList<qint64> n;
    for (const char* t : {"bauteil", "bauteilvariante", "bauteilkiste", "bauteiladr", "bauteilbewegung", "projektpos", "foto"})
        n << db.Count(QString::fromLatin1(t));
    // Unlinking a position changes no row count, so positions without a part are counted
    // separately. A cascade undone by halves would show here as 1 instead of 0.
    n << db.Count(QStringLiteral("projektpos"), QStringLiteral("Bauteil_ID IS NULL"));
    return n;
}

// Three attempts on the same part: declined, failing midway and successful. The first two must
// leave the counts as they were, or the third would start from damaged data.
TEST_P(EventsOnKind, PartDeleteCascadesInOneTransaction)
{
    TSchemaDb db(GetParam());
    const TPartRows r = MakePart(db);
    const QList<qint64> start = Counts(db);

    {  // No keeps everything.
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrNo);
        auto q = PartQuery(db, r.part);
        EXPECT_THROW(DeleteRecord(q.get()), EAbort);
        EXPECT_EQ(Counts(db), start);
    }
    {  // A refusal in the middle of the cascade leaves every row.
        // The trigger makes deleting a variant fail, and each database needs its own wording for
        // that.
        const int k = db.Kind();
        if (k == 0) {
            // ABORT undoes only the failing statement in SQLite and keeps the transaction open, so
            // earlier deletes return only if the whole cascade is rolled back.
            db.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON bauteilvariante BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        } else if (k == 1) {
            // SQLSTATE 45000 is the general code for errors raised by user code.
            db.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON bauteilvariante FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
        } else if (k == 2) {
            // Firebird raises exceptions by name, so this one must exist before the trigger that
            // refers to it.
            db.Exec(QStringLiteral("CREATE EXCEPTION refused_delete 'refused'"));
            db.Exec(QStringLiteral("CREATE TRIGGER refuse FOR bauteilvariante BEFORE DELETE AS BEGIN EXCEPTION refused_delete; END"));
        } else {
            // In PostgreSQL the trigger body is a function, which has to be created first.
            db.Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            db.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON bauteilvariante FOR EACH ROW EXECUTE FUNCTION refuse()"));
        }
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
        auto q = PartQuery(db, r.part);
        EXPECT_THROW(DeleteRecord(q.get()), EDatabaseError);
        EXPECT_EQ(Counts(db), start);
        // A transaction left open would swallow the next attempt, so the failed delete has to end
        // its own.
        EXPECT_FALSE(db.c.InTransaction());
        // The trigger must go before the last attempt can succeed. PostgreSQL also wants the
        // table, since trigger names there are unique only per table.
        db.Exec(k <= 2 ? QStringLiteral("DROP TRIGGER refuse") : QStringLiteral("DROP TRIGGER refuse ON bauteilvariante"));
    }
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
        auto q = PartQuery(db, r.part);
        DeleteRecord(q.get());
        // The row has to leave the open dataset too, not just the table.
        EXPECT_TRUE(q->IsEmpty());
    }
    EXPECT_EQ(db.Count(QStringLiteral("bauteil")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("bauteilvariante")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("bauteiladr")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("bauteilbewegung")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("foto")), 0);  // the part's own pictures went with it
    // The position belongs to the project and stays. Only its references to the part and the
    // variant are cleared.
    EXPECT_EQ(db.Count(QStringLiteral("projektpos"), QStringLiteral("ID=:P0 AND Bauteil_ID IS NULL AND BauteilVariante_ID IS NULL"), {r.pos}), 1);
}

// Where foreign keys exist, DeleteRefusals finds the rows that would block the delete, so it fails
// with nothing to roll back. The question is still asked first, and its Yes does not override the
// refusal.
TEST_P(EventsOnKind, ServersRefuseBeforeAnyWrite)
{
    TSchemaDb db(GetParam());
    const TPartRows r = MakePart(db);
    // A single device names the variant but not the part: its key restricts.
    db.Insert(QStringLiteral("projekteinzel"), {QStringLiteral("BauteilVariante_ID")}, {r.variant});
    const QList<qint64> start = Counts(db);
    // The Firebird schema has no foreign keys, so nothing refuses there either.
    if (GetParam() == 0 || GetParam() == 2) {
        EXPECT_TRUE(DeleteRefusals(&db.c, *StandardCascade(QStringLiteral("qBauteil")), r.part).isEmpty());
        return;
    }
    // A blocking reference is reported as table.column.
    EXPECT_EQ(DeleteRefusals(&db.c, *StandardCascade(QStringLiteral("qBauteil")), r.part),
              QStringList{QStringLiteral("projekteinzel.BauteilVariante_ID")});
    TTestResponder responder;
    responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
    auto q = PartQuery(db, r.part);
    EXPECT_THROW(DeleteRecord(q.get()), EDatabaseError);
    EXPECT_EQ(Counts(db), start);
    // The refused row stays in the open dataset as well.
    EXPECT_FALSE(q->IsEmpty());
}

// Two positions name one picture set of two rows. Deleting the first leaves both pictures, and
// deleting the second takes parent and child together, so the count goes from 2 straight to 0.
TEST_P(EventsOnKind, SharedPicturesStayUntilTheirLastRecordGoes)
{
    TSchemaDb db(GetParam());
    const qint64 foto = db.Insert(QStringLiteral("foto"), {QStringLiteral("BildTyp")}, {QStringLiteral("png")});
    db.Insert(QStringLiteral("foto"), {QStringLiteral("BildTyp"), QStringLiteral("ID_ID")}, {QStringLiteral("png"), foto});
    const qint64 project = db.Insert(QStringLiteral("projekt"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("P")});
    const qint64 p1 = db.Insert(QStringLiteral("projektpos"), {QStringLiteral("Projekt_ID"), QStringLiteral("Foto_ID")}, {project, foto});
    const qint64 p2 = db.Insert(QStringLiteral("projektpos"), {QStringLiteral("Projekt_ID"), QStringLiteral("Foto_ID")}, {project, foto});

    auto pos = CreateQuery(&db.c);
    pos->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=%1").arg(p1));
    // The general delete handler, without a cascade list: cleaning up pictures has to work for
    // plain records too.
    pos->BeforeDelete = qryBeforeDelete;
    pos->Open();
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
        DeleteRecord(pos.get());
    }
    EXPECT_EQ(db.Count(QStringLiteral("foto")), 2);  // p2 still names the set
    // Deletes by table, key column and value without a dataset. No responder is in scope, so it
    // must not ask.
    qryDeleteSub(QStringLiteral("projektpos"), QStringLiteral("ID"), p2);
    EXPECT_EQ(db.Count(QStringLiteral("projektpos")), 0);
    EXPECT_EQ(db.Count(QStringLiteral("foto")), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventsOnKind, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST(EventsDialogs, CancelAsksOnlyWhenSwitchedOn)
{
    // No database fixture is used here, so the test resets the shared context itself, both now and
    // at the end.
    AppContext() = TAppContext();
    TMemDataset ds(QStringLiteral("qMem"));
    ds.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    ds.AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 20);
    ds.BeforeCancel = qryBeforeCancel;
    ds.BeforePost = qryBezBeforePost;
    ds.Open();
    ds.Append();
    ds.Cancel();  // off: no question
    EXPECT_FALSE(ds.IsEditing());
    AppContext().QueryCancelOn = true;
    TTestResponder responder;
    // Two questions are lined up: the first belongs to Cancel, the second to the Post without a
    // name.
    responder.ExpectMessage(QStringLiteral("Eingabe abbrechen"), mrNo);
    responder.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
    ds.Append();
    EXPECT_THROW(ds.Cancel(), EAbort);
    // A No to cancelling must leave the record in edit state with its input. The exception is what
    // stops the dataset from going on.
    EXPECT_TRUE(ds.IsEditing());
    EXPECT_THROW(ds.Post(), EAbort);  // no name: refused
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("ok"));
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    AppContext() = TAppContext();
}

TEST(EventsFields, ZeroReferencesBecomeNullAndStampsShowByAge)
{
    TMemDataset ds(QStringLiteral("qBestell"));
    ds.AddFieldDef(QStringLiteral("Lief1_Adr_ID"), TFieldType::ftInteger);
    ds.AddFieldDef(QStringLiteral("IDGUIDT"), TFieldType::ftFloat);
    ds.Open();
    ds.Append();
    TField* ref = ds.FieldByName(QStringLiteral("Lief1_Adr_ID"));
    ref->SetAsInteger(0);
    // The test locks the field to show that ID0Test can still write NULL and puts the lock back
    // afterwards.
    ref->SetReadOnly(true);
    ID0Test(ref);
    EXPECT_TRUE(ref->IsNull());
    EXPECT_TRUE(ref->ReadOnly());
    TField* t = ds.FieldByName(QStringLiteral("IDGUIDT"));
    // Taken once, so the inputs and the expected texts are built from the same day.
    const QDateTime now = QDateTime::currentDateTime();
    // The text depends on age: today shows only the time, 30 days back shows date and time without
    // seconds, and 100 days back shows only the date.
    struct Case {
        QDateTime at;
        QString expected;
    } cases[] = {
        {QDateTime(now.date(), QTime(8, 5, 9)), QStringLiteral("08:05:09")},
        {QDateTime(now.date().addDays(-100), QTime(8, 5, 9)), now.date().addDays(-100).toString(QStringLiteral("dd.MM.yy"))},
        {QDateTime(now.date().addDays(-30), QTime(8, 5, 9)),
         now.date().addDays(-30).toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" 08:05")},
    };
    for (const Case& c : cases) {
        t->SetAsFloat(DateTimeToFloat(c.at));
        QString text;
        qIDGUIDTGetText(t, text, true);
        EXPECT_EQ(text, c.expected);
    }
    t->SetAsFloat(0);
    // Filled beforehand, so an empty result proves that the handler cleared the text for a zero
    // stamp.
    QString text = QStringLiteral("x");
    qIDGUIDTGetText(t, text, true);
    EXPECT_TRUE(text.isEmpty());
}

}  // namespace

namespace {

TEST(EventsCloseRefresh, CloseKeepsInputAndColumnOrderRefreshOfPositionListsIsDeferred)
{
    AppContext() = TAppContext();
    TMemDataset qPPos(QStringLiteral("qPPos"));
    qPPos.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    qPPos.AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 20);
    qPPos.AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
    // Only the close and refresh handlers are attached, so the other generic handlers play no part
    // in what follows.
    AttachGenericEvents(&qPPos, geClose | geRefresh);
    qPPos.Open();
    TDataSource ds(&qPPos);
    TDBGrid grid(nullptr, QStringLiteral("grdPPos"));
    grid.SetDataSource(&ds);
    grid.show();
    // The handlers get the grid of a dataset through this hook. It refers to local objects and
    // must be cleared before they are gone.
    AppContext().FindGrid = [&](TDataSet* d) { return d == &qPPos ? &grid : nullptr; };
    ASSERT_EQ(grid.Columns().Count(), 3);
    // The order ID, Bezeichnung, Menge becomes Menge, ID, Bezeichnung. The count is asserted first
    // because index 2 must exist.
    grid.Columns()[2]->SetIndex(0);  // the user moved Menge to the front
    int reopened = 0;
    // An empty function means that nothing is deferred for that dataset. For qPPos the returned
    // function takes the place of the immediate refresh.
    AppContext().DeferredReopen = [&](TDataSet* d) -> std::function<void()> {
        if (d->Name != QLatin1String("qPPos")) return {};
        return [&] { ++reopened; };
    };
    qPPos.Append();
    qPPos.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("R1"));
    EXPECT_THROW(qPPos.Refresh(), EAbort);  // refused now, rebuilt after the current event
    EXPECT_EQ(qPPos.State(), dsBrowse);    // the pending input was posted first
    EXPECT_EQ(reopened, 0);
    // The deferred reopen waits in the event queue, so the counter goes from 0 to 1 only when
    // events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 1);
    int posts = 0;
    // Attached after the first post, so it counts only the one that Close has to make.
    qPPos.AfterPost = [&](TDataSet*) { ++posts; };
    qPPos.Edit();
    qPPos.FieldByName(QStringLiteral("Menge"))->SetAsFloat(3);
    qPPos.Close();  // closing never discards input
    EXPECT_EQ(posts, 1);
    // Closing copies the grid's column order to the fields, so Menge is now first there as well
    // and the user's order can survive a reopen.
    EXPECT_EQ(qPPos.FieldByName(QStringLiteral("Menge"))->Index(), 0);
    // The grid lets go of the data source first. Clearing the context afterwards drops the hooks
    // that refer to this test's local variables.
    grid.SetDataSource(nullptr);
    AppContext() = TAppContext();
}

}  // namespace

// CSV and XML export read back by independent readers (python3's csv
// module, QXmlStreamReader, xmllint), and the SQL copy.
#include "GridFixture.h"
#include "common/FieldTexts.h"
#include "common/GridExport.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "platform/db/Query.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {
// Exports a small table through the menu handlers and compares what independent parsers read back
// with the texts of the fields. A TTestResponder answers the save dialog with a path in a
// temporary folder, the handler writes the file, and ReadCsv or QXmlStreamReader turns it into
// rows again. The handlers get their dataset as an argument or through GridContext().FindQuery and
// report through StatusMessage; SetUp provides both. The last two tests export nothing: one fills
// parameters into SQL text, the other checks which command menu items are shown and enabled.
const QString Umlauts = QString::fromUtf8("Grüße äöü ß");

// Holds a table with a blob, a memo, a field with its own display text and a hidden field, since
// the exports treat these differently.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.Name = "qBauteil";
        ds.AddFieldDef("ID", TFieldType::ftInteger);
        ds.AddFieldDef("Bezeichnung", TFieldType::ftString, 60);
        ds.AddFieldDef("Bild", TFieldType::ftBlob);
        ds.AddFieldDef("Notiz", TFieldType::ftMemo);
        ds.AddFieldDef("Flag", TFieldType::ftInteger);
        ds.AddFieldDef("Versteckt", TFieldType::ftString, 10);
        ds.CreateTable();
        // The exports show this text and not the number: 1 gives "Ja", 0 gives "Nein", and 2 gives
        // "Ja" as well.
        ds.FieldByName("Flag")->OnGetText = qJaNeinGetText;
        ds.FieldByName("Versteckt")->SetVisible(false);
        // The rows hold what breaks a careless writer: quotes, a line break inside a cell, the
        // separator itself, umlauts and empty strings.
        const QVector<QVariantList> rows = {{1, "say \"hi\"", QByteArray("\x89PNG"), "eins\nzwei", 1, "h1"},
                                            {2, "a;b", QVariant(), Umlauts, 0, "h2"},
                                            {3, "", QVariant(), "", 2, ""}};
        for (const auto& r : rows) {
            ds.Append();
            for (int i = 0; i < r.size(); ++i) ds.Fields(i)->SetValue(r[i]);
            ds.Post();
        }
        // The middle record is current, so an export that stays at the first or last row after its
        // loop is noticed.
        ds.SetRecNo(2);
        GridContext().StatusMessage = [this](const QString& t) { status = t; };
        // Used when no dataset is passed in, as with mnExpCSVClick(nullptr) and mnExpXMLClick().
        GridContext().FindQuery = [this](QObject*) -> TDataSet* { return &ds; };
    }

    // The rows python3's csv module reads from the file.
    QList<QStringList> ReadCsv(const QString& file)
    {
        // /usr/bin is tried first and the search path only after that.
        QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        if (python.isEmpty()) python = QStandardPaths::findExecutable("python3");
        QProcess p;
        // utf-8-sig drops the byte order mark, and newline='' leaves line breaks within quotes to
        // the csv module. The rows come back as JSON because a cell may itself contain a line
        // break.
        p.start(python, {"-c",
                            "import csv,sys,json\n"
                            "f=open(sys.argv[1],encoding='utf-8-sig',newline='')\n"
                            "print(json.dumps(list(csv.reader(f,delimiter=';'))))",
                            file});
        // The method returns a value, so the ASSERT macros cannot be used here. After a failure
        // the list comes back empty and the caller's check of the row count stops the test.
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QList<QStringList> out;
        for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            QStringList l;
            for (const QJsonValue& v : row.toArray()) l << v.toString();
            out << l;
        }
        return out;
    }

    ContextGuard keep;
    TestTempDir dir;
    TMemDataset ds;
    QString status;
};
}  // namespace

TEST_F(ExportTest, CsvFromTheGridMenuHasVisibleColumnsQuotedAndReadsBack)
{
    const QString file = dir.File("Export.csv");
    {
        // The responder lives only for this block, so its answer applies to this one export.
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", file);
        mnExpCSVClick(&ds);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark. Bild is missing because it is a blob,
    // Versteckt because it is hidden.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"ID\";\"Bezeichnung\";\"Notiz\";\"Flag\"\n"));
    EXPECT_TRUE(bytes.endsWith("\"\n"));
    // A quote inside a cell is doubled, so say "hi" is written as "say ""hi""".
    EXPECT_TRUE(bytes.contains("\"say \"\"hi\"\"\""));
    const QList<QStringList> rows = ReadCsv(file);
    // One header and three records; the line break inside the first Notiz must not count as a
    // further row.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"ID", "Bezeichnung", "Notiz", "Flag"}));
    EXPECT_EQ(rows[1], (QStringList{"1", "say \"hi\"", "eins\nzwei", "Ja"}));
    EXPECT_EQ(rows[2], (QStringList{"2", "a;b", Umlauts, "Nein"}));
    EXPECT_EQ(rows[3], (QStringList{"3", "", "", "Ja"}));
    EXPECT_EQ(status, "Export abgeschlossen.");
    // The export walks through the dataset, so it has to return to record 2 and switch the
    // controls on again.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(ExportTest, CsvFromATabMenuHasHiddenColumnsToo)
{
    const QString file = dir.File("Tab.csv");
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", file);
        // With null the dataset comes from FindQuery. Hidden fields are then exported too, but the
        // blob still is not.
        mnExpCSVClick(nullptr);
    }
    const QList<QStringList> rows = ReadCsv(file);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"ID", "Bezeichnung", "Notiz", "Flag", "Versteckt"}));
    EXPECT_EQ(rows[2].last(), "h2");
}

TEST_F(ExportTest, AFailedExportLeavesTheControlsOnAndNothingHappensForEmptyData)
{
    {
        TTestResponder r;
        // The folder does not exist, so the file cannot be created and the handler throws.
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", dir.File("kein/Ordner/Export.csv"));
        EXPECT_ANY_THROW(mnExpCSVClick(&ds));
    }
    // The controls must be released on the way out of the exception too, or the grid would stay
    // frozen.
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(status.isEmpty());
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", dir.File("kein/Ordner/Export.xml"));
        EXPECT_ANY_THROW(mnExpXMLClick());
    }
    EXPECT_FALSE(ds.ControlsDisabled());

    TMemDataset empty;
    empty.AddFieldDef("ID", TFieldType::ftInteger);
    empty.CreateTable();
    TTestResponder none;  // no dialog may come
    mnExpCSVClick(&empty);
    // mnExpXMLClick takes no dataset, so the empty one is handed to it through the context.
    GridContext().FindQuery = [&](QObject*) -> TDataSet* { return &empty; };
    mnExpXMLClick();
}

TEST_F(ExportTest, XmlHasTheTabAsRootAndEveryFieldButBild)
{
    // An element name may not contain a space, so the caption becomes Bauteile_Liste as the root.
    GridContext().ActiveTabCaption = [] { return QStringLiteral("Bauteile Liste"); };
    const QString file = dir.File("Export.xml");
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", file);
        mnExpXMLClick();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QString root, stamp;
    QList<QXmlStreamAttributes> data;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        // The first start element is the root; after it only Data elements are collected, one for
        // each record.
        if (root.isEmpty()) {
            root = x.name().toString();
            stamp = x.attributes().value("DateTime").toString();
        } else if (x.name() == QLatin1String("Data")) {
            data << x.attributes();
        }
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(root, "Bauteile_Liste");
    EXPECT_TRUE(QDateTime::fromString(stamp, "dd.MM.yyyy hh:mm:ss").isValid()) << stamp.toStdString();
    ASSERT_EQ(data.size(), 3);
    QStringList names;
    for (const auto& a : data[0]) names << a.name().toString();
    EXPECT_EQ(names, (QStringList{"ID", "Bezeichnung", "Notiz", "Flag", "Versteckt"}));
    EXPECT_EQ(data[0].value("Bezeichnung"), QLatin1String("say \"hi\""));
    // XML readers turn a raw line break in an attribute into a space, so this holds only if it was
    // written as a character reference.
    EXPECT_EQ(data[0].value("Notiz"), QLatin1String("eins\nzwei"));
    EXPECT_EQ(data[1].value("Bezeichnung"), QLatin1String("a;b"));
    EXPECT_EQ(data[1].value("Notiz").toString(), Umlauts);
    EXPECT_EQ(data[1].value("Flag"), QLatin1String("Nein"));
    // An empty string still gets its attribute, so each record has the same set of names.
    EXPECT_TRUE(data[2].hasAttribute("Bezeichnung"));
    EXPECT_EQ(status, "Export abgeschlossen.");

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // The skip comes last, so the checks above have run even without xmllint.
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint not installed";
    QProcess p;
    p.start(xmllint, {"--noout", file});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(GridCommands, CopySqlFillsParametersAsWholeNamesAndNullAsNull)
{
    TZQuery q("qTest");
    // ID is the start of ID_ID, so replacing plain text would turn :ID_ID into '5'_ID. The ':ID'
    // inside quotes is a literal and stays.
    q.SQL.SetText("SELECT * FROM t WHERE ID=:ID OR ID_ID=:ID_ID\nAND Name=:Name AND x=':ID' AND y IS :Leer");
    q.ParamByName("ID")->SetValue(5);
    q.ParamByName("ID_ID")->SetValue(7);
    // The quote in the value is doubled to keep the literal closed in the right place: 'O''Brien'.
    q.ParamByName("Name")->SetValue("O'Brien");
    q.ParamByName("Leer")->Clear();
    const QString expected = "SELECT * FROM t WHERE ID='5' OR ID_ID='7'\nAND Name='O''Brien' AND x=':ID' AND y IS NULL";
    EXPECT_EQ(SQLWithParamValues(&q), expected);
    mnPopSQLCopyClick(&q);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST(GridCommands, MenuItemsFollowTheGridAndRefreshGoesToTheActiveTab)
{
    ContextGuard keep;
    TRowsDataset ds("qBestell", {{"ID", TFieldType::ftInteger}, {"Bauteil_ID", TFieldType::ftInteger}});
    ds.rows = {{1, 9}};
    ds.Open();
    TDataSource src(&ds);
    TDBGrid grid(nullptr, "grdAdrBaut");
    grid.SetDataSource(&src);
    TGridCommandMenu menu(nullptr);
    // The callback hands back both ids through its references; the 11 must turn up in GotoLagerID
    // after Prepare.
    menu.GotoBautKisteIds = [](TDBGrid*, qint64& v, qint64& l) {
        v = 4;
        l = 11;
    };
    menu.Prepare(&grid);
    EXPECT_FALSE(menu.mnPopBestellen->isVisible());
    EXPECT_TRUE(menu.mnAdrAnsBest->isVisible());
    EXPECT_FALSE(menu.mnAdrAnsBaut->isVisible());
    EXPECT_TRUE(menu.mnGotoBautLgGeh->isVisible());
    EXPECT_TRUE(menu.mnGotoBautLgGeh->isEnabled());
    EXPECT_FALSE(menu.mnPopPrintInfo->isVisible());
    EXPECT_TRUE(menu.mnGotoBautKiste->isVisible());
    EXPECT_EQ(menu.GotoLagerID, 11);
    EXPECT_EQ(TGridCommandMenu::DatasetOf(menu.mnPopPrint), &ds);

    int tabRefreshes = 0;
    // For a query of the main window the refresh goes to the whole tab, which the counter shows.
    GridContext().IsMainWindowQuery = [](TDataSet*) { return true; };
    GridContext().RefreshActiveTab = [&] { ++tabRefreshes; };
    menu.mnPopRefresh->trigger();
    EXPECT_EQ(tabRefreshes, 1);
    EXPECT_EQ(TGridCommandMenu::DatasetOf(menu.mnPopRefresh), nullptr);

    TRowsDataset part("qBVari", {{"ID", TFieldType::ftInteger}, {"Bauteil_ID", TFieldType::ftInteger}});
    // With no rows the ordering item stays visible but is disabled, and printing is disabled too.
    part.Open();  // empty
    src.SetDataSet(&part);
    GridContext().ReadOnlyMode = [] { return false; };
    menu.Prepare(&grid);
    EXPECT_TRUE(menu.mnPopBestellen->isVisible());
    EXPECT_FALSE(menu.mnPopBestellen->isEnabled());
    EXPECT_FALSE(menu.mnGotoBautLgGeh->isVisible());
    EXPECT_FALSE(menu.mnPopPrint->isEnabled());
    // part is declared after src and so destroyed before it; the link has to be cut first.
    src.SetDataSet(nullptr);
}

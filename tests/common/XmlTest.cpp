// The XML document model: what it writes, an independent parser reads, and
// what it reads back is what was written.
#include "QtPrint.h"
#include "support/TempDir.h"
#include "common/ECXMLParser.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {
QString Attr(const TXMLItem* it, const QString& name) { return it->Params().Values(name); }

// Builds a grid-export-like document with awkward values.
void FillExport(TECXMLParser& doc)
{
    TXMLItem* root = doc.Root();
    root->SetName("Bauteile");
    root->ParamsRef().Add("DateTime=27.08.2024 14:05:09");
    // The values try markup characters, quotes, characters outside ASCII, a second equals sign and
    // a line break. Params hold Name=Value texts, so Wert=x=y must split at the first sign alone.
    const QStringList values{"a & b", "<tag>", "say \"hi\"", QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"),
                             "x=y", "it's", "two\r\nlines"};
    for (int i = 0; i < values.size(); ++i) {
        TXMLItem* d = root->New();
        d->SetName("Data");
        d->ParamsRef().Add(QStringLiteral("Nr=%1").arg(i));
        d->ParamsRef().Add("Wert=" + values[i]);
    }
    // Must stay the last child: the round-trip test finds it by the index SubItemCount() - 1 to
    // compare its text.
    TXMLItem* t = root->New();
    t->SetName("Note");
    t->SetText(QString::fromUtf8("Text mit & und < und \xC3\xA4"));
}
}  // namespace

TEST(XmlDocument, WrittenFileIsWellFormedAndDeclaresUtf8)
{
    TECXMLParser doc;
    FillExport(doc);
    const QByteArray bytes = doc.SaveToBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"));

    QXmlStreamReader r(bytes);
    QStringList wert;
    QString note;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Data")) wert << r.attributes().value("Wert").toString();
        if (r.isStartElement() && r.name() == QLatin1String("Note")) note = r.readElementText();
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    // The value with the line break comes back intact only if it was written as character
    // references, because an XML parser turns raw line breaks in attributes into spaces.
    EXPECT_EQ(wert, (QStringList{"a & b", "<tag>", "say \"hi\"", QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"),
                                 "x=y", "it's", "two\r\nlines"}));
    EXPECT_EQ(note.trimmed(), QString::fromUtf8("Text mit & und < und \xC3\xA4"));

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // The skip returns at once, so the checks above have run but the test is shown as skipped.
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint not installed";
    TestTempDir dir;
    doc.SaveToFile(dir.File("Export.xml"));
    QProcess p;
    p.start(xmllint, {"--noout", dir.File("Export.xml")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(XmlDocument, SaveAndLoadGiveTheSameTree)
{
    for (bool crlf : {true, false}) {
        TECXMLParser doc;
        FillExport(doc);
        doc.SetCrLfInAsString(crlf);
        doc.StyleSheet = "list.xsl";
        const QByteArray bytes = doc.SaveToBytes();
        // Tested both ways: with the flag on, a CR LF must stand before an indented Data line;
        // with it off, this sequence must be absent.
        EXPECT_EQ(bytes.contains("\r\n    <Data"), crlf);

        TECXMLParser back;
        back.LoadFromBytes(bytes);
        const TXMLItem* root = back.Root();
        EXPECT_EQ(back.StyleSheet, "list.xsl");
        EXPECT_EQ(root->Name(), "Bauteile");
        EXPECT_EQ(Attr(root, "DateTime"), "27.08.2024 14:05:09");
        // Stops the test on a different count, because the loop below indexes both trees with one
        // i.
        ASSERT_EQ(root->SubItemCount(), doc.Root()->SubItemCount());
        for (int i = 0; i < root->SubItemCount(); ++i) {
            EXPECT_EQ(root->SubItem(i)->Name(), doc.Root()->SubItem(i)->Name());
            EXPECT_EQ(root->SubItem(i)->Params(), doc.Root()->SubItem(i)->Params()) << i;
        }
        EXPECT_EQ(root->SubItem(root->SubItemCount() - 1)->Text(), doc.Root()->SubItem(root->SubItemCount() - 1)->Text());
    }
}

TEST(XmlDocument, SpecialShapesOfTheFormat)
{
    {
        TECXMLParser d;
        d.LoadFromBytes("<a/>");
        // A self-closed outermost element does not become the root: the root stays nameless and a
        // is its first child. In the next block, r has a closing tag and is the root itself.
        EXPECT_EQ(d.Root()->Name(), "");
        ASSERT_EQ(d.Root()->SubItemCount(), 1);
        EXPECT_EQ(d.Root()->SubItem(0)->Name(), "a");
    }
    {
        TECXMLParser d;
        d.LoadFromBytes("<r><a x=\"x y\" b=\"z\" /><c q='1'></c></r>");
        const TXMLItem* a = d.Root()->SubItem(0);
        EXPECT_EQ(Attr(a, "x"), "x y");
        EXPECT_EQ(Attr(a, "b"), "z");
        EXPECT_EQ(Attr(d.Root()->SubItem(1), "q"), "'1'");  // single quotes stay
        // The name search ignores case, so C finds c at 1. The second argument is the start index:
        // a stands at 0, before the start, so -1 comes back.
        EXPECT_EQ(d.Root()->IndexOfName("C"), 1);
        EXPECT_EQ(d.Root()->IndexOfName("a", 1), -1);
    }
    {
        // a text with a line break: joined again, plus one empty br child per break
        TECXMLParser d;
        d.Root()->SetName("r");
        d.Root()->SetText("one\r\ntwo");
        TECXMLParser back;
        back.LoadFromBytes(d.SaveToBytes());
        EXPECT_EQ(back.Root()->Text(), "one\r\ntwo");
        ASSERT_EQ(back.Root()->SubItemCount(), 1);
        EXPECT_EQ(back.Root()->SubItem(0)->Name(), "br");
    }
    {
        // empty attribute values survive a round trip
        TECXMLParser d;
        d.Root()->SetName("r");
        d.Root()->ParamsRef().Add("empty=");
        d.Root()->New()->SetName("c");
        TECXMLParser back;
        back.LoadFromBytes(d.SaveToBytes());
        EXPECT_EQ(back.Root()->Params().ToQStringList(), QStringList{"empty="});
    }
}

TEST(XmlDocument, EventsRefuseAndNotify)
{
    TECXMLParser d;
    d.LoadFromBytes("<r><a/></r>");
    int changes = 0;
    d.XMLItemChanged = [&](TECXMLParser*, TXMLItem*) { ++changes; };
    // The handler gets allow by reference; setting it to false ends the load before the tree is
    // changed.
    d.BeforeLoad = [](TECXMLParser*, bool& allow) { allow = false; };
    d.LoadFromBytes("<other/>");
    EXPECT_EQ(d.Root()->Name(), "r");  // a refused load leaves the tree
    d.BeforeLoad = nullptr;
    int loaded = 0;
    d.OnLoaded = [&](TECXMLParser*) { ++loaded; };
    d.LoadFromBytes("<s><b/><c/></s>");
    EXPECT_EQ(d.Root()->Name(), "s");
    EXPECT_EQ(changes, 0);  // no notification while loading
    EXPECT_EQ(loaded, 1);
    d.Root()->New();
    d.Root()->SubItem(0)->SetText("x");
    d.Root()->Delete(0);
    // New, SetText and Delete notify once each. The children go from b, c to b, c, new, and after
    // Delete(0) to c, new, so the move below puts the nameless item first.
    EXPECT_EQ(changes, 3);
    d.Root()->Move(d.Root()->SubItem(1), 0);
    EXPECT_EQ(d.Root()->SubItem(0)->Name(), "");
    d.BeforeClear = [](TECXMLParser*, bool& allow) { allow = false; };
    d.Clear();
    EXPECT_EQ(d.Root()->Name(), "s");
    d.BeforeClear = nullptr;
    d.Clear();
    EXPECT_EQ(d.Root()->SubItemCount(), 0);
}

TEST(XmlDocument, FilesStyleSheetsAndLongLines)
{
    TestTempDir dir;
    TECXMLParser d;
    d.Root()->SetName("r");
    d.StyleSheet = "list.xsl";
    // The extension decides: for .XSL the reference to the style sheet is left out, and the upper
    // case does not matter.
    d.SaveToFile(dir.File("out.XSL"));
    d.SaveToFile(dir.File("out.xml"));
    QFile a(dir.File("out.XSL")), b(dir.File("out.xml"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_FALSE(a.readAll().contains("xml-stylesheet"));
    EXPECT_TRUE(b.readAll().contains("<?xml-stylesheet type=\"text/xsl\" href=\"list.xsl\"?>\r\n"));

    // a line longer than the standard buffer is read by the second attempt
    QFile f(dir.File("long.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<r><v a=\"" + QByteArray(70000, 'x') + "\"/></r>\n");
    // Closed first so that the buffered line is in the file before the parser opens it.
    f.close();
    TECXMLParser l;
    l.LoadFromFile(dir.File("long.xml"));
    EXPECT_EQ(Attr(l.Root()->SubItem(0), "a").size(), 70000);
    EXPECT_THROW(l.LoadFromFile(dir.File("missing.xml")), Exception);
}

TEST(XmlTokenizer, TokensAndTheirTexts)
{
    struct Case {
        QByteArray in;
        std::vector<std::pair<TXMLTagItemType, QString>> tokens;
    };
    using K = TXMLTagItemType;
    // CR LF is dropped without a space, so one and two join to onetwo. Runs of spaces shrink to
    // one, even inside attribute values, while a tab and a lone line feed stay inside text.
    // Whitespace between tags gives no token, and DOCTYPE counts as an opening tag.
    const Case cases[] = {
        {"", {}},
        {"<a>text</a>", {{K::xitOpen, "<a>"}, {K::xitText, "text"}, {K::xitClose, "</a>"}}},
        {"<?XML version=\"1.0\"?><!-- x --><br/><!DOCTYPE x>",
         {{K::xitHeader, "<?XML version=\"1.0\"?>"}, {K::xitComment, "<!-- x -->"}, {K::xitStandAlone, "<br/>"},
          {K::xitOpen, "<!DOCTYPE x>"}}},
        {"one\r\ntwo   three \n\r <x/>", {{K::xitText, "onetwo three"}, {K::xitStandAlone, "<x/>"}}},
        {"  \r\n <a>  \n  </a>  ", {{K::xitOpen, "<a>"}, {K::xitClose, "</a>"}}},
        {"<a v=\"x   y\">", {{K::xitOpen, "<a v=\"x y\">"}}},
        {"a\tb\nc", {{K::xitText, "a\tb\nc"}}},
    };
    for (const Case& c : cases) {
        QBuffer b;
        b.setData(c.in);
        b.open(QIODevice::ReadOnly);
        TXMLTokenizer t(b);
        std::vector<std::pair<K, QString>> got;
        // Starts from TokenKind because the constructor has already read the first token; calling
        // NextToken first would lose it. For empty input the kind is xitEnd at once and the list
        // stays empty.
        for (K k = t.TokenKind(); k != K::xitEnd; k = t.NextToken()) got.emplace_back(k, t.TokenText());
        EXPECT_EQ(got, c.tokens) << c.in.toStdString();
    }
}

TEST(XmlTokenizer, StreamIsLeftAfterTheLastToken)
{
    QBuffer b;
    b.setData("<a>x</a>   tail");
    b.open(QIODevice::ReadOnly);
    {
        TXMLTokenizer t(b);
        t.NextToken();
    }
    // The constructor read <a> and NextToken read x, so 3 + 1 = 4 bytes are used. The inner scope
    // has ended by now, so the position is the one left after the tokenizer's destructor.
    EXPECT_EQ(b.pos(), 4);
}

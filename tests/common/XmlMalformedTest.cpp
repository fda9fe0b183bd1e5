// Malformed and hostile XML: orderly errors, never a read past the data.
// Also built with AddressSanitizer as test_common_xml_asan.
#include "QtPrint.h"
#include "common/ECXMLParser.h"
#include "common/ECXMLTokenizer.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
// An empty result means the document loaded. Only EParserError is turned into text; another
// exception leaves the function and fails the test. With maxSize 0 complete documents still load,
// so 0 is not a limit of zero bytes.
QString LoadError(const QByteArray& data, qint64 maxSize = 0)
{
    TECXMLParser doc;
    doc.MaxSize = maxSize;
    try {
        doc.LoadFromBytes(data);
    } catch (const EParserError& e) {
        return e.Message();
    }
    return {};
}
}  // namespace

TEST(XmlMalformed, RejectedWithAClearError)
{
    struct Case {
        QByteArray data;
        QString error;
    };
    const Case cases[] = {
        {"<a", "Unterminated tag on line 1"},
        {"<a>\n<b x=\"1\"", "Unterminated tag on line 2"},
        {"<a></a></a>", "Closing tag without an open element on line 1"},
        {"</a>", "Closing tag without an open element on line 1"},
        {"<a/></x>", "Closing tag without an open element on line 1"},
        {"<a>\n<b>\ntext", "Unexpected end of document on line 3"},
        {"<a><b></b>", "Unexpected end of document on line 1"},
        {"<a></a><b></b>", "Element after the root element on line 1"},
        {"<a></a><c/>", "Element after the root element on line 1"},
        {"<a></a>tail", "Text after the root element on line 1"},
        {"<>", "Tag without a name on line 1"},
        {"< x=\"1\"/>", "Tag without a name on line 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.data), c.error) << c.data.toStdString();
}

TEST(XmlMalformed, TruncatedDocumentsAtEveryLength)
{
    const QByteArray full = "<?xml version=\"1.0\"?>\r\n<Export DateTime=\"x\">\r\n  <Data a=\"1&amp;2\" b=\"q\"/>\r\n"
                            "  <Item>text &lt; more</Item>\r\n</Export>\r\n";
    EXPECT_EQ(LoadError(full), QString());
    int failures = 0;
    // The last cut has size - 3 bytes and lacks the final > of </Export>. One byte more would be a
    // complete document, with just the line break missing.
    for (qsizetype n = 1; n < full.size() - 2; ++n) {
        // a copy of exactly n bytes: the sanitizer sees any read beyond it
        const QByteArray cut(full.constData(), n);
        if (!LoadError(cut).isEmpty()) ++failures;
    }
    EXPECT_GT(failures, full.size() / 2);
}

TEST(XmlMalformed, LimitsForReceivedDocuments)
{
    QByteArray big = "<a>";
    big += QByteArray(5000, 'x');
    big += "</a>";
    EXPECT_EQ(LoadError(big, 1000), "Document too large on line 1");
    EXPECT_EQ(LoadError(big, 100000), QString());
    QBuffer b;
    b.setData(big);
    b.open(QIODevice::ReadOnly);
    TECXMLParser doc;
    doc.MaxSize = 1000;
    EXPECT_THROW(doc.LoadFromStream(b), EParserError);

    QByteArray deep;
    // The <= writes MaxDepth + 1 opening tags, one more than allowed. Comparing 25 characters
    // checks the fixed start of the message and ignores what follows it.
    for (int i = 0; i <= TECXMLParser::MaxDepth; ++i) deep += "<a>";
    EXPECT_EQ(LoadError(deep).left(25), "Elements nested too deep ");
}

TEST(XmlMalformed, DeepTreesAreFreedWithoutRecursion)
{
    QByteArray deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    for (int i = 0; i < 5000; ++i) deep += "</a>";
    TECXMLParser doc;
    doc.LoadFromBytes(deep);
    int depth = 0;
    // The outermost <a> is the root itself, so 5000 nested elements need 4999 steps down. MaxDepth
    // must stay at 5000 or more for this load to succeed.
    for (TXMLItem* it = doc.Root(); it->SubItemCount() > 0; it = it->SubItem(0)) ++depth;
    EXPECT_EQ(depth, 4999);
}

TEST(XmlMalformed, OddBytesEndInOrder)
{
    // The length 10 keeps the zero bytes, at which a plain literal would be cut off. For these
    // inputs either outcome is accepted, a tree or an EParserError.
    const QByteArray cases[] = {
        QByteArray("\0\0<a>\0</a>", 10), "<<<<>", "<!-- never closed", "<?xml", "&&&;;<a>&;</a>", "\xFF\xFE<\x00a>",
        "<a b=\"unclosed>x</a>", "<a>" + QByteArray(70000, 'y') + "</a>",
    };
    for (const QByteArray& data : cases) {
        TECXMLParser doc;
        try {
            doc.LoadFromBytes(data);
        } catch (const EParserError&) {
        }
    }
    SUCCEED();
}

TEST(XmlTokenizer, LineTooLongOnlyForTheStandardBuffer)
{
    QByteArray line = "<a>" + QByteArray(70000, 'z') + "</a>\n";
    {
        QBuffer b;
        b.setData(line);
        b.open(QIODevice::ReadOnly);
        try {
            TXMLTokenizer t(b);
            while (t.NextToken() != TXMLTagItemType::xitEnd) {
            }
            FAIL() << "no error";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), "Line too long on line 1");
            EXPECT_TRUE(e.LineTooLong());
        }
    }
    QBuffer b;
    b.setData(line);
    b.open(QIODevice::ReadOnly);
    TXMLLargeTokenizer t(b);
    // The constructor has already read the first token, so TokenKind is valid before the first
    // NextToken. The same holds for TXMLTokenizer, so its constructor has to stand inside the try
    // block above.
    EXPECT_EQ(t.TokenKind(), TXMLTagItemType::xitOpen);
    EXPECT_EQ(t.NextToken(), TXMLTagItemType::xitText);
    EXPECT_EQ(t.TokenText().size(), 70000);
    EXPECT_EQ(t.NextToken(), TXMLTagItemType::xitClose);
    EXPECT_EQ(t.NextToken(), TXMLTagItemType::xitEnd);
}

TEST(XmlTokenizer, TagsAreReadWholeAcrossFills)
{
    // Lines of 1000 bytes; tags that span line breaks land on buffer borders.
    QByteArray data = "<root>\n";
    int expected = 0;
    while (data.size() < 3 * TXMLTokenizer::StandardBufferSize) {
        data += "<item name=\"" + QByteArray(400, 'n') + "\"\n value=\"" + QByteArray(500, 'v') + "\"/>\n";
        ++expected;
    }
    data += "</root>\n";
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    TXMLTokenizer t(b);
    int items = 0;
    for (TXMLTagItemType k = t.TokenKind(); k != TXMLTagItemType::xitEnd; k = t.NextToken()) {
        if (k == TXMLTagItemType::xitStandAlone) {
            ++items;
            const QString text = t.TokenText();
            EXPECT_TRUE(text.startsWith("<item name=\"") && text.endsWith("\"/>")) << items;
            // 925 characters, as many as in the data: 12 for <item name=", 400, the closing quote,
            // the line feed, 8 for the space and value=", 500, and 3 for the end. A tag cut at a
            // buffer border would be shorter.
            EXPECT_EQ(text.size(), 12 + 400 + 1 + 1 + 8 + 500 + 3);
        }
    }
    EXPECT_EQ(items, expected);
}

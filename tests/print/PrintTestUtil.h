#pragma once
// A workshop database with a template folder and an output folder for the
// print tests; outputs are recorded instead of opened, and read back through
// an independent HTML parser (xmllint).
#include "db/DbTestUtil.h"
#include "db/test_events_fixture.h"

#include "print/templates/PrintTemplate.h"
#include "support/Files.h"
#include "support/WorkshopPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

class TPrintWorkshop {
public:
    explicit TPrintWorkshop(int kind = 0) : db(kind)
    {
        AddPrintWorkshopRows(db.c);
        QDir().mkpath(Templates());
        QDir().mkpath(Out());
        TPrintContext& p = PrintContext();
        p = TPrintContext();
        p.VorlageDir = Templates() + QLatin1Char('/');
        p.TempDir = Out() + QLatin1Char('/');
        p.DB = &db.c;
        p.ReadOnlyMode = [this] { return readOnly; };
        p.OpenOutput = [this](const QString& path, bool html) { opened << path + (html ? QStringLiteral(" html") : QStringLiteral(" text")); };
    }
    ~TPrintWorkshop() { PrintContext() = TPrintContext(); }

    QString Templates() const { return db.dir.File(QStringLiteral("Vorlage")); }
    QString Out() const { return db.dir.File(QStringLiteral("temp")); }
    void Template(const QString& name, const QString& text) { WriteTestFile(Templates() + QLatin1Char('/') + name, text.toUtf8()); }
    // Copies a shipped template from the repository.
    void Shipped(const QString& name)
    {
        QFile::copy(QStringLiteral(VANTO_SOURCE_DIR "/resources/Vorlage/") + name, Templates() + QLatin1Char('/') + name);
    }
    // The text of an output without its byte-order mark.
    QString Output(const QString& path) const
    {
        QByteArray b = ReadTestFile(path);
        EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF")) << path.toStdString();
        return QString::fromUtf8(b.mid(3));
    }

    TSchemaDb db;
    bool readOnly = false;
    QStringList opened;
};

// Evaluates an XPath expression on an HTML file with libxml2's HTML parser.
inline QString HtmlXPath(const QString& path, const QString& expr)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), expr, path});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Placeholders left in a filled text ($NAME$, $MAIN.NAME$, $LIEF?_X$ ...).
inline QStringList LeftPlaceholders(const QString& text)
{
    static const QRegularExpression ph(QStringLiteral("\\$[A-Z][A-Za-z0-9_]*(\\.[A-Z][A-Za-z0-9_]*)?\\??_?[A-Za-z0-9_]*\\$"));
    QString t = text;
    // The block markers stay in HTML outputs as comments.
    for (const char* m : {"START", "END", "STARTDETMAIN", "ENDDETMAIN", "STARTDET", "ENDDET"})
        t.replace(QStringLiteral("<!-- $%1$ -->").arg(QLatin1String(m)), QString());
    QStringList out;
    for (auto it = ph.globalMatch(t); it.hasNext();) out << it.next().captured();
    return out;
}

// The texts of the heading and data cells of a table page's list (its second
// table), each as the reader sees it: entities decoded, line breaks as blanks.
inline QStringList HtmlListCells(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                        QStringLiteral("//table[2]//*[self::th or self::td]"), path});
    EXPECT_TRUE(p.waitForFinished(20000));
    const QString nodes = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression cell(QStringLiteral("<(td|th)\\b[^>]*>(.*?)</\\1>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = cell.globalMatch(nodes); it.hasNext();) {
        QString inner = it.next().captured(2);
        inner.replace(br, QStringLiteral(" "));
        out << QTextDocumentFragment::fromHtml(inner).toPlainText().simplified();
    }
    return out;
}

// A page as paper: Debian's chromium prints it headless to PDF, as a user's
// browser prints it; poppler's pdftotext reads the text back. `pageSize`
// gets pdfinfo's "Page size" line.
inline QString ChromiumPaperText(const QString& html, QString* pageSize = nullptr)
{
    QTemporaryDir profile;
    const QString pdf = html + QStringLiteral(".pdf");
    QFile::remove(pdf);
    QStringList args;
    if (geteuid() == 0) args << QStringLiteral("--no-sandbox");  // chromium's sandbox refuses root
    args << QStringLiteral("--headless") << QStringLiteral("--disable-gpu") << QStringLiteral("--no-first-run")
         << QStringLiteral("--disable-background-networking") << QStringLiteral("--disable-component-update")
         << QStringLiteral("--disable-sync") << QStringLiteral("--user-data-dir=") + profile.path()
         << QStringLiteral("--no-pdf-header-footer") << QStringLiteral("--print-to-pdf=") + pdf << QUrl::fromLocalFile(html).toString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("chromium"), args);
    EXPECT_TRUE(p.waitForStarted(20000)) << "chromium is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(p.waitForFinished(180000));
    const QByteArray log = p.readAll();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << log.toStdString();
    if (pageSize) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.waitForFinished(30000));
        for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Page size:"))) *pageSize = line.mid(10).trimmed();
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(30000));
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The words of the texts that paper lacks: each word as often as the texts have it.
inline QStringList WordsMissingOnPaper(const QStringList& texts, const QString& paper)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    // A text cell may wrap after a hyphen ("1N4148-" over "GS08"); pdftotext
    // then joins the two halves without it ("1N4148GS08").
    static const QRegularExpression hyphenBreak(QStringLiteral("(?<=\\w)-\\s*\\n\\s*(?=\\w)"));
    QString joined = paper;
    joined.replace(hyphenBreak, QStringLiteral("-"));
    QHash<QString, int> have;
    for (const QString& w : joined.split(blank, Qt::SkipEmptyParts)) ++have[w];
    QStringList missing;
    for (const QString& t : texts)
        for (const QString& w : t.split(blank, Qt::SkipEmptyParts)) {
            if (have.value(w) > 0) {
                --have[w];
                continue;
            }
            QString wrapped = w;
            wrapped.remove(QLatin1Char('-'));
            if (wrapped != w && !w.startsWith(QLatin1Char('-')) && have.value(wrapped) > 0) --have[wrapped];
            else missing << w;
        }
    return missing;
}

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
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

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

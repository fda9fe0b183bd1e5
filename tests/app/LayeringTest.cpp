// The folders depend one way: platform <- common <- db <- features <- app.
// A feature that reaches into the shell (or common/ into the database layer)
// ties the house into one include circle again; this reads the sources and
// names every arrow that points the wrong way.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList kFeatures = {"parts", "stock", "orders", "projects", "devices", "print", "documents",
                               "contacts", "settings", "online", "extras"};

// The folders a source of `layer` may include from.
QStringList AllowedFor(const QString& layer)
{
    if (layer == QLatin1String("platform")) return {"platform"};
    if (layer == QLatin1String("common")) return {"platform", "common"};
    if (layer == QLatin1String("db")) return {"platform", "common", "db"};
    return QStringList{"platform", "common", "db"} + kFeatures;
}

struct TWrongArrow {
    QString file, what;
};

QList<TWrongArrow> WrongArrows()
{
    const QDir root(QStringLiteral(VANTO_SOURCE_DIR));
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([a-z]+)/)"),
                                            QRegularExpression::MultilineOption);
    // The shell's window by name in code; texts ("TfrmMain.xxxClick" traces, the language
    // files' section "frmMain") and comments may name it.
    static const QRegularExpression shell(QStringLiteral(R"(\bT?frmMain\b)"));
    static const QRegularExpression textsAndComments(
        QStringLiteral(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)+'|//[^\n]*|/\*.*?\*/)re"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<TWrongArrow> wrong;
    for (const QString& layer : QStringList{"platform", "common", "db"} + kFeatures) {
        const QStringList allowed = AllowedFor(layer);
        QDirIterator it(root.filePath(layer), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            const QString rel = root.relativeFilePath(path);
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const QString folder = m.next().captured(1);
                if (!allowed.contains(folder) && QDir(root.filePath(folder)).exists())
                    wrong.append({rel, QStringLiteral("includes %1/").arg(folder)});
            }
            if (layer != QLatin1String("platform") && shell.match(QString(text).remove(textsAndComments)).hasMatch())
                wrong.append({rel, QStringLiteral("names the main window")});
        }
    }
    return wrong;
}

}  // namespace

TEST(Layering, NoFolderReachesAboveItsLayer)
{
    const QList<TWrongArrow> wrong = WrongArrows();
    QStringList lines;
    for (const TWrongArrow& w : wrong) lines << w.file + QStringLiteral(": ") + w.what;
    EXPECT_TRUE(wrong.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// A feature reaches another through the navigation service, the program events,
// the page services and the other's engine units (u... files), never through its
// pages: a page header of another feature (or the main window's) ties the pages
// into one web again. Names every such include.
TEST(Layering, NoFeatureIncludesAnotherFeaturesPageHeader)
{
    const QDir root(QStringLiteral(VANTO_SOURCE_DIR));
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([a-z]+)/([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression pageHeader(QStringLiteral(R"(^(?:[^/]*Page[^/]*\.h|fMain[^/]*)$)"));
    QStringList wrong;
    for (const QString& feature : kFeatures) {
        QDirIterator it(root.filePath(feature), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString folder = match.captured(1), header = match.captured(2);
                if (folder == feature || !(kFeatures.contains(folder) || folder == QLatin1String("app"))) continue;
                if (pageHeader.match(header.section(QLatin1Char('/'), -1)).hasMatch())
                    wrong << root.relativeFilePath(path) + QStringLiteral(": includes ") + folder + QLatin1Char('/') + header;
            }
        }
    }
    wrong.sort();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " includes of another feature's page header:\n"
                                 << wrong.join(QLatin1Char('\n')).toStdString();
}

// The language-file writer walks the forms the features register; it names
// none of their dialogs, so a new dialog needs no line in settings/.
TEST(Layering, TheLanguageFileWriterIncludesNoOtherFeature)
{
    const QDir root(QStringLiteral(VANTO_SOURCE_DIR));
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([a-z]+)/([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList wrong;
    for (const char* name : {"settings/uLangSaveForms.cpp", "settings/uLangSaveForms.h"}) {
        QFile f(root.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (kFeatures.contains(match.captured(1)) && match.captured(1) != QLatin1String("settings"))
                wrong << QLatin1String(name) + QStringLiteral(": ") + match.captured(1) + QLatin1Char('/') + match.captured(2);
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

/*
 * Creates a small media collection on disk and has the program's own folder reading bring it into
 * the database. The order matters: files are written, then tagged, then the ini is changed and the
 * table made if missing, and only then is the folder read and the new IDs looked up by path. Tags
 * written after the reading would not be in the rows.
 */
#include "support/WorkshopMP3.h"

#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "extras/uMP3Import.h"
#include "platform/db/Connection.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// A frame is 4 header bytes and 413 zeros, 417 in all: 144 x 128000 / 44100, rounded down. The
// explicit length keeps the zero byte that ends the header.
void WriteMP3Frames(const QString& path, int frames)
{
    QByteArray data;
    for (int i = 0; i < frames; ++i) data += QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(413, '\0');
    WriteTestFile(path, data);
}

// A tool that is missing or runs longer than 10 seconds fails the test but does not stop it; the
// exit code is not looked at.
QString RunId3v2(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("id3v2"), args);
    EXPECT_TRUE(p.waitForFinished(10000)) << "id3v2 did not finish";
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

TWorkshopMP3 AddWorkshopMP3(TWorkshop& w)
{
    TWorkshopMP3 m;
    m.Folder = w.Dir() + QStringLiteral("/mp3");
    m.Dawn = m.Folder + QStringLiteral("/Alpha/First Light/01 Dawn.mp3");
    m.Noon = m.Folder + QStringLiteral("/Alpha/First Light/02 Noon.mp3");
    m.X = m.Folder + QStringLiteral("/Beta/Best.Of.1999/x.mp3");
    m.Demo = m.Folder + QStringLiteral("/Clips/demo.mpg");
    m.Hidden = m.Folder + QStringLiteral("/_skip/hidden.mp3");
    for (const QString& f : {m.Dawn, m.Noon, m.X, m.Hidden}) WriteMP3Frames(f);
    WriteTestFile(m.Demo, QByteArray(4096, '\0'));
    RunId3v2({"-a", "Alpha", "-A", "First Light", "-t", "Dawn", "-T", "1", "-g", "17", "-y", "2001", m.Dawn});
    RunId3v2({"-a", "Alpha", "-A", "First Light", "-t", "Noon", "-T", "2/12", m.Noon});
    // Tagged on purpose with its own name, so it would show up in the table if the folder were
    // read.
    RunId3v2({"-a", "Hidden", "-t", "Hidden", m.Hidden});

    QByteArray ini = ReadTestFile(w.IniFile());
    // Works only if the section line stands in the ini exactly like this; otherwise the text stays
    // unchanged and the collection is not switched on.
    ini.replace("[Programm]\n", "[Programm]\nMP3=1\nMP3Dir=" + m.Folder.toUtf8() + "\n");
    WriteTestFile(w.IniFile(), ini);

    TZConnection& db = w.DB();
    {
        auto q = CreateQuery(&db);
        if (!TableExists(*q, QStringLiteral("mp3"), db.Kind())) CreateTableMp3(&db, db.Kind());
    }
    MP3ReadVerz(&db, m.Folder, {QStringLiteral(".mp3.wmv.m4a"), QStringLiteral(".avi.mpg")});
    // Compares the full path with Handbuch, so the paths above must be spelled as the folder
    // reading stores them.
    auto id = [&w](const QString& path) { return w.Value("SELECT ID FROM mp3 WHERE Handbuch=?", {path}).toLongLong(); };
    m.idDawn = id(m.Dawn);
    m.idNoon = id(m.Noon);
    m.idX = id(m.X);
    m.idDemo = id(m.Demo);
    return m;
}

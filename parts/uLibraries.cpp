/*
 * Finds KiCad symbol libraries in a list of folders and lists their symbols on demand. The TLibs
 * constructor records names and file times without opening the libraries; GetSymbols later picks
 * an entry and lets TLibsDet::ReadSymbols parse the file through KiCadSymbolNames. Libs carries
 * raw pointers to entries that owned_ holds, so they end with the TLibs object.
 */
#include "parts/uLibraries.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TLibsDet::TLibsDet(const QString& folder, const QString& name, const QDateTime& fileDate)
    : LibFolder(folder), LibName(name), FileDate(fileDate)
{
}

// Works in one pass that tracks the depth: in (kicad_symbol_lib (symbol "R" (symbol "R_0_1"))) the
// head at depth 2 yields R, while R_0_1 sits at depth 3 and is passed over.
QStringList KiCadSymbolNames(const QString& text)
{
    QStringList names;
    int depth = 0;
    bool headOpen = false;    // "(" just read: the next atom is the list's head
    bool wantName = false;    // "(symbol" at depth 2 read: the next string is the name
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
            headOpen = true;
            wantName = false;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            headOpen = wantName = false;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else {
            QString atom;
            bool quoted = false;
            if (c == QLatin1Char('"')) {
                quoted = true;
                ++i;
                while (i < n && text.at(i) != QLatin1Char('"')) {
                    // A backslash makes the next character plain text, so an escaped quote does
                    // not end the string.
                    if (text.at(i) == QLatin1Char('\\') && i + 1 < n) ++i;
                    atom += text.at(i++);
                }
                // In an unterminated string this steps past n, which the condition i < n still
                // takes as the end.
                ++i;  // the closing quote
            } else {
                while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('(') && text.at(i) != QLatin1Char(')'))
                    atom += text.at(i++);
            }
            if (wantName) {
                names << atom;
                wantName = false;
            } else if (headOpen && !quoted && depth == 2 && atom == QLatin1String("symbol")) {
                wantName = true;
            }
            headOpen = false;
        }
    }
    return names;
}

void TLibsDet::ReadSymbols()
{
    const QString file = FileName();
    const QFileInfo info(file);
    if (info.exists()) {
        // A changed time forces a new read. A file that has vanished keeps names already loaded,
        // and raises EFOpenError below if none were.
        if (info.lastModified() != FileDate) Loaded = false;
        FileDate = info.lastModified();
    }
    if (Loaded) return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw EFOpenError(QStringLiteral("Unable to open file \"%1\"").arg(file));
    QByteArray bytes = f.readAll();
    while (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    ++ReadCount;
    // Reached only after a successful open, so a failure leaves the old names; Loaded is still
    // false then and the next call tries again.
    SymbolNames.Clear();
    SymbolNames.AddStrings(KiCadSymbolNames(QString::fromUtf8(bytes)));
    Loaded = true;
}

TLibs::TLibs(const QString& folderList)
{
    Libs.SetCaseSensitive(false);
    for (const QString& part : folderList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) Folders.Add(KorrectPath(part));
    for (int i = 0; i < Folders.Count(); ++i) {
        QString folder = Folders[i];
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        const QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.kicad_sym")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& fi : files) {
            const QString name = fi.completeBaseName();
            // Find walks the list linearly and so works before the Sort below; the folder named
            // first wins a name.
            if (Find(name)) {
                ErrMsgLog(QStringLiteral("W: KiCAD Library file ignored: ") + folder + QLatin1Char('/') + fi.fileName(), 0,
                          0xA0FFFF);
                continue;
            }
            // Each entry is a heap object of its own, so growth of the vector does not move what
            // Libs points at.
            owned_.push_back(std::make_unique<TLibsDet>(folder, name, fi.lastModified()));
            Libs.AddObject(name, reinterpret_cast<TStringList::TObject>(owned_.back().get()));
        }
    }
    Libs.Sort();
    QStringList texts;
    for (int i = 0; i < Folders.Count(); ++i) texts << Folders[i];
    FolderText = texts.join(QLatin1Char(';'));
}

TLibsDet* TLibs::Find(const QString& name) const
{
    for (int i = 0; i < Libs.Count(); ++i)
        if (Libs[i].compare(name, Qt::CaseInsensitive) == 0) return reinterpret_cast<TLibsDet*>(Libs.Objects(i));
    return nullptr;
}

void TLibs::GetLibNames(TStringList& list) const
{
    for (int i = 0; i < Libs.Count(); ++i) list.AddObject(Libs[i], Libs.Objects(i));
}

void TLibs::GetSymbols(const QString& name, TLibsDet* entry, TStringList& list)
{
    TLibsDet* lib = nullptr;
    // The entry is only compared until it is found among the owned ones; a null or outdated
    // pointer falls back to the name.
    for (const auto& d : owned_)
        if (d.get() == entry) lib = entry;
    if (!lib) lib = Find(name);
    if (!lib) return;
    lib->ReadSymbols();
    list.AddStrings(lib->SymbolNames);
}

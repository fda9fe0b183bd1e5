#pragma once
// The KiCad symbol libraries ("*.kicad_sym") found in the folders of [KiCAD]
// Symbols, and the names of the top-level symbols of one library, read on
// demand and again only when the file changed.
#include "platform/core/StringList.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class TLibsDet {
public:
    TLibsDet(const QString& folder, const QString& name, const QDateTime& fileDate);
    QString LibFolder, LibName;
    QDateTime FileDate;
    TStringList SymbolNames;
    bool Loaded = false;
    int ReadCount = 0;  // how often the file was read
    QString FileName() const { return LibFolder + QLatin1Char('/') + LibName + QStringLiteral(".kicad_sym"); }
    // Brings SymbolNames up to date with the file.
    void ReadSymbols();
};

// The names of the top-level symbols of a library text, in order. The text is
// read as S-expressions: parentheses inside quoted values change no depth,
// attributes may follow a name, nested unit symbols are not listed.
QStringList KiCadSymbolNames(const QString& text);

class TLibs {
public:
    // Folders split at ";" (blanks belong to the names), each normalised.
    explicit TLibs(const QString& folderList);
    TStringList Folders;
    TStringList Libs;  // name, object: its TLibsDet
    QString FolderText;
    // Appends every library name with its entry as object.
    void GetLibNames(TStringList& list) const;
    // Appends the symbols of the library given by entry, else by name.
    void GetSymbols(const QString& name, TLibsDet* entry, TStringList& list);
    TLibsDet* Find(const QString& name) const;

private:
    std::vector<std::unique_ptr<TLibsDet>> owned_;
};

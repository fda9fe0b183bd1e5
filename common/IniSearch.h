#pragma once
// The search for the ini file that the start-up and the settings dialog share:
// command-line file arguments, the executable's ".ini", "%HOME%/Vanto/Vanto.ini",
// "%HOME%/.vanto", "/etc/<exe>.ini", then the [Programm] IniLocation
// redirection. Reads and decodes, never writes.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Bytes of an ini file as text: "utf8bom" (mark dropped), "utf8", or
// "cp1252" for anything that is not valid UTF-8.
QString DecodeIniBytes(const QByteArray& bytes, QString& encoding);

// The decoded text of a file; empty text and encoding when it is no readable file.
QString ReadIniText(const QString& fileName, QString& encoding);

// A file that exists and is not a folder.
bool IsIniFile(const QString& path);
// The file may be rewritten: a missing file when its folder is writable, an
// existing one when it has a write bit (so a read-only file counts as such
// also for root).
bool IniFileWritable(const QString& path);

enum class TIniRedirect {
    None,         // no IniLocation
    Followed,     // IniLocation names a file: it is used
    MissingOnly,  // IniLocation missing and IniLocationOnly set: an empty text at IniLocation
    Missing,      // IniLocation missing: the found file stays in use
};

struct TIniSearch {
    // Arguments that began with "-" or "/" (an existing absolute path is a
    // path), without that character.
    QStringList Switches;
    // Every switch and every argument naming a file, in command-line order.
    QStringList Params;

    // The file the candidates gave (the executable's ".ini" when none exists).
    QString FoundFileName, FoundText, FoundEncoding;
    // [Programm] IniLocation of that file, expanded; empty when not set.
    QString Location;
    TIniRedirect Redirect = TIniRedirect::None;

    // The file in use after the redirection and its text.
    QString FileName, Text, Encoding;

    // Why the start must not go on: a named or found ini file that cannot be
    // read (no permission, a folder, a path given on the command line that
    // does not exist). Empty when all is well. Such a file is never replaced
    // by defaults.
    QString Error;
};

// Control characters (C0 but tab, DEL, C1) removed, so that they never reach
// a path, a caption or the log.
QString WithoutControlChars(QString text);

// exeFileName: full path of the executable; args: the command line without
// the program name. firstArgOnly: only the first argument may name the file
// (the unattended backup, whose later argument is its target).
TIniSearch FindIniFile(const QString& exeFileName, const QStringList& args, bool firstArgOnly = false);

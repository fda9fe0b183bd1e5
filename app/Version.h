#pragma once
// Which build runs: the program and schema versions, the build information
// generated from the source repository, and the build texts of the start log.
#include <QDate>
#include <QLocale>
#include <QString>

#include "common/QxUtilK.h"
#include <QStringList>

// ---- Program version ------------------------------------------------------------

// "4.2.24827" (major.minor.build, the build a date code).
QString ProgramVersion();
// "V4.2.23A04", the schema the program creates and updates to.
QString SchemaVersion();
// "4.2.24827-64": the version with the word size, as the banner, the start log
// and the window caption show it.
QString ProgramVersionText();
// Compares two version texts ("V4.2.23A04", "4.2.24827"; any case, "V"
// optional): major, then minor, then the build read as a hexadecimal number.
// Returns <0, 0 or >0; false in ok when either text is unreadable.
int CompareVersions(const QString& a, const QString& b, bool* ok = nullptr);

// ---- Build information (written by the build) ----------------------------------

extern const char* const BuildRevision;  // revision number of the sources, empty when unknown
extern const bool BuildModified;         // the working copy had local changes
extern const char* const BuildTime;      // "yyyy/mm/dd hh:nn:ss"

// The revision as the start log writes it: with "M" when modified.
QString BuildRevisionText();

// ---- Version information object ------------------------------------------------

class TVersionInfo {
public:
    TVersionInfo();
    virtual ~TVersionInfo();

    // The widget set by the toolkit's platform number (6: "QT widget set").
    static QString WidgetSetText(int platform);
    QString WidgetSetText() const;
    QString CompilerText() const;
    QString TargetText() const;    // "x86_64 - Linux"
    QString TargetOSText() const;  // "Linux"
    QString TargetCPUText() const; // "x86_64"
    QString ToolkitVersionFixedText() const;  // the Qt the program was built with
    QString ToolkitVersionText() const;       // the Qt it runs with
    // BuildTime as "dd.mmm.yyyy hh:nn:ss", mmm the short month name of locale;
    // empty when the time is unreadable.
    QString CompileDateText(const QLocale& locale = QLocale()) const;
    static QString CompileDateText(const QString& buildTime, const QLocale& locale);
    QString FileVersionText() const;
    QString ProductVersionText() const;

    bool Found() const { return found_; }
    const QStringList& VersionStrings() const { return strings_; }

private:
    // A linked ELF program carries no version resource, so nothing is found.
    QStringList strings_;
    bool found_ = false;
};

// Widget-set number of this build's toolkit.
constexpr int WidgetSetQt = 6;

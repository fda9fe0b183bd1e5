/*
 * Turns the build's version constants, compiler macros and Qt's own queries into the texts that
 * tell which build is running, and ranks two version texts. The free functions wrap constants, and
 * CompareVersions relies on ParseDBVersion to split its inputs. The TVersionInfo methods compose
 * their texts on each call and keep no state between calls, so they can be called in any order.
 */
#include "app/Version.h"

#include "db/uDatenbank.h"

#include <QDateTime>

QString ProgramVersion() { return QString::fromLatin1(kProgramVersion); }

QString SchemaVersion() { return QString::fromLatin1(kSchemaVersion); }

QString ProgramVersionText()
{
    // Pointer size in bits: 8 bytes give "-64", 4 bytes give "-32".
    return ProgramVersion() + QLatin1Char('-') + QString::number(int(sizeof(void*) * 8));
}


int CompareVersions(const QString& a, const QString& b, bool* ok)
{
    TDBVersion va, vb;
    // The second text is not parsed when the first one fails.
    const bool good = ParseDBVersion(a, va) && ParseDBVersion(b, vb);
    if (ok) *ok = good;
    // 0 also means equal, so a caller that must tell the two apart has to pass ok.
    if (!good) return 0;
    if (va.major != vb.major) return va.major < vb.major ? -1 : 1;
    if (va.minor != vb.minor) return va.minor < vb.minor ? -1 : 1;
    if (va.build != vb.build) return va.build < vb.build ? -1 : 1;
    return 0;
}

QString BuildRevisionText()
{
    // An empty revision in a modified working copy yields just "M".
    return QString::fromLatin1(BuildRevision) + (BuildModified ? QStringLiteral("M") : QString());
}

TVersionInfo::TVersionInfo() = default;
TVersionInfo::~TVersionInfo() = default;

QString TVersionInfo::WidgetSetText(int platform)
{
    switch (platform) {
    case 0: return QStringLiteral("GTK widget set");
    case 1: return QStringLiteral("GTK 2 widget set");
    case 3: return QStringLiteral("Win32/Win64 widget set");
    case 4: return QStringLiteral("WinCE widget set");
    case 5: return QStringLiteral("Carbon widget set");
    case 6: return QStringLiteral("QT widget set");
    case 9: return QStringLiteral("fpGUI widget set");
    // Numbers without a case, such as 2, 7 or 8, end here too.
    default: return QStringLiteral("Other gui");
    }
}

QString TVersionInfo::WidgetSetText() const { return WidgetSetText(WidgetSetQt); }

QString TVersionInfo::CompilerText() const
{
#if defined(__clang__)
    // Clang also defines __GNUC__, so it has to be tested before GCC.
    return QStringLiteral("Clang " __clang_version__);
#elif defined(__GNUC__)
    return QStringLiteral("GNU C++ %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("C++");
#endif
}

QString TVersionInfo::TargetText() const { return TargetCPUText() + QStringLiteral(" - ") + TargetOSText(); }

QString TVersionInfo::TargetOSText() const
{
#if defined(__linux__)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

QString TVersionInfo::TargetCPUText() const
{
#if defined(__x86_64__)
    return QStringLiteral("x86_64");
#else
    return QSysInfo::buildCpuArchitecture();
#endif
}

QString TVersionInfo::ToolkitVersionFixedText() const { return QStringLiteral("Qt " QT_VERSION_STR); }

QString TVersionInfo::ToolkitVersionText() const
{
    // Qt numbers its versions major.minor.patch.
    return QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
}

QString TVersionInfo::CompileDateText(const QLocale& locale) const
{
    return CompileDateText(QString::fromLatin1(BuildTime), locale);
}

QString TVersionInfo::CompileDateText(const QString& buildTime, const QLocale& locale)
{
    // Case matters in the pattern: MM is the month, mm the minutes.
    const QDateTime t = QDateTime::fromString(buildTime, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (!t.isValid()) return {};
    const QDate d = t.date();
    // "2024/03/07 09:05:02" becomes "07.Mar.2024 09:05:02" with an English locale; day and year
    // are zero-padded to 2 and 4 digits.
    return QStringLiteral("%1.%2.%3 %4")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(locale.monthName(d.month(), QLocale::ShortFormat))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.time().toString(QStringLiteral("HH:mm:ss")));
}

// A constant answer, as in ProductVersionText; neither looks at strings_ or found_.
QString TVersionInfo::FileVersionText() const { return QStringLiteral("No build information available"); }

QString TVersionInfo::ProductVersionText() const { return QStringLiteral("No build information available"); }

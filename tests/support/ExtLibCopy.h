#pragma once
// The test extension library, copied into a test's folder under the name the
// program loads and made executable, then taken as the program's extension.
#include "support/TempDir.h"

#include "common/ExtLib.h"

#include <QFile>
#include <QString>

// False when the copy failed.
inline bool UseTestExtLib(const TestTempDir& dir, const char* built)
{
    const QString lib = dir.File(QStringLiteral("LibVantoExt.so"));
    if (!QFile::copy(QString::fromUtf8(built), lib)) return false;
    QFile::setPermissions(lib, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::ExeOther);
    ExtDllFileName = lib;
    QString fct;
    ExtDllGetFct(fct);
    return true;
}

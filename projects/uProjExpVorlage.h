#pragma once
// The export of positions through the user's templates ("ProjektExp_<name>.ini"
// in the template folder): columns, separators, replacements, placement
// mirror and rotation, encodings, and the files written. No widgets; the
// page hands in its datasets and answers through the dialog service.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TField;
class TZConnection;

// Template names (the text after "ProjektExp_") of the folder, in listing order.
QStringList ExportTemplateNames(const QString& vorlageDir);

// Rotation of [Calculator] Rotate: "CCW" counts positive, "CW" negative; the
// result is one of 0, ±90, ±180, ±270. False when not a multiple of 90
// (value then holds the number read).
bool ParseExportRotation(const QString& text, int& value);

// Placement of one position after mirroring (x := -x) and rotation by r.
struct TPlacement {
    double x = 0, y = 0, r = 0;
};
TPlacement TransformPlacement(double x, double y, double a, int rotation, bool flip, bool flipBottom);

// Encodings a template may name (UTF-8 first).
QStringList ExportEncodingNames();
// The bytes of text in the encoding (byte-order mark included); false for an unknown name.
bool EncodeExportText(const QString& text, const QString& encoding, QByteArray& bytes);

// One text of a line: quoted when it holds the separator or a double quote.
QString ExportCsvText(const QString& text, QChar separator);

// Where a target of the template goes: inside exportDir, never through an
// absolute path, "..", "~" or a variable of the template. Empty when the
// template's value does not stay inside (reason says why).
QString ExportTargetPath(const QString& value, const QString& key, const QString& projectName, const QString& exportDir,
                         const QString& extension, QString* reason = nullptr);

struct TExportVorlageArgs {
    TZConnection* DB = nullptr;
    QString TemplatePath;    // VorlageDir + "ProjektExp_" + name + ".ini"
    QString ExportDir;       // where the files go (the temp folder)
    qint64 OwnerID = 0;      // GetProjektID: the positions' Projekt_ID
    qint64 ProjectRowID = 0; // the ID of the current row of qProjekt
    QString ProjectName;
    QList<qint64> PosIDs;    // the rows of the position list
    // The namesake of an export field whose display format and text handler it takes
    // (prefix "" for position columns, "BV_", "GH_", "PR_"); nullptr: defaults.
    std::function<TField*(const QString& prefix, const QString& name)> Namesake;
};
// mnExpVorlage1Click without the menu: writes the files, reports through the log.
// Returns the files written.
QStringList RunExportVorlage(const TExportVorlageArgs& args);

#pragma once
// Exports of one project or device, without widgets: the copy into an SQLite
// file of the program's schema (with every record the rows refer to), the
// grouped lists behind the bill of materials and the material list, and the
// working folders made from the folder template.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TDataSet;
class TMemDataset;
class TZConnection;
class TZAbstractQuery;

// ---- one project into an SQLite file ---------------------------------------

// Copies the project (root of its version chain) into fileName. A new file
// gets the program's schema; an existing file of the program is added to,
// keeping every row it already holds. The work is done on a temporary copy
// beside the target that must pass an integrity check before it replaces the
// target by rename, so a failure leaves the old file as it was. Address
// secrets (login, passwords) are not carried over. Raises on any failure.
void ExportProjectToFile(TZConnection* main, qint64 projectId, const QString& fileName);

// ExportCopyRecord: appends the current row of source to target (columns the
// target has, values that are not NULL; IDGUID and IDGUIDT left empty) and
// posts it when save is set. Nothing when the target already stands on that ID.
void ExportCopyRecord(TDataSet* source, TDataSet* target, bool save);

// ---- bill of materials and material list ----------------------------------

// The positions of the list as shown (from its first row, status 5 left out)
// grouped by variant, or by value and package for positions without one. The
// list returns to its row afterwards. Part and variant names come from the
// list's Bauteil and BauteilVariante columns, else from the database.
void BuildBOMList(TDataSet* positions, TMemDataset& bom, TZConnection* db);
// One row per group with every column of the positions list.
void BuildMaterialList(TDataSet* positions, TMemDataset& material);
// The detail statements (parameter :VID) of both lists.
QString BOMDetailSQL();
QString MaterialDetailSQL();

// ---- folders from the folder template ----------------------------------------

struct TProjFolderResult {
    QStringList created;
    QString first;    // the first folder made, for the manual field
    QString refused;  // a line whose folder would leave its base: nothing was made
};
// Makes the folders of the template lines for the record (project or device).
TProjFolderResult MakeProjFolders(const QStringList& templateLines, TDataSet* record);

#pragma once
// Copies whole tables between the main database (any kind) and an SQLite
// file with the program's schema, keeping IDs: the export/import dialog, the
// copy engine behind it, and the unattended backup.
#include "platform/forms/Form.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QDate;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TZConnection;

// The engine. Every failure raises; nothing is half written: an export builds
// a temporary file beside the target and renames it over the target only
// when complete; an import runs in one transaction on the main database.
class TDatabaseCopy {
public:
    explicit TDatabaseCopy(TZConnection* main);

    // Tables to copy, names of DBTableList; empty: every table.
    QStringList Tables;
    std::function<void(const QString& table, int position, int maximum)> Progress;

    // Writes the file (".sq3" appended when missing); returns its name.
    QString Export(const QString& fileName);
    // Empties the chosen tables that the file has and fills them from it.
    void Import(const QString& fileName);

    // The tables an export writes: DBTableList without mp3 unless the option
    // is on or the main database has the table.
    QStringList ExportTables() const;
    // Set when the file could not be opened (the dialog then shows the log).
    bool FileConnectFailed = false;

private:
    void ConnectFile(TZConnection& file);
    TZConnection* main_;
};

// The statements an import runs on the main database, by kind. The kinds
// 4 to 7 drop the imported tables and make them again (their identity
// columns start afresh), switch the constraint checks off around the copy
// and insert each table's IDs with IDENTITY_INSERT on. quotedTable is the
// table name quoted for the kind.
QStringList ImportChecksOff(int kind);
QStringList ImportEmptyTable(int kind, const QString& table, const QString& quotedTable);
QStringList ImportTableBegin(int kind, const QString& quotedTable);
QStringList ImportTableEnd(int kind, const QString& quotedTable);
QStringList ImportChecksOn(int kind);
// A destination column the import cannot write (a row version); it is logged and skipped.
bool ImportColumnWritable(int kind, const QString& typeName);
// The file name the dialog proposes: <yy><month as hex><dd>_Backup.sq3 in the
// Backup folder beside the program, in tempDir when that folder cannot be made.
QString ProposedBackupFile(const QDate& day, const QString& exeDir, const QString& tempDir);

// ".sq3" appended unless the extension already is ".sq3" (any case).
QString WithSq3Extension(const QString& fileName);
bool SQLiteTableExists(TZConnection* file, const QString& table);

class TfrmImportExport : public TForm {
public:
    explicit TfrmImportExport(QWidget* parent = nullptr);

    QGroupBox* chkGrp = nullptr;
    QLabel* lbFile = nullptr;
    QLineEdit* edFile = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lbCurrTbl = nullptr;
    QProgressBar* PBar = nullptr;
    QWidget* panDet = nullptr;
    QWidget* panClose = nullptr;
    QWidget* panPBar = nullptr;

    QCheckBox* Item(const QString& table) const;
    QStringList Marked() const;

    void btnExportClick();
    void btnImportClick();
    void btnCloseClick();
    void edFileChange();
    // Batch mode: exports every table into BackupFileName; true when it worked.
    bool RunBatchExport();

    int CloseResult = 2;  // 8 after an import: the caller reopens its data
    QString LastError;

private:
    void SetBusy(bool busy);
    void ShowConnectFailure();
    QList<QCheckBox*> items_;
};

// Returns 8 when an import ran (the caller then reopens everything).
int mnDBExportClick(QWidget* parent);

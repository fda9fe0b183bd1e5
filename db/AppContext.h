#pragma once
// The few pieces of main-window state and behaviour that the shared dataset
// handlers, the record toolbar, the SQL console, the export/import dialog and
// the backup need. The shell fills this in when it starts; every hook left
// empty does nothing (or uses the stated default), so the shared code runs
// and is tested without a main window.
#include "common/LangConst.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;
class TDataSet;
class TDBGrid;
class TField;
class TStringList;
class TZConnection;

struct TAppContext {
    TZConnection* DB = nullptr;  // the main connection; also the query factory's default

    bool ReadOnlyMode = false;      // the program runs read-only
    bool QueryCancelOn = false;     // [Programm] QueryCancel is not 0: cancels ask first
    bool GuidCheckPending = false;  // the once-per-run GUID repair is due
    bool BatchMode = false;         // unattended backup run
    bool BatchBackupOK = false;
    QString BackupFileName;
    bool MP3Enabled = false;        // [Programm] MP3
    // Texts and settings from param rows 31 to 34, read by the staged start.
    QString ParBauteilVarianteInfo;  // row 31
    int ParBauteilMengeGrund = 0;    // row 32
    QString ParBauteilKisteInfo;     // row 33, also the text hint of dbedBKisteInfo
    QString ParEinzelInfo;           // row 34, also the text hint of dbedPEInfo
    QString TempDir;

    // The language text list (line n = text n); nullptr: the built-in German texts.
    TStringList* LangConstList = nullptr;

    // The SQL monitor of the main window is running (its lines replace the open log).
    std::function<bool()> SqlMonitorActive;

    // qryBezBeforePost: brings the name input of the dataset into view and
    // returns the control to focus (may be nullptr) and the message suffix.
    // The hook restores whatever it detached before it returns.
    std::function<QWidget*(TDataSet*, QString& suffix)> ShowNameInput;
    // tmrSetFocus: focus the control after the current event (800 ms).
    std::function<void(QWidget*)> SetFocusLater;

    // qryBeforeRefresh: the rebuild-and-open routine queued instead of a plain
    // refresh (qPPosDoOpen, qPGPosDoOpen), by dataset; empty: plain refresh.
    std::function<std::function<void()>(TDataSet*)> DeferredReopen;
    // qryBeforeClose: the grid that shows a dataset (the fixed table first),
    // nullptr when none; and page work on closing (qBVari's filter).
    std::function<TDBGrid*(TDataSet*)> FindGrid;
    std::function<void(TDataSet*)> OnQueryClose;

    // Shell actions used by the console, the export/import dialog and the backup.
    std::function<void(bool on)> SetBackgroundTimer;
    std::function<void()> ShowLogPage;      // pgExtra on tabExtraLog
    std::function<void()> CloseAll;         // btnDebugOeffnenClick: the pages' lists closed, cached dialogs and caches freed
    std::function<void()> ReopenAll;        // btnDebugOeffnenClick's reopening of the pages
    std::function<void()> CloseMainWindow;  // DBLogin cancelled, batch run over
    std::function<void(TDataSet*)> PrintDataset;  // spPrintClick on a dataset
};

TAppContext& AppContext();

// Text n of the language list as it stands (captions), and with its escapes
// undone (messages, UnescapeLangText). Built-in German texts where the list
// has no entry.
QString LangConstRaw(int n);
QString LangConstText(int n);

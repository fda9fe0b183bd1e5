#pragma once
// The few pieces of main-window state and behaviour that the shared dataset
// handlers, the record toolbar, the SQL console, the export/import dialog and
// the backup need. The shell fills this in when it starts; every hook left
// empty does nothing (or uses the stated default), so the shared code runs
// and is tested without a main window.
#include "common/LangConst.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TDataSet;
class TDBGrid;
class TField;
class TGridCommandMenu;
class TStringList;
class TZAbstractQuery;
class TZConnection;

struct TAppContext {
    TZConnection* DB = nullptr;  // the main connection; also the query factory's default
    TZConnection* DBExp = nullptr;  // the second connection that exchange files are opened in
    // The main connection's kind number (0 SQLite ... 7), -1 while there is none.
    int MainKind() const;

    bool ReadOnlyMode = false;      // the program runs read-only
    int ISO9001Konform = 0;         // [Programm] ISO9001Konform or param, whichever is stricter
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
    // The language files [Programm] LanguageFile and LanguageFile2 as they stand now
    // (the settings page changes them); unset: none.
    std::function<QStringList()> LanguageFiles;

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

    // The main window's grid command menu popPrint; pages connect the items of their commands.
    TGridCommandMenu* GridMenu = nullptr;
    // The main window: the parent of the dialogs a page opens; nullptr while none exists.
    QWidget* MainWindow = nullptr;
    // The main window's services to the pages, called through the members below.
    std::function<void(TDataSet*)> OnCentreRecord;
    std::function<void(TZAbstractQuery*, bool add)> OnRegisterQuery;
    std::function<void(TDataSet*, bool add)> OnRegisterEditedSet;
    std::function<void(const QString& text, int level, unsigned color)> OnLogMsg;
    std::function<void(const QString& text)> OnStatusText;
    std::function<void(std::function<void()>)> OnStartList;
    std::function<QDate()> OnToday;
    std::function<TZAbstractQuery*(const QString& name)> OnQuery;
    std::function<void()> OnFormNeuberechnung;
    std::function<void(const QString& tab, std::function<void()>)> OnPageShown;
    std::function<void(const QString& name, std::function<void()>)> OnNamedHandler;

    // Puts the current record in the middle of the grids that show it.
    void CentreRecord(TDataSet* ds) const
    {
        if (OnCentreRecord) OnCentreRecord(ds);
    }
    // The window's queries: the read-only switch, the sort repair and the close walk go over them.
    void RegisterQuery(TZAbstractQuery* query) const
    {
        if (OnRegisterQuery) OnRegisterQuery(query, true);
    }
    void UnregisterQuery(TZAbstractQuery* query) const
    {
        if (OnRegisterQuery) OnRegisterQuery(query, false);
    }
    // A dataset the user edits that is none of the window's lists (a page lays it out and
    // reopens it itself): closing the window asks about its pending edit as well.
    void RegisterEditedSet(TDataSet* ds) const
    {
        if (OnRegisterEditedSet) OnRegisterEditedSet(ds, true);
    }
    void UnregisterEditedSet(TDataSet* ds) const
    {
        if (OnRegisterEditedSet) OnRegisterEditedSet(ds, false);
    }
    // A line of the program log; without a main window the error log takes it.
    void AddLogMsg(const QString& text, int level = 0, unsigned color = 0) const;
    // Work of a page once the database is connected (its first list).
    void AddStartList(std::function<void()> work) const
    {
        if (OnStartList) OnStartList(std::move(work));
    }
    // Work of a page whenever its tab sheet (by name) comes into view; runs after what was there before.
    void AddPageShown(const QString& tab, std::function<void()> work) const
    {
        if (OnPageShown) OnPageShown(tab, std::move(work));
    }
    // Work a page offers the shell by name ("TypTreeOpen", "DoOpenGehause"...): "Alles Öffnen"
    // and the imports run it in their order instead of a plain open of the page's query.
    void AddNamedHandler(const QString& name, std::function<void()> work) const
    {
        if (OnNamedHandler) OnNamedHandler(name, std::move(work));
    }
    // Today as the reminders and birthday marks see it (tests move it).
    QDate Today() const { return OnToday ? OnToday() : QDate::currentDate(); }
    // A query the window registered, by its name; nullptr when none.
    TZAbstractQuery* Query(const QString& name) const { return OnQuery ? OnQuery(name) : nullptr; }
    // The layout of the window is recomputed after a page changed what it shows.
    void FormNeuberechnung() const
    {
        if (OnFormNeuberechnung) OnFormNeuberechnung();
    }
    // The message line of the status bar.
    void SetStatusText(const QString& text) const
    {
        if (OnStatusText) OnStatusText(text);
    }
};

TAppContext& AppContext();

// Text n of the language list as it stands (captions), and with its escapes
// undone (messages, UnescapeLangText). Built-in German texts where the list
// has no entry.
QString LangConstRaw(int n);
QString LangConstText(int n);
// Text n, or the fallback where the language list has none.
QString LangConstTextOr(int n, const QString& fallback);

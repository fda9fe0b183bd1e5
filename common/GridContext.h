#pragma once
// The main-window state and actions that the shared grid, field, edit and
// lookup handlers need. The shell fills it in when it starts; an empty hook
// does nothing (or uses the stated default), so dialogs and tests use the
// handlers without a main window.
#include "platform/core/Color.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TDataSet;
class TDBGrid;
class TField;
class TStringList;
class TZAbstractQuery;
class TZConnection;

struct TGridContext {
    QWidget* MainWindow = nullptr;  // owner of the shared editors and timers
    TZConnection* DB = nullptr;     // the main connection (extension library, lookups)

    std::function<bool()> ReadOnlyMode;  // default: writable
    // The rectangle of the grid cell last drawn focused (client coordinates of its grid).
    QRect GridFocusRect;
    // The language text list (line n = text n); nullptr: built-in German texts.
    TStringList* LangConstList = nullptr;

    // [Programm] TableFile, the layout store the memo editor keeps its place in,
    // and TableSaveSort: whether it keeps the sort orders too.
    QString TableFile;
    bool TableSaveSort = false;
    int FontHeight = 0;  // [Linux] FontHeight, already scaled; 0: design font
    int PendingHelpPage = 0;
    std::function<void(int page)> ShowHelpPage;  // LaunchCHMHelp

    // Queries: the query factory's read-only query on the main connection, and
    // the case-free sort term of the database kind (" Bezeichnung COLLATE NOCASE").
    std::function<std::unique_ptr<TZAbstractQuery>()> CreateROQuery;
    std::function<QString(const QString& column)> SortNoCase;

    // The dataset of a control (FindQuery), the focused control (default: the
    // application's focus widget), the new-record action (spNewClick; default Append).
    std::function<TDataSet*(QObject* control)> FindQuery;
    std::function<QWidget*()> FocusedControl;
    std::function<void(TDataSet*)> NewRecord;
    // Refresh from the grid command menu: a query of the main window refreshes
    // the active tab (Ctrl+R); others are refreshed directly.
    std::function<bool(TDataSet*)> IsMainWindowQuery;
    std::function<void()> RefreshActiveTab;
    // Opens the grid command menu popPrint at a right click on a data cell (the main window's menu).
    std::function<void(TDBGrid*, const QPoint&)> OpenCommandMenu;

    // The status bar's message panel (panel 1, default colour).
    std::function<void(const QString&)> StatusMessage;
    // The caption of the active main tab (root element of the XML export).
    std::function<QString()> ActiveTabCaption;
    // Colour of the address status buttons spAdrS0..spAdrS7; default their design colours.
    std::function<TColor(int status)> AddressStatusColor;
    // Caption of the blocked-address check box chkAdrGesperrt (default "Gesperrt").
    std::function<QString()> BlockedCaption;

    // Record references in memo text ("bauteil.12"): kind is the text before
    // the point in lower case; true when the record was shown.
    std::function<bool(const QString& kind, qint64 id)> OpenRecordLink;
    std::function<QString(const QString&)> DirMacroToPath;  // leading ($H)... placeholders
    std::function<bool(const QString&)> OpenURL;       // default ShellOpenURL
    std::function<bool(const QString&)> OpenDocument;  // default ShellOpenDocument
};

TGridContext& GridContext();

bool GridReadOnlyMode();
// Language text n as stored (no escape conversion), and the list's size.
QString GridLangRaw(int n);
int GridLangCount();

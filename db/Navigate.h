#pragma once
// One way to show another record: a "Gehe zu" button, a jump entry of a menu
// or a double-click names a target kind and its key; the page that shows that
// kind registered, when it was built, how it brings one into view. A jump to a
// kind nobody registered is an error in the log (and fails a test), never a
// silent no-op.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class TNavTarget {
    Part,          // bauteil.ID (flag kNavKeepFilters: the part filters stay unless they hide it)
    Variant,       // bauteilvariante.ID (id2: its part when known)
    StockRow,      // bauteilkiste.ID; 0 with id2 a variant: that variant's stock page
    Box,           // kiste.ID (box or compartment)
    SupplierRow,   // bauteiladr.ID
    OrderLine,     // bestellen.ID (flag: archive state, negative when unknown; id2 1: every filter cleared first)
    Project,       // projekt.ID of a project (Typ 0)
    ProjectPos,    // projektpos.ID of a project
    Device,        // projekt.ID of a device (Typ 1)
    DevicePos,     // projektpos.ID of a device
    SingleDevice,  // projekteinzel.ID (its filters stay unless they hide it)
    HistoryEntry,  // historie.ID
    Address,       // adr.ID (id2: a variant to mark in its part list; flag kNavKeepFilters)
    Contact,       // adrkontakt.ID (id2: its address when known)
    Knowledge,     // wissen.ID
    Document,      // doku.ID
    Type,          // tree_typ.ID (id2: a variant to mark in the type's part list)
    Case,          // gehause.ID (package; its filters stay unless they hide it)
    Count
};

// A jump that leaves the filters the user set alone while the record is in
// the list, as a scan on the page that shows it does; they are cleared only
// when they hide it.
constexpr int kNavKeepFilters = 1;
constexpr int kNavKeepPartFilters = kNavKeepFilters;

struct TNavKey {
    qint64 id = 0;
    qint64 id2 = 0;
    int flag = -1;
};

// Brings the record into view; false when it is not found (the target list
// stays where it was).
using TNavHandler = std::function<bool(const TNavKey&)>;

class QObject;

class TNavigator {
public:
    // The handler lives as long as its owner (the page object): a page that
    // goes away takes its targets along.
    void Register(TNavTarget target, QObject* owner, TNavHandler handler);
    void Unregister(TNavTarget target, QObject* owner);
    bool IsRegistered(TNavTarget target) const;
    QObject* Owner(TNavTarget target) const;

    // Shows the record; false when not found or when nobody shows the kind
    // (then an error is logged and the error hook runs).
    bool Go(TNavTarget target, const TNavKey& key);
    bool Go(TNavTarget target, qint64 id, qint64 id2 = 0, int flag = -1) { return Go(target, TNavKey{id, id2, flag}); }

    // Records, logs and hands to the error hook a call nobody takes: a jump
    // here, or a service of PageServices() that no page offers.
    void ReportError(const QString& text);
    // Every jump (or service call) that reached no handler, oldest first.
    const QStringList& Errors() const { return errors_; }
    void ClearErrors() { errors_.clear(); }
    // Called with the message of each such jump (tests fail on it).
    std::function<void(const QString&)> OnError;
    // Called after every handled jump with the kind and whether it was found.
    std::function<void(TNavTarget, const TNavKey&, bool found)> OnJump;

private:
    struct Entry {
        QObject* owner = nullptr;
        TNavHandler handler;
    };
    Entry entries_[int(TNavTarget::Count)];
    QStringList errors_;
};

TNavigator& Navigator();

// The kind's name for the log ("OrderLine").
QString NavTargetName(TNavTarget target);
// The kind a key column names ("Bauteil_ID", "Kiste_ID", "projekt.ID"...),
// none when the column is no known reference.
std::optional<TNavTarget> NavTargetOfField(const QString& fieldName);

class QTabWidget;
class QWidget;
// The main window's tab sheet or page control by its name, nullptr when none.
QWidget* MainTabSheet(const QString& name);
QTabWidget* MainPageControl(const QString& name);
// The caption of a sheet on the page control that holds it (empty when none).
QString TabSheetCaption(QWidget* sheet);
// Brings a tab sheet into view: every page control above it turns to it, the outermost first.
void ShowTabSheet(QWidget* sheet);
// The main page control (pgMain) shows the sheet of that name; the caption of the sheet it shows.
bool MainTabShown(const QString& name);
QString MainTabCaption();
// Whether the sheet is in view: its page control and every one above it show it.
bool TabSheetShown(QWidget* sheet);
// The sheet a page control of the main window ("pgProjMain") shows, nullptr when none.
QWidget* CurrentTabSheet(const QString& pageControl);

class TDataSet;
// "Gehe zu Adresse" of a record: its contact (AdrK_ID) when it names one, else
// its address (Adr_ID); false when it names none or the record is not shown.
bool GotoAdrOf(TDataSet* d);
// A part, or its variant when one is given (> 0).
bool GotoPartOrVariant(qint64 part, qint64 variant);

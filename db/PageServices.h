#pragma once
// What one feature page offers the others, without either naming the other's
// page type. The offering page fills in its part where it is built and empties
// it again when it goes (when it is still the Owner); a caller checks the
// member before calling it, so a page that is not built offers nothing.
// Jumps go through the navigation service (db/Navigate.h) and "read again"
// through program events (db/AppEvents.h); this is for the rest.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <qnamespace.h>

class QAction;
class QKeyEvent;
class QMenu;
class QObject;
class QWidget;
class TDataSet;
class TField;

// The orders page "Bestellung - F4".
struct TOrderingService {
    QObject* Owner = nullptr;  // the page that offers it
    // "Bestelle Bauteil" for the current row of a list (a part, variant or position list).
    std::function<void(TDataSet* list)> OrderFromList;
    // Adds an order line for a part or variant (supplier row, project and position may be 0).
    std::function<void(qint64 partId, qint64 variantId, qint64 supplierRowId, qint64 projectId, qint64 positionId,
                       double quantity, const QString& auftrag)>
        Order;
    // Gives an order list of another page the order grid's columns and texts.
    std::function<void(TDataSet* list)> ShowOrderListColumns;
    // The order list qBestell (nullptr while the page has none) and its tree recount.
    std::function<TDataSet*()> OrderList;
    std::function<void()> CalcBestellTree;
};

// The parts page "Bauteil - F2".
struct TPartsService {
    QObject* Owner = nullptr;  // the page that offers it
    // Display texts of a part and a variant key (the page's caches).
    std::function<void(TField* field, QString& text, bool displayText)> PartText;
    std::function<void(TField* field, QString& text, bool displayText)> VariantText;
    // The part and variant lists (nullptr while the page has none).
    std::function<TDataSet*()> PartList;
    std::function<TDataSet*()> VariantList;
    // The current variant's stock rows: the box tab reads them again after its check.
    std::function<TDataSet*()> StockList;
    // The search timer with its request bits (4: parse the scan buffer); Enter on the search page.
    std::function<void(int request)> RequestSearch;
    std::function<void()> SearchEnter;
};

// The stock page "Kiste - F7".
struct TStockService {
    QObject* Owner = nullptr;  // the page that offers it
    // The box contents form (Ctrl+K); the sender names the part or box.
    std::function<void(QWidget* sender)> ShowBoxContents;
};

// The address book "Adresse - F9".
struct TContactsService {
    QObject* Owner = nullptr;  // the page that offers it
    // The shown name of an address or contact key, empty when none.
    std::function<QString(qint64 id)> AddressText;
};

// The shell's key handling, offered to dialogs and pages that pass keys on.
struct TKeyService {
    // A key of a dialog that passes scans on; true when it belonged to a scan and was taken.
    std::function<bool(const QKeyEvent* key, QWidget* target)> ScanKey;
    std::function<bool(int key, Qt::KeyboardModifiers mods)> FormKeyDown;
    std::function<bool(QChar c)> FormUTF8KeyPress;
    // The scanner's characters collected so far, and the time of the last one.
    QString ScanBuffer;
    QDateTime ScanTime;
};

struct TPageServices {
    TOrderingService Ordering;
    TPartsService Parts;
    TStockService Stock;
    TContactsService Contacts;
    TKeyService Keys;
    // Status-filter popups: click handlers by name ("mnPKFiltClick") that pages
    // register, and the menus the shell made from them ("popPKFilter").
    QHash<QString, std::function<void(QAction*)>> MenuHandlers;
    QHash<QString, QMenu*> Popups;
};

TPageServices& PageServices();

#pragma once
// What one feature page offers the others, without either naming the other's
// page type. The offering page fills in its part where it is built and empties
// it again when it goes (when it is still the Owner); a caller checks the
// member before calling it, so a page that is not built offers nothing; where
// a call is wanted and nobody offers it, ReportMissingService puts an error in
// the log, as a jump nobody takes does.
// Jumps go through the navigation service (db/Navigate.h) and "read again"
// through program events (db/AppEvents.h); this is for the rest.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <qnamespace.h>

class QAction;
class QComboBox;
class QImage;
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
    // The scanner shows the lines a label names: every filter off (the archive view kept when asked),
    // only the given lines, the list read again with the filter buttons as they are.
    std::function<void(bool keepArchive)> ClearFilters;
    std::function<void(const QList<qint64>& lines)> FilterLines;
    std::function<void()> FilterList;
    // The delivery quantity of the current line set to what is still open (double-click on the quantity).
    std::function<void()> TakeOpenQuantity;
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
    // The variants follow the current part (their write commands are off till then).
    std::function<bool()> VariantsFollowPart;
    // A variant's name as the sub pages show it (empty when it is not in the part's
    // list), and that list read again.
    std::function<QString(qint64 variantId)> VariantCaseText;
    std::function<void()> FillVariantCases;
    // The variant page: its commands follow the current variant again; its sums
    // are read again when it is next shown.
    std::function<void()> ShowVariantState;
    std::function<void()> MarkVariantSumsStale;
    // The type tab's part list follows a changed stock.
    std::function<void()> RefreshTyp;
    // The longer variant text of the journal and order lists (with package and article number).
    std::function<void(TField* field, QString& text, bool displayText)> VariantLongText;
    // A combo filled with the current part's variants, the empty entry reading `first`
    // (the variant ID as each item's data).
    std::function<void(QComboBox* combo, const QString& first)> FillVariantChoice;
    // The search timer with its request bits (4: parse the scan buffer); Enter on the search page.
    std::function<void(int request)> RequestSearch;
    std::function<void()> SearchEnter;
    // The scanner needs the search's hits at once: the search searches again, or runs the
    // search the timer holds now (false when none was waiting); the next part search
    // also finds the scanned variant, stock row or box.
    std::function<void()> SearchAgain;
    std::function<bool()> SearchNow;
    std::function<void(qint32 variant, qint32 stockRow, qint32 box)> NarrowSearch;
};

// The stock sheets of the parts tab ("Kiste/Lager", "Lagerbewegung", the
// variant page's stock list and booking).
struct TPartStockService {
    QObject* Owner = nullptr;  // the page that offers it
    // The current variant's stock rows (qBKiste): the box tab reads them again after its check.
    std::function<TDataSet*()> StockList;
    // The movement journal of the current part (qBBew; its Tag: the part it was read for).
    std::function<TDataSet*()> JournalList;
    // Saves a pending stock-row edit; (re)opens the journal of the current part.
    std::function<void()> SaveStockRow, OpenJournal;
    // The stock-row choice of a booking that must name one (the selection dialog); 0 = cancelled.
    std::function<qint64(qint64 partId, qint64 variantId)> ChooseStockRow;
};

// A sheet of the parts tab that another feature fills: the variant's supplier
// rows, the part's order lines, the positions that use the part.
struct TPartSheetService {
    QObject* Owner = nullptr;  // the sub page that offers it
    // Its list (nullptr while it has none): the parts page closes, refreshes and locates in it.
    std::function<TDataSet*()> List;
    // Reads the list for the current part; the variant to choose, 0 keeps the choice.
    std::function<void(qint64 variant)> Open;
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
    // A contacts frame of the address book (the language files take its texts from one).
    std::function<QWidget*(QWidget* parent)> NewContactsFrame;
    // The name caches emptied and every address combo refilled, after addresses were written elsewhere.
    std::function<void(bool contactsOnly)> RefreshAdr;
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

// The positions of a project and of a device (the twin page), for the scanner.
struct TPositionsService {
    QObject* Owner = nullptr;  // the page that offers it
    std::function<qint64()> CurrentOwner;  // the project or device shown, 0 when none
    // A scanned position shows although done positions (5, 6) and the package filter would hide it.
    std::function<void()> ShowDone;
    // Only the positions of the variant and of its related variants.
    std::function<void(qint64 variant)> FilterRelated;
    // Marks the variant in the page's own stock list (box: the marked row's box);
    // no value when the page has no stock list of its own.
    std::function<std::optional<bool>(qint64 variant, qint64& box)> MarkStock;
    std::function<void(int status)> SetPosStatus;
    // "Lagerbuchung" of the position menu, when the menu allows it for the current position.
    std::function<void()> BookPosition;
    // The sheet in view reads its list for the shown owner.
    std::function<void()> SubPageChange;
};

// The project page and the device page (the twins), for the sheets other
// features put on them (history, documents) and for the single devices.
struct TOwnerPageService {
    QObject* Owner = nullptr;  // the page that offers it
    // The record shown (a stored version row: its live row), 0 when none; its name.
    std::function<qint64()> CurrentOwner;
    std::function<QString()> CurrentName;
    // The part and variant the record names; left as they are when none is shown.
    std::function<void(qint64& part, qint64& variant)> CurrentPart;
    // The position list's current row, 0 when none.
    std::function<qint64()> CurrentPosition;
    // A pending edit of the record is written.
    std::function<void()> PostRecord;
    // The Projekt_ID column of a list reads as the record's name (every row is the record's).
    std::function<void(TDataSet* list)> ShowOwnerName;
    // The record on its sheet: true when it is the one shown then.
    std::function<bool(qint64 id)> ShowOwner;
    // A position of the record shown (the variant and status filters go when they hide it),
    // its cost offer, one of its sheets to front.
    std::function<void(qint64 posId)> ShowPosition;
    std::function<void(qint64 costId)> ShowCost;
    std::function<void(QWidget* sheet)> ShowSheet;
};

// The history sheets of a project (1), a device (2) and a single device (3).
struct THistoryService {
    QObject* Owner = nullptr;  // the page that offers it
    // The record whose entries the sheet lists; 0 when none or the sheet is not built.
    std::function<qint64(int sheet)> HistoryOwner;
    // The sheet's list (qHist1 .. qHist3), nullptr when the sheet is not built.
    std::function<TDataSet*(int sheet)> HistoryList;
    // The single-device sheet reads the entries of that unit.
    std::function<void(qint64 unitId)> OpenSingle;
    // The sheet's cost combo refilled with the owner's cost offers (the entry's own selected when asked).
    std::function<void(int sheet, qint64 owner, bool selectEntry)> RefillCosts;
    // The sheet's position combo refilled with the owner's positions, its items (ID, text).
    std::function<QList<QPair<qint64, QString>>(int sheet, qint64 owner)> RefillPositions;
};

// The scanner: the search timer hands it the collected scan buffer.
struct TScanService {
    QObject* Owner = nullptr;  // the page that offers it
    // A 2D code, a control code or a shop label: false when the buffer was none of them.
    std::function<bool()> Calc2DScan;
    // Any other code, read as a 1D code.
    std::function<void()> Calc1DScan;
    // The variant and the box the last scan named (0: none).
    std::function<void(qint64& variant, qint64& box)> LastScan;
};

// The label printing, for the scanner analysis window: its test codes drawn
// and printed. Unset: the window shows white codes and its print button is off.
struct TScanPrintService {
    QObject* Owner = nullptr;  // the window that offers it
    // Draws the DataMatrix of the text into the image (white, at its size); modules per side, below 1 none.
    std::function<int(QImage& image, const QByteArray& text)> BuildDatamatrix;
    std::function<void(const QByteArray& code, const QString& caption)> Print2DCode;
    std::function<void(const QString& number)> Print1DCode;
};

struct TPageServices {
    TOrderingService Ordering;
    TPartsService Parts;
    TPartStockService PartStock;
    TPartSheetService PartSuppliers, PartOrders, PartProjects;
    TStockService Stock;
    TContactsService Contacts;
    TKeyService Keys;
    TPositionsService ProjectPositions, DevicePositions;
    TOwnerPageService ProjectPage, DevicePage;
    THistoryService History;
    TScanService Scan;
    TScanPrintService ScanPrint;
    // Status-filter popups: click handlers by name ("mnPKFiltClick") that pages
    // register, and the menus the shell made from them ("popPKFilter").
    QHash<QString, std::function<void(QAction*)>> MenuHandlers;
    QHash<QString, QMenu*> Popups;
};

TPageServices& PageServices();

// A field's text from the parts page's names of part or variant keys (`PartText`,
// `VariantText`, `VariantLongText`); the plain key while the page offers none.
using TPartsKeyText = std::function<void(TField* field, QString& text, bool displayText)>;
TPartsKeyText PartsKeyText(TPartsKeyText TPartsService::*which);

// A service call nobody offers ("ScanPrint", "Print2DCode"): an error in the
// log and on the navigator's error hook (tests fail on it).
void ReportMissingService(const QString& service, const QString& call);

#pragma once
// Single devices (projekteinzel rows) without widgets: the list qPEinzel with
// its filters, the record rules (new-record defaults, derived prices, the
// address's discount), the delete with the unit's history, and the creation
// of a batch of units from a part, a project or a device.
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TField;
class TZConnection;
class TZQuery;

// Status values 0..6 of a unit: button caption, text, colour ($00BBGGRR, -1 button face).
struct TEinzelStatus {
    const char* caption;
    const char* hint;
    long long color;
};
extern const TEinzelStatus kEinzelStatus[7];

// The list's filters (the page's toggle buttons and the barcode menu item).
struct TEinzelFilter {
    bool Projekt = false, Bauteil = false, Barcode = false, Text = false;
    qint64 P = 0, B = 0, V = 0;
    QString Code;    // barcode of the unit the barcode filter was taken on
    QString Search;  // quick-search text
};

// The list statement for the filters, with the parameters it binds.
struct TEinzelSql {
    QString Text;
    QList<QPair<QString, QVariant>> Params;
};
TEinzelSql EinzelListSQL(const TEinzelFilter& filter, int kind);

class TEinzelList : public QObject {
public:
    TEinzelList(TZConnection* connection, QObject* parent = nullptr);
    ~TEinzelList() override;

    TZConnection* const Conn;
    std::unique_ptr<TZQuery> q;  // qPEinzel
    TEinzelFilter Filter;
    bool ReadOnlyMode = false;

    qint64 ID() const;  // of the current row, 0 when none
    // Rebuilds and opens the list; all three 0 keeps the filters and takes
    // the values of the current row. Keeps the current unit when it is still listed.
    void DoOpen(qint64 projektId, qint64 bauteilId, qint64 varianteId);
    // Opens again with the filters as they are.
    void Reopen();
    // Posts a pending edit (CheckPostEinzelgerat), and one of the single-device history (PageServices().History).
    void CheckPost();

    // Field rules of the current row (edit state is entered when needed).
    void SetProjekt(qint64 id);   // clears cost and cost position, unit price from the positions
    void SetBauteil(qint64 id);   // a part with exactly one variant selects it
    void SetVariante(qint64 id);  // unit price and article number of the variant
    // Part and variant picked in the selection dialog: the variant's sales
    // price (none when it does not exist); the article number stays.
    void SetPicked(qint64 bauteilId, qint64 varianteId);
    // Address and contact; another address brings its discount and clears the contact.
    void SetAdresse(qint64 adrId, qint64 kontaktId);
    // The unit price of a project or device from its current positions (0 when none).
    double ProjektPreis(qint64 projektId) const;

    // Hooks of the page.
    std::function<QString(qint64)> ProjektText;        // text of Projekt_ID
    std::function<void(qint64& part, qint64& variant)> DeviceDefaults;  // the device page's part and variant
    std::function<bool()> DeleteAllowed;               // the delete button's state
    std::function<void()> AfterChange;                 // open, post, cancel, delete
    std::function<void()> VariantChanged;              // the variant combo follows

    // While set, a new row takes no defaults from the device page (a batch
    // takes its part and variant from its own source only).
    bool SourceDefaultsOnly = false;

private:
    void Bind();
    QString NameOf(const char* table, qint64 id);  // Bezeichnung of a referenced row, cached per open
    QHash<QString, QString> names_;
};

// Where a batch of units comes from; 0 = none.
struct TEinzelSource {
    qint64 Projekt = 0, Bauteil = 0, Variante = 0;
    QString ProjektText, BauteilText, VarianteText;
    QString ArtikelNr;  // the variant's article number: every unit's device number
};
// The source of a part variant (parts tab), of a project or device row (its root ID).
TEinzelSource EinzelSourceOfVariant(TZConnection* c, qint64 varianteId);
TEinzelSource EinzelSourceOfOwner(TZConnection* c, qint64 projektId);

// What the creation dialog asks.
struct TEinzelBatch {
    int Count = 0;
    QString Serial;  // digits as typed; empty: no serial numbers
    QString Version, Variante;
    QDate Bearbeitet;
    QString Bearbeiter;
    bool Barcode = false;
};
// The number a serial text starts with: "0042" is 42, text that is no number 0.
qint64 EinzelSerialStart(const QString& text);

// Appends the units to the open list in one transaction: every one or none.
// Returns the number created.
int CreateEinzelBatch(TEinzelList& list, const TEinzelSource& source, const TEinzelBatch& batch);

// The history version stamp: when the history row is shown, its field is
// empty and the owner's name is this program's ("Vanto", any case), the field
// gets "V" and the program version. True when it wrote.
bool StampHistoryVersion(TDataSet* history, const QString& field, const QString& ownerName);

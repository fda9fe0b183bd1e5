#pragma once
// Rules of part and variant records without widgets: the statements of the
// parts page (list with filter, variant list with its sums), the update
// statements of qBauteil and qBVari, the duplicate-name test, the "still
// used" test, the delete cascade, the text caches behind the part and variant
// text getters, the texts of the coded variant columns, and the variant
// choice of a part for the pages' combos.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QUrl;
class TDataSet;
class TField;
class TStringList;
class TZConnection;
class TZUpdateSQL;

// ---- statements --------------------------------------------------------------

// The text a quick search turns into its LIKE pattern: "*" appended unless
// present, every "*" made "%". Empty for no filter (empty text or "**").
QString BauteilFilterPattern(const QString& quickSearch);
// The part list: every part, or with a pattern those whose name, info or
// description matches it (:Like1), and with idMatch > 0 also the part of that
// ID (:ID1); sorted case-free by name for the kind. The shared open handler
// adapts LIKE for the kind.
QString BauteilListSQL(int kind, bool withPattern, qint64 idMatch = 0);

// The variants of one part (:BauteilID) with stock, minimum stock, open
// project demand and open orders.
QStringList BVariListSQL(int kind);
// The same row for one variant by its key (:ID), for the refresh after a post.
QStringList BVariRefreshSQL(int kind);
// The open demand of variant b.ID: position quantity times the open quantity
// of its project or project version, positions not done (status 3, 5, 6).
// The list and the refresh use this one expression.
QString BVariProjSumExpr();
QString BVariBestellSumExpr();
// On the MS SQL kinds every selected column is grouped: the GROUP BY lines
// become the variant's columns plus the joined ones. Other kinds unchanged.
bool BVariNeedsAdapting(int kind);
void AdaptBVariGroupBy(QStringList& lines, int kind);

void SetupBauteilUpdate(TZUpdateSQL& update);
void SetupBVariUpdate(TZUpdateSQL& update, int kind);
// The columns uBVari writes (every variant column the query carries as a field).
const QStringList& BVariWrittenColumns();

// ---- checks -----------------------------------------------------------------

// The ID of another part with exactly this name (case-free), 0 when none.
// "_" and "%" are plain characters here.
qint64 BauteilNameExists(TZConnection* db, const QString& name, qint64 exceptId = 0);

// Captions the "still used" message names the user by.
struct TUseCaptions {
    QString Projects = QStringLiteral("Projekte");
    QString Devices = QStringLiteral("Geräte");
    QString Singles = QStringLiteral("Einzelgeräte");
};
// The first project/device position or single device that uses the part (or
// with variantId > 0 that variant): "Projekte: Netzteil 5V, Position D1-D3";
// empty when nothing uses it.
QString BauteilUseDetail(TZConnection* db, qint64 partId, qint64 variantId, const TUseCaptions& captions = {});

// Detaches and deletes everything that hangs on the part: orders lose their
// supplier rows of the part, every reference to its variants and to the part
// becomes NULL, its movements, stock rows, supplier rows and variants go with
// their pictures. The part's own row and pictures are left to the caller.
// Runs inside one transaction (the caller's when it has one).
void BauteilDeleteCascade(TZConnection* db, qint64 partId);

// ---- text caches ------------------------------------------------------------

// Texts by record ID, filled on first use and emptied when the records may
// have changed.
class TIdTextCache {
public:
    bool Filled() const { return filled_; }
    void Clear() { texts_.clear(); filled_ = false; }
    void Add(qint64 id, const QString& text) { texts_.insert(id, text); filled_ = true; }
    void MarkFilled() { filled_ = true; }
    bool Contains(qint64 id) const { return texts_.contains(id); }
    QString Text(qint64 id) const { return texts_.value(id); }
    int Count() const { return int(texts_.size()); }

private:
    QHash<qint64, QString> texts_;
    bool filled_ = false;
};

// "1N4148 SOD-80 (1N4148-GS08) / SOD-80": name, article number in brackets,
// package after " / "; "-" when all are empty.
QString VariantLongText(const QString& name, const QString& articleNo, const QString& packageName);
// The first non-empty of name, article number and package.
QString VariantShortText(const QString& name, const QString& articleNo, const QString& packageName);
// Fills both variant caches from one read of every variant.
void FillVariantCaches(TZConnection* db, TIdTextCache* longTexts, TIdTextCache* shortTexts);
// Adds one variant's texts (empty for a variant that is gone) to the caches
// that lack it: a list reads the variants it shows, not the whole table.
void AddVariantTexts(TZConnection* db, qint64 id, TIdTextCache* longTexts, TIdTextCache* shortTexts);
// The variant list of a part (slLagerCase): an empty entry with object 0, then
// "name / article no. / package" per variant (object: its ID); an article
// number or package already in the text is not repeated. Work time (Art 1)
// has no stock and is left out.
void FillLagerCaseList(TZConnection* db, qint64 partId, TStringList& list);
QString LagerCaseText(const QString& name, const QString& articleNo, const QString& packageName);
// The same text for one variant, whatever its part and kind; empty when there is none.
QString LagerCaseTextOf(TZConnection* db, qint64 variantId);
// The part names the order lists name (archived or current orders).
void FillPartNameCache(TZConnection* db, TIdTextCache& cache, bool archive);

// ---- coded columns -----------------------------------------------------------

struct TVariantStatus {
    const char* caption;
    const char* hint;
    int r, g, b;  // -1: button face
};
// Status 0 to 7 of a variant.
const TVariantStatus& VariantStatus(int status);
QString BVariStatusText(const QVariant& status);
// Status 0 to 7 of a package, the same kind of buttons.
const TVariantStatus& GehauseStatus(int status);
QString GehauseStatusText(const QVariant& status);
// "6 (Rest 1)": demand and what the stock leaves; the demand alone for work time (kind 1).
QString BVariProjSumText(const QVariant& demand, const QVariant& stock, bool workTime, const QString& restWord);
// Items of a bar-separated language text ("Neu|2. Wahl|...", double quotes around items).
QStringList LangItems(const QString& text);

// Fills a combo box with the variants of a part ("name (article no.) / package",
// "-" when all are empty) after an empty item of ID 0, and selects variantId.
// The combo's signals are blocked meanwhile.
void FillcboCase(TZConnection* connection, qint64 partId, qint64 variantId, QComboBox* combo);

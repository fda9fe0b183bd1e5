#pragma once
// The CAD parts list (bill of materials or placement file of an ECAD
// program) and how it is brought into the positions of a project or device:
// decoding, the six delimiter layouts, the recognised columns, the value
// readers, and the import into a position list. No widgets.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <exception>
#include <functional>

class TPosList;
class TZConnection;

// What a column is used for; the names each role answers to are in CadRoleNames.
enum class TCadRole {
    Symbol, Wert, Pos, Gehause, PosX, PosY, PosZ, PosR, Top, Bezeichnung, Bemerkung, Beschreibung, Menge,
    Barcode, ArtikelNr, Variante, NichtV, ID,
    // Bill-of-materials columns the positions take nothing from directly: a
    // count of grouped designators and a do-not-place mark.
    Qty, DNP, Count
};
// The header names of a role, in order of preference.
const QStringList& CadRoleNames(TCadRole role);

// Text of a file: UTF-8 (with or without mark), UCS-2 with its mark, the
// encoding an "{%encoding NAME}" directive names, else ISO-8859-1.
// encoding (when given) gets "utf8bom", "utf8", "ucs2le", "ucs2be", the
// directive's name or "ISO-8859-1".
QString CadDecode(const QByteArray& bytes, QString* encoding = nullptr);

// 1 to 6 (see the table in the .cpp), 0 when the line has no delimiter after its first character.
int CadDetectLayout(const QString& line);
// Splits the next field off the line.
QString CadNextField(QString& line, int layout);

// The rows of a parts list, one text per header column.
struct TCadList {
    int Layout = 0;      // of the header; 0: nothing was read
    int DataLayout = 0;  // of the data lines (the header's unless the first data line differs)
    QStringList Columns;
    QVector<QStringList> Rows;
    QVector<int> Lines;        // the file's line of each row, counted from 1
    QVector<QList<int>> Cut;   // per row: the columns whose text was longer than 100 characters

    // The first column of the role's names the header holds; -1 none.
    int Column(TCadRole role) const;
    bool Has(TCadRole role) const { return Column(role) >= 0; }
    // The row's text in the role's column; empty without the column.
    QString Value(int row, TCadRole role) const;

private:
    // The column of every role, worked out once for the header it was made of.
    mutable QStringList roleColumnsOf_;
    mutable std::array<int, int(TCadRole::Count)> roleColumns_{};
    mutable bool roleColumnsSet_ = false;
};

TCadList CadReadText(const QString& text);

// The designators of one cell: "R1", "R1, R2", "R1 R2" and ranges "R1-R3",
// "R8-10" and "C7-C5" give one each; any other text is one designator as it
// stands. A range of two letters ("R1-C5") or of more than 1,000 designators
// gives none, and `refused` (when given) the German reason.
QStringList CadDesignators(const QString& cell, QString* refused = nullptr);
// One row per placement: a row that names several designators becomes one
// row each, when its quantity (if it has one) counts them. A quantity the
// positions would not get, and a count that does not match, refuse the list:
// the German reason is returned and the list is left as it was.
QString CadOnePlacementPerRow(TCadList& list);
// The row marks its part as not to be fitted ("Not Fitted", a "DNP" mark).
bool CadRowNotFitted(const TCadList& list, int row);
// The texts that do not fit their position field (or were longer than a
// column of the list holds), one line each: designator, field, length, text.
QStringList CadCutTexts(const TCadList& list);
// The texts of the list the owner's positions cannot hold on this database
// (MariaDB tables in utf8 of three bytes: no character beyond U+FFFF), one
// line each: the file's line, the field, its column and the character.
QStringList CadUnstorableTexts(TZConnection* c, const TCadList& list);
// An unreadable file reads as no list.
TCadList CadReadFile(const QString& fileName);

// Value readers.
// Trimmed; an empty text is NULL; longer than width: width - 1 characters and "…".
QVariant CadText(const QString& text, int width);
// "12.5", "12,5", "-3.2mm" -> -3.2; anything else 0.
double CadNumber(const QString& text);
// The leading digits with an optional "-".
int CadLeadingInt(const QString& text);
// 1 for "oben", "top" or a whole number other than 0; otherwise 0.
int CadSide(const QString& text);
bool CadNotFitted(const QString& text);

struct TCadImportResult {
    int Rows = 0, Added = 0, Changed = 0, Unchanged = 0, Missing = 0;
    int Existing = 0;          // positions of the owner before the import
    int ChangedExisting = 0;   // of them changed (each counted once)
    QStringList Twice;  // designators the file holds more than once (the last line wins)
};

// Told how far the rows are (done of total); false cancels the import.
using TCadProgress = std::function<bool(int done, int total)>;
// Thrown when the progress cancels: the transaction is rolled back.
class ECadImportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "CAD import cancelled"; }
};

// What a check of a list found per row, so that the import after it need not
// work out again what it already knows.
struct TCadPlan {
    qint64 Owner = 0;
    int Rows = -1;
    QVector<qint64> Unchanged;  // per row: the position the row leaves as it is; 0 none
};

// Brings the owner's positions in line with the list: one transaction, so a
// failure or a cancel leaves every position as it was (the exception passes
// on). A row that changes nothing leaves its position untouched. The list's
// filters are switched off first. Nothing without a designator column, and
// nothing for a list without rows (no position is marked missing then).
TCadImportResult CadImport(TPosList* pos, const TCadList& list, const TCadProgress& progress = {}, const TCadPlan* plan = nullptr);
// What CadImport would do, counted without writing anything; the list's
// filters and current row are as they were afterwards.
TCadImportResult CadDryRun(TPosList* pos, const TCadList& list, const TCadProgress& progress = {}, TCadPlan* plan = nullptr);
// The import rewrites the owner more than a new revision of its own board
// would: more than half of its positions changed or no longer in the list.
bool CadRewritesMost(const TCadImportResult& dry);

// The supplier price per piece of a variant for a quantity in pieces: the
// highest tier the quantity reaches (tiers count packing units); below every
// tier, or without a quantity, the smallest tier; 0 without tiers.
double CadTierPrice(TZConnection* c, qint64 partId, qint64 variantId, double quantity);

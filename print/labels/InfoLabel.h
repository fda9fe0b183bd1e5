#pragma once
// The info label of a record: its template (column Info or a default)
// filled with the record's fields, dates, a 1D barcode, pictures and an
// optional 2D code, laid out on the tape of the label printer.
#include "print/codes/Code2D.h"
#include "print/codes/DataMatrix.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;
class TZConnection;
class QPrinter;

struct TInfoLine {
    QString text;
    QString style = QStringLiteral("lcruibs");  // upper case: on (L C R U I B S)
    int size = 0;                               // points, 0: none given
    int picture = 0;                            // 1-based into pictures for "$FOTO_ID$"
};

struct TInfoLabel {
    QList<TInfoLine> lines;
    QList<QImage> pictures;
    bool hasBarcode = false;
    TAsBarcode barcode;
    int barWidthStep = 1;  // 0..4
    QByteArray code2D;
    bool Empty() const { return lines.isEmpty() && code2D.isEmpty(); }
};

// How the label run finds what the main window knows.
struct TInfoLabelSource {
    TDataSet* dataset = nullptr;
    bool datasetGiven = false;       // Sender was the dataset itself
    TCode2DPage page;                // for $B2D$ without a given dataset
    QString typVInfo;                // qBVari: the part type's VInfo
    TDataSet* typParts = nullptr;    // qTyp: the type's part list qTypB
    QDateTime now;                   // invalid: the current time
};

// "$D" + format + "$": d dd m mm yy yyyy h hh n nn s ss, other characters copied.
QString FormatInfoDate(const QString& format, const QDateTime& t);

// Fills the template of the source's current row; false when there is
// nothing to print (no dataset, no template field, or an empty result).
bool FillInfoLabel(const TInfoLabelSource& source, TInfoLabel& label, TZConnection* db = nullptr);
// The text steps alone (templates without data-bound barcode or pictures).
QString InfoTemplateOf(const TInfoLabelSource& source);

// Lays out and prints the filled label (copies one below the other).
struct TInfoLabelJob {
    bool printed = false, toClipboard = false;
    int lengthDots = 0, length10 = 0, workW = 0, module = 0, side = 0;
    QString logLine;
};
TInfoLabelJob PrintInfoLabel(TInfoLabel& label);

// The variant with the columns its template can name (BBezeichnung, Menge,
// Gehause, Adr, ProjSum, BestellSum, VInfo ...); VInfo2 holds the default
// template of variants, the last fallback of the label.
class TZReadOnlyQuery;
std::unique_ptr<TZReadOnlyQuery> OpenInfoVariantQuery(TZConnection* db, qint64 variantId, const QString& vinfo2);

// spInfoEtikett: fill and print; returns false when nothing was printed
// (the caller then disables its button).
bool spInfoEtikett(const TInfoLabelSource& source);

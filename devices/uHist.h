#pragma once
// The history journal without widgets: which entries each of the four lists
// holds, the one condition builder the lists and their effort sums share, the
// effort text, the code texts, the cost-offer name cache, the position texts,
// the RMA numbers and the change of all shown statuses.
#include "projects/uProjekt.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class TDataSet;
class TZConnection;

// The four lists: general (Extras), project, device and single device.
enum class THistKind { General = 0, Project = 1, Device = 2, Single = 3 };

// The filters of one list as the buttons and popups set them.
struct THistFilter {
    bool StatusOn = false;
    QList<int> Statuses;  // the checked status values (0..6)
    bool BFOn = false;
    QList<int> BF;        // the checked B/F values (0, 1, 3, 4)
    bool SearchOn = false;
    QString Search;
    bool FDatumOn = false;
    QDate FDatum;         // entries finished on or after this day
    bool FVersionOn = false;
    QString FVersion;     // entries whose finish version is at or above this text
};

// The entries of the owner and the status, B/F and (withSearch) text
// conditions, as " AND (...)" lines over historie with bound values. The list
// and its sum both come from here, so they count the same entries; a checked
// status 0 (B/F 0) takes the entries without a value too.
TSqlPart HistConditions(int dbKind, THistKind list, qint64 owner, const THistFilter& filter, bool withSearch);
// The finish date and version as lines with bound values (for the sum).
TSqlPart HistFinishConditions(const THistFilter& filter);
// "SELECT * FROM historie WHERE ... ORDER BY Datum DESC".
TSqlPart HistListSQL(int dbKind, THistKind list, qint64 owner, const THistFilter& filter);
// The finish filters as a predicate over the current row of a list.
bool HistPassesFinish(TDataSet* ds, const THistFilter& filter);

// The total effort of the entries the list counts; 0 when none.
double HistSumme(TZConnection* c, THistKind list, qint64 owner, const THistFilter& filter);
// "(0)" or "(1,5)" in the list's "0.00###" format.
QString HistSumText(double sum);
QString HistAufwandText(double v);

// Effort typed in hours: a decimal number ("," or "."), or hours and minutes
// (and seconds) joined by ":". A leading "-" belongs to the whole value:
// "-1:30" is minus one and a half hours. Empty text: no value (NULL);
// unreadable text: 0.
std::optional<double> ParseAufwand(const QString& text);

// Code texts from the buttons' hints: status hints by value 0..6, B/F hints
// for 0, 1, 3 and the caption for 4.
QString HistStatusText(const QVariant& status, const QStringList& hints);
QString HistFStatusText(const QVariant& fstatus, bool empty, const QStringList& bfTexts);
// Item v of an item list (procedure, billing); empty outside the list.
QString HistItemText(const QVariant& v, const QStringList& items);

// Names of kosten (or kostenpos) rows for the grids: loaded whole on the first
// miss, then one row per unknown ID; NULL, 0 and IDs known to be missing are
// answered without a query.
class TKostenNameCache {
public:
    explicit TKostenNameCache(QString table = QStringLiteral("kosten")) : table_(std::move(table)) {}
    QString Name(TZConnection* c, const QVariant& id);
    void Clear();
    int Queries() const { return queries_; }

private:
    QString table_;
    bool loaded_ = false;
    QHash<qint64, QString> names_;
    QSet<qint64> missing_;
    int queries_ = 0;
};

// Position text "name / symbol / case / article", " / " only between two
// non-empty pieces.
QString HistPosText(const QString& bez, const QString& symbol, const QString& gehause, const QString& artikel);
// Positions of a project or device: (ID, text) sorted as the combo shows them.
QList<QPair<qint64, QString>> HistPositions(TZConnection* c, qint64 projektId);

// The next RMA number from param row 13 (created with "RMA######"), taken
// in one transaction so two workstations never get the same number.
QString NextRMANumber(TZConnection* c, const QDateTime& now = QDateTime::currentDateTime());

// Sets Status of every row the dataset shows, row by row through the dataset,
// in one transaction. A failing post rolls every row back, re-reads the list
// and leaves its controls enabled; the error passes on.
void ChangeAllHistStatus(TDataSet* ds, TZConnection* c, int status);

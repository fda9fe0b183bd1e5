#pragma once
// The document register without widgets: the six release statuses, the list
// statement of each view, the duplicate test of designations, the archive
// flag that version rows follow, and the projects and devices that use a
// document.
#include "platform/core/Color.h"

#include <QList>
#include <QString>

class TDataSet;
class TZAbstractQuery;
class TZConnection;
struct TDeleteCascade;

// One release status (0..5) with its button.
struct TDokuStatus {
    const char* Suffix;   // "NichtFrg" -> spPDokuNichtFrg, spPPDokuNichtFrg, spPGDokuNichtFrg
    const char* Caption;  // "NF"
    const char* Text;     // "nicht freigegeben" (the button's hint)
    int R, G, B;
    TColor Color() const { return TColor(R | (G << 8) | (B << 16)); }
};
constexpr int kDokuStatusCount = 6;
const TDokuStatus& DokuStatus(int value);  // value 0..5
// The status text (the hints of the page's buttons; built-in German when none
// are given); other values as the number.
QString DokuStatusText(int value, const QList<QString>& hints = {});
// The colour of a status cell; clBtnFace outside 0..5.
TColor DokuStatusColor(int value);

// What the register lists.
struct TDokuView {
    bool Archiv = false;        // spPDokuArchiv down
    bool Version = false;       // spPDokuVersion down: the document k with its versions
    qint64 Key = 0;             // k
    bool StatusFilter = false;  // spPDokuFilter down
    QList<int> Statuses;        // checked statuses, in menu order
};
// Sets the list statement (values bound) of qDoku.
void DokuListSQL(TZAbstractQuery& q, const TDokuView& view);
// The status condition of a list (terms joined by " OR ", status 0 admits NULL);
// empty when no status is checked. prefix: "" or "p.".
QString DokuStatusCondition(const QList<int>& statuses, const QString& prefix);

// An active document other than id and id's own version rows whose designation
// equals bez (without regard to case on SQLite and MySQL/MariaDB, whose
// comparisons of text are case-free; exactly on the others); 0 when none.
qint64 DokuFindDuplicate(TZConnection* c, qint64 id, const QString& bez);
// The version rows of document id get its archive flag.
void DokuSpreadArchiv(TZConnection* c, qint64 id, int archiv);
// The projects and devices (projekt IDs) whose current documents link document root.
QList<qint64> DokuUsers(TZConnection* c, qint64 root);
// qDokuB's statement for those users (values bound).
void DokuUsersSQL(TZAbstractQuery& q, const QList<qint64>& users);

// The register's delete: version rows (with their pictures) go, links of
// project and device documents are cleared.
const TDeleteCascade& DokuCascade();

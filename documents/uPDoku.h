#pragma once
// The documents of a project or a device (table projektdoku) without widgets:
// the list joined with the linked register document, the statements that
// write the rows, the rules before a post, the register's documents to choose
// from and the topic filter. One implementation for both twins: they differ
// only in whose ID is in Projekt_ID.
#include <QList>
#include <QPair>
#include <QString>

class TDataSet;
class TZAbstractQuery;
class TZConnection;
class TZUpdateSQL;

// What the list shows.
struct TPDokuView {
    qint64 Owner = 0;           // GetProjektID / GetPGeraetID
    bool Version = false;       // the version family of Root
    qint64 Root = 0;
    bool StatusFilter = false;  // the row's own Status
    QList<int> Statuses;
};
// The list statement (values bound).
void PDokuListSQL(TZAbstractQuery& q, const TPDokuView& view);
// uPDoku / uPGDoku: every projektdoku column but ID is written; the register
// columns never; the posted row is read back with the list's columns.
void SetupPDokuUpdate(TZUpdateSQL& u);
// The columns of the register document the list carries (read-only).
const QStringList& PDokuRegisterColumns();

// Before a post: an empty designation of a row that takes its values from the
// register gets the register's; QuelleDoku goes back to 0 without a link.
// Returns false when the designation is still empty (the caller refuses).
bool PDokuPrepareRow(TDataSet* ds);

// The active register documents with a designation (FillcboDoku), sorted
// without regard to case: designation and ID.
QList<QPair<QString, qint64>> DokuChoices(TZConnection* c);

// The topic filter of the list: the row's own topic or its register document's.
struct TPDokuThemaFilter {
    bool On = false;
    QString Thema;
    bool Matches(TDataSet* row) const;
};

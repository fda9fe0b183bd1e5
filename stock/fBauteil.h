#pragma once
// "Inventarliste": a modal list with one grid over one of four prepared
// queries (the inventory of every variant with its stock rows, the movement
// journal, documents, the barcode test), a print button and a close button.
// A double click chooses the row (OK). The creator picks the query (d), may
// replace its SQL and the caption, sets StartID, shows it and reads the row.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

#include <QHash>

class QPushButton;
class QToolButton;
class TDBGrid;
class TZConnection;

class TfrmBauteil : public TForm {
public:
    TfrmBauteil(QWidget* owner, TZConnection* db);
    ~TfrmBauteil() override;

    qint64 StartID = 0;  // part to locate when shown (BID, else Bauteil_ID)
    TZReadOnlyQuery qry, qryLBew, qryDoku, qryBarc;
    TDataSource d;
    TDBGrid* grd = nullptr;
    QPushButton* btnClose = nullptr;
    QToolButton* spPrint = nullptr;

    // The query the grid shows (qry unless the creator chose another).
    TZReadOnlyQuery* Shown() const;
    void Use(TZReadOnlyQuery* query);
    // Writes the shown list as an HTML page (a fresh file in the user's own
    // output folder), opens it and returns its path.
    QString spPrintClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Configure(TDataSet* ds);
    QString LookupName(const QString& table, qint64 id);
    // The newest row of StartID in the journal (0: the part has none), for
    // the inventory 0 when the part is not listed; -1 when only a search tells.
    qint64 NewestRowOf(TZReadOnlyQuery* q);
    TZConnection* db_;
    QHash<QString, QString> names_;  // "table:id" -> Bezeichnung
};

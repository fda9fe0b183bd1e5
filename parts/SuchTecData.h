#pragma once
// The technical-data rows of the search page: filter rows (one
// TfrmSuchTecDataInline per row, added by "Technische Daten", removed by its
// own button) that narrow the part search and add their field as a result
// column, and the read-only display of the selected hit's technical data.
#include <QList>
#include <QObject>

class QSplitter;
class QWidget;
class TSearchPage;
class TZConnection;
class TZReadOnlyQuery;
class TfrmSuchTecDataInline;
class TfrmTecDataShowInline;

class TSuchTecData : public QObject {
public:
    TSuchTecData(TSearchPage* page, TZConnection* db);

    QList<TfrmSuchTecDataInline*> SuchTecDataList;
    QWidget* panSuchTecDataR = nullptr;
    QSplitter* Splitter71 = nullptr;
    TfrmTecDataShowInline* SuchTecDataShow = nullptr;

    void spSTecDataClick();
    void FreeTecData(int index);
    // The result column names of the rows: a name used twice gets 1, 2 ... ("Gain", "Gain1").
    QStringList ColumnNames() const;

private:
    void Arrange();
    void DecorateFields(TZReadOnlyQuery* query);
    int RowHeight() const;
    TSearchPage* page_;
    TZConnection* db_;
};

#pragma once
// The positions that use the current part, on the parts tab's "Projekte"
// sub-page: a filter by variant ("*" all), "Nur aktuelle Projekte" without
// the version records, a jump to the row's variant and to its project. The
// list (qBProjekt) is this page's own; the parts page asks it to read for the
// current part through PageServices().PartProjects.
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <memory>

class QCheckBox;
class QComboBox;
class QToolButton;
class QWidget;
class TDataSource;
class TDBGrid;
class TZReadOnlyQuery;

class TBProjektList : public QObject {
public:
    // tabBProjekt: the parts tab's sheet the list fills.
    TBProjektList(QWidget* tabBProjekt, QObject* parent);
    ~TBProjektList() override;

    std::unique_ptr<TZReadOnlyQuery> qBProjekt;  // Tag: the part read
    std::unique_ptr<TDataSource> dsBProjekt;
    TDBGrid* grdBProjekt = nullptr;
    QToolButton* spGotoProjekt1 = nullptr;

    QComboBox* cboBProjektCase = nullptr;
    QCheckBox* chkBProjektAkt = nullptr;
    QToolButton* spGotoLager2 = nullptr;
    // A variant the next open preselects; 0 none.
    qint64 BProjektVarianteID = 0;

    void DoOpenBProjekt();
    void CaseChange();       // cboBProjektCaseChange
    void DataChange();       // dsBProjektDataChange
    void GotoLager();        // spGotoLager2Click
    void GotoProjekt();      // spGotoProjekt1, double click

private:
    void CreateDataset();
    QPointer<QWidget> tab_;
};

// The statement of the list: the part's positions with their version and
// their owner's open quantity; variant 0 all; current: no version records.
QString BProjektSQL(qint64 variant, bool current);

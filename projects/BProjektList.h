#pragma once
// The positions that use the current part, on the parts tab's "Projekte"
// sub-page: a filter by variant ("*" all), "Nur aktuelle Projekte" without
// the version records, and a jump to the row's variant.
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QCheckBox;
class QComboBox;
class QToolButton;
class QWidget;
class TPartsPage;

class TBProjektList : public QObject {
public:
    explicit TBProjektList(TPartsPage* parts);
    ~TBProjektList() override;

    QComboBox* cboBProjektCase = nullptr;
    QCheckBox* chkBProjektAkt = nullptr;
    QToolButton* spGotoLager2 = nullptr;
    // A variant the next open preselects; 0 none.
    qint64 BProjektVarianteID = 0;

    void DoOpenBProjekt();
    void CaseChange();       // cboBProjektCaseChange
    void DataChange();       // dsBProjektDataChange
    void GotoLager();        // spGotoLager2Click

private:
    TPartsPage* parts_;
    QPointer<QWidget> tab_;
};

// The statement of the list: the part's positions with their version and
// their owner's open quantity; variant 0 all; current: no version records.
QString BProjektSQL(qint64 variant, bool current);

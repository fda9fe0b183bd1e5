#pragma once
// Connects controls to a dataset. Controls register a data link and hear of
// changes; DisableControls on the dataset mutes them.
#include "platform/db/DataSet.h"

#include <QVector>
#include <functional>

class TDataLink {
public:
    virtual ~TDataLink();
    virtual void DataEvent(TDataEvent e, TField* field) = 0;
    TDataSource* Source() const { return source_; }

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

class TDataSource {
public:
    explicit TDataSource(TDataSet* ds = nullptr, const QString& name = {});
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    QString Name;
    TDataSet* DataSet() const { return dataset_; }
    void SetDataSet(TDataSet* ds);
    TDataSetState State() const { return dataset_ ? dataset_->State() : dsInactive; }
    bool Enabled = true;
    // When set, the bound controls may not edit even if the dataset could.
    bool AutoEdit = true;

    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    std::function<void(TDataSource*, TField*)> OnDataChange;  // scroll, row or field change
    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*)> OnUpdateData;

    // Called by the dataset.
    void Notify(TDataEvent e, TField* field);

private:
    TDataSet* dataset_ = nullptr;
    QVector<TDataLink*> links_;
};

/*
 * Passes the events of one dataset on to the registered links, then to the matching callback.
 * SetDataSet detaches from the old dataset, attaches to the new one and tells the links of both
 * the new rows and the new state. A link belongs to at most one source, and each side clears the
 * other's pointer when destroyed, so either may go first.
 */
#include "platform/db/DataSource.h"

TDataLink::~TDataLink()
{
    if (source_) source_->RemoveLink(this);
}

TDataSource::TDataSource(TDataSet* ds, const QString& name) : Name(name) { SetDataSet(ds); }

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);  // links hear that their rows are gone before they lose the source
    for (TDataLink* l : links_) l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds)
{
    if (ds == dataset_) return;
    if (dataset_) dataset_->DetachDataSource(this);
    dataset_ = ds;
    if (dataset_) dataset_->AttachDataSource(this);
    Notify(TDataEvent::deDataSetChange, nullptr);
    Notify(TDataEvent::deUpdateState, nullptr);
}

void TDataSource::AddLink(TDataLink* link)
{
    if (link->source_ == this) return;
    if (link->source_) link->source_->RemoveLink(link);
    link->source_ = this;
    links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link)
{
    links_.removeAll(link);
    if (link->source_ == this) link->source_ = nullptr;
}

void TDataSource::Notify(TDataEvent e, TField* field)
{
    if (!Enabled) return;
    // A link may remove itself or another while handling the event. The loop runs over a copy, and
    // the contains check skips removed links before their pointers are used.
    const QVector<TDataLink*> links = links_;
    for (TDataLink* l : links)
        if (links_.contains(l)) l->DataEvent(e, field);
    switch (e) {
    case TDataEvent::deUpdateState:
        if (OnStateChange) OnStateChange(this);
        break;
    case TDataEvent::deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
        if (OnDataChange) OnDataChange(this, e == TDataEvent::deFieldChange ? field : nullptr);
        break;
    default: break;
    }
}

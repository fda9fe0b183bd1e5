#pragma once
// A dataset over rows held in memory, with fields defined at run time.
#include "platform/db/DataSet.h"

class TMemDataset : public TDataSet {
public:
    explicit TMemDataset(const QString& name = {}) : TDataSet(name) {}

    // Field definitions take effect at the next Open (or CreateTable).
    void AddFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false);
    void ClearFieldDefs();
    void CreateTable() { Open(); }
    // Empties the rows; the dataset stays open.
    void Clear();

protected:
    void InternalOpen(QVector<FieldDef>& defs) override;
    bool InternalFetch(int maxRows, std::vector<TRecordData>& out) override;
    void InternalClose() override;
    void InternalInsert(QVector<QVariant>& values) override;
    void InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values) override;
    void InternalDelete(const QVector<QVariant>& values) override;
    void InternalRefresh() override {}
    bool RefreshRereads() const override { return false; }

private:
    QVector<FieldDef> defs_;
    qint64 nextKey_ = 1;
};

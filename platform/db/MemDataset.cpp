/*
 * Serves a dataset whose rows exist only in the base class's store: opening hands over the fields
 * defined beforehand, and the fetch and write hooks have nothing to pass on.
 */
#include "platform/db/MemDataset.h"

#include "platform/core/Exceptions.h"

void TMemDataset::AddFieldDef(const QString& name, TFieldType type, int size, bool required)
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot change the fields of an open dataset"));
    defs_.push_back({name, type, size, required, false});
}

void TMemDataset::ClearFieldDefs()
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot change the fields of an open dataset"));
    defs_.clear();
}

void TMemDataset::Clear()
{
    if (!Active()) return;
    // Reopening starts without rows but with the same fields, since defs_ outlives the close.
    Close();
    Open();
}

void TMemDataset::InternalOpen(QVector<FieldDef>& defs) { defs = defs_; }

// Rows live only in the dataset's own record store: nothing to fetch.
bool TMemDataset::InternalFetch(int, std::vector<TRecordData>&) { return false; }

void TMemDataset::InternalClose() {}
void TMemDataset::InternalInsert(QVector<QVariant>&) {}
void TMemDataset::InternalModify(const QVector<QVariant>&, QVector<QVariant>&) {}
void TMemDataset::InternalDelete(const QVector<QVariant>&) {}

#pragma once
// Cached lists of names and IDs per table and condition (the combo boxes of
// the pages), re-read only when the table changed; and the copy of a record's
// values into another record, column by column.
#include "platform/core/StringList.h"

#include <QString>

class TDataSet;
class TField;

class TLookupDat {
public:
    TLookupDat(int index, const QString& table, const QString& keyField, const QString& textField,
               const QString& where, bool addEmpty);

    bool AddEmpty = false;
    double LastChange = 0;  // newest change time seen at the last successful read
    QString TextField;
    QString KeyField;
    int Index = 0;
    TStringList List;  // the text with the key as the item's object
    QString TableName;
    bool Changed = false;
    QString Where;  // condition without WHERE; written by the program, not by users
    qint64 LastCount = -1;  // rows at the last successful read
    QString LastSource;  // the database the list was read from

    // Re-reads the list when the newest change time or the row count differs
    // from the last read, or another database is open; true when it did.
    bool Update();
};

// The cached entry for the table, text column, condition and empty-entry
// flag (the key column takes no part in the search), brought up to date.
TLookupDat* GetLookupList(const QString& table, const QString& keyField, const QString& textField,
                          const QString& where, bool addEmpty);
TLookupDat* GetLookupList(const QString& table, const QString& keyField, const QString& textField, bool addEmpty);
// Number of cached entries (the next entry's Index).
int LookupDatCount();

// Copies the current record of source into destination's current record
// (put into edit state), leaving ID, Foto_ID, IDGUID and IDGUIDT alone.
void CopyRecordFields(TDataSet* source, TDataSet* destination);
void CopyFieldValue(TField* source, TField* destination);
QString FieldTypeName(int type);

#pragma once
// The dataset: a cursor over rows with fields, states, editing, events,
// bookmarks, client-side sorting and filters, and notification of the data
// sources bound to it. Kinds differ only in where rows come from and go to
// (TZQuery, TZReadOnlyQuery, TMemDataset).
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
using enum TDataSetState;

enum class TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// Change events sent to data sources.
enum class TDataEvent {
    deFieldChange,     // a field value of the current row changed (field given)
    deRecordChange,    // the current row's values changed (post, cancel, refresh of the row)
    deDataSetChange,   // rows or structure changed: controls re-read everything
    deDataSetScroll,   // the cursor moved
    deLayoutChange,    // field order or visibility changed
    deUpdateRecord,    // before post: controls write pending input into the fields
    deUpdateState      // the state changed
};

// A stable reference to a row that survives sorting and filtering.
struct TBookmark {
    qint64 id = -1;
    bool Valid() const { return id >= 0; }
    bool operator==(const TBookmark& o) const { return id == o.id; }
};

// A row as kinds hand it over and as edits and handlers see it: the values by
// field number plus a serial for bookmarks. Kept rows are stored encoded.
struct TRecordData {
    qint64 serial = 0;
    QVector<QVariant> values;
};

class TDataSet {
public:
    using Event = std::function<void(TDataSet*)>;

    explicit TDataSet(const QString& name = {});
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name;
    int Tag = 0;

    // Opening and closing
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool IsEditing() const { return state_ == dsEdit || state_ == dsInsert; }

    // Fields
    int FieldCount() const { return int(fields_.size()); }
    TField* Fields(int i) const { return fields_.at(i); }
    TField* FindField(const QString& name) const;  // case-insensitive
    TField* FieldByName(const QString& name) const;  // raises EDatabaseError when missing
    QStringList FieldNames() const;
    // Persistent definitions used at the next open: a calculated field, or
    // display properties applied to a data field of that name.
    // Persistent fields survive closes and re-opens with their handlers and
    // display properties. Once a data field is added, the dataset shows only
    // its persistent fields; otherwise every column gets a field.
    TField* AddField(const QString& name, TFieldType type, int size = 0);
    TField* AddCalculatedField(const QString& name, TFieldType type, int size = 0);
    void MoveField(TField* field, int newIndex);

    // Cursor
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the distance moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    int RecNo() const;  // 1-based, 0 when empty
    void SetRecNo(int recNo);
    int RecordCount();  // fetches every row
    int LoadedCount() const;  // rows fetched so far (visible through the filter)
    qint64 KeptBytes() const;  // heap the kept rows take (buffers and row entries)
    bool AllFetched() const { return allFetched_; }
    // For walks that read each row once (exports, backups): rows behind the
    // cursor are let go as new blocks come in, so memory stays flat. Going
    // back before the kept rows re-reads from the start.
    bool UniDirectional() const { return uniDirectional_; }
    void SetUniDirectional(bool on) { uniDirectional_ = on; }

    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& b) const;
    void GotoBookmark(const TBookmark& b);

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    // Re-reads only the current row from the database (after a post that the
    // server completes, such as a new key or computed columns).
    void RefreshCurrentRow();
    void CheckBrowseMode();  // posts a pending edit
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    virtual bool CanModify() const;

    // Controls
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Client-side sort: "Name;Menge DESC" style list, empty for the stored order.
    QString SortedFields() const { return sortedFields_; }
    void SetSortedFields(const QString& fields);
    // Client-side filter as a predicate over the current row.
    std::function<bool(TDataSet*)> OnFilterRecord;
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    void ApplyFilter();  // re-evaluates the predicate

    // Row access for views (grids): the row at a visible position, fetched on demand.
    int RowCountHint() const;  // loaded rows; grids ask for more as they scroll
    bool FetchMore();  // loads the next block, false when nothing more came
    QVariant RowValue(int row, int fieldNo);  // value by visible position, fetching as needed
    QString RowDisplayText(int row, TField* field);
    int CurrentRow() const { return cur_; }  // 0-based visible position, -1 when empty
    // Temporarily moves the cursor without events (grids paint other rows).
    class TRowScope {
    public:
        TRowScope(TDataSet* ds, int row);
        ~TRowScope();
    private:
        TDataSet* ds_;
        int saved_;
        bool active_;
    };

    // Events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeScroll, AfterScroll;
    Event BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeRefresh, AfterRefresh;
    Event OnCalcFields;
    using ErrorHandler = std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)>;
    ErrorHandler OnPostError;
    // For every dataset: a post refused because someone else changed the row
    // (ERowChangedError). daRetry writes over it, daAbort leaves silently.
    static ErrorHandler OnRowChanged;
    ErrorHandler OnDeleteError;
    // For every dataset: leaving a record whose save was refused (a new
    // record, another row) asks first: save it, drop it, or stay on it.
    enum class TLeaveAnswer { Save, Drop, Stay };
    static std::function<TLeaveAnswer(TDataSet*)> OnLeaveUnsaved;
    // The record being edited was refused by its last save.
    bool SaveRefused() const { return IsEditing() && saveRefused_; }

    // Data sources
    void AttachDataSource(TDataSource* ds);
    void DetachDataSource(TDataSource* ds);
    const QVector<TDataSource*>& DataSources() const { return sources_; }

    // Called by fields
    QVariant FieldValue(const TField* f) const;
    QVariant FieldOldValue(const TField* f) const;
    // The stored row of the field's current value, or null when the value
    // lives elsewhere (edit buffer, calculation, filter) or there is no row.
    const uint8_t* FieldBuffer(const TField* f) const;
    void SetFieldValue(TField* f, const QVariant& v);
    void NotifyLayoutChange();
    void DataEvent(TDataEvent e, TField* field = nullptr);

protected:
    // What a kind provides.
    struct FieldDef {
        QString name;
        TFieldType type = TFieldType::ftString;
        int size = 0;
        bool required = false;
        bool readOnly = false;
    };
    virtual void InternalOpen(QVector<FieldDef>& defs) = 0;  // prepare the source, describe columns
    virtual bool InternalFetch(int maxRows, std::vector<TRecordData>& out) = 0;  // false: no more rows
    // Rows already encoded (see ColumnFieldType and ConvertToColumn): 1 more
    // rows follow, 0 no more, -1 the kind reads its rows only as QVariants.
    virtual int InternalFetchEncoded(int, std::vector<TStoredRow>&) { return -1; }
    // The type a column's values are stored as; ftUnknown: kept as read.
    TFieldType ColumnFieldType(int column) const
    {
        return column < int(columnTypes_.size()) ? columnTypes_[size_t(column)] : TFieldType::ftUnknown;
    }
    // A value read for a column, in the form the dataset keeps it.
    QVariant ConvertToColumn(int column, const QVariant& v) const;
    virtual void InternalClose() = 0;
    // Writes a row; values are updated in place with the re-read row.
    virtual void InternalInsert(QVector<QVariant>& values) = 0;
    virtual void InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values) = 0;
    virtual void InternalDelete(const QVector<QVariant>& values) = 0;
    // Re-reads all rows; the default closes and reopens the source.
    virtual void InternalRefresh();
    // Re-reads one row in place; false when the row is gone. Default: unchanged.
    virtual bool InternalRefreshRow(QVector<QVariant>&) { return true; }
    virtual int FetchBlockSize() const { return 200; }
    virtual bool RefreshRereads() const { return true; }  // false: rows live only here
    // The field that names a record across a re-read; empty: all its values do.
    virtual QString RecordKeyField() const { return {}; }
    virtual bool WriteAllowed() const { return true; }

    TDataSetState state_ = dsInactive;
    // The user chose to write over another's change: the next modify skips its check.
    bool overwriteChanged_ = false;
    bool saveRefused_ = false;
    // The serial of the current row (of the row being posted during a write), 0 when none.
    qint64 CurrentSerial() const;
    // Changes a kept row's values in place (a key and defaults the database
    // gave a row written later than its post); false when the row is gone.
    bool ChangeStoredRow(qint64 serial, const std::function<void(QVector<QVariant>&)>& change);
    // The next open takes the column order of the statement (its text changed);
    // field objects of the same name are still kept with their handlers.
    void ResetFieldOrder() { resetOrder_ = true; }

private:
    friend class TField;
    void Reopen(bool keepPosition);
    bool EnsureRow(int row);  // fetches until the visible row exists
    void FetchAll();
    void FetchFirstRows();  // the fetch path shared by open and re-open
    void AppendFetched(std::vector<TRecordData>& rows);
    bool FetchBlock(int maxRows);  // false: no more rows
    TStoredRow* RecordAt(int row);
    const TStoredRow* RecordAt(int row) const;
    const QVector<QVariant>& RowValues(int row) const;  // decoded, through the cache
    void StoreValues(TStoredRow& row, const QVector<QVariant>& values);
    int VisibleCount() const;
    void RebuildView();
    bool PassesFilter(const TRecordData& rec);
    void CalcFields(TRecordData& rec);
    void BuildFields(const QVector<FieldDef>& defs);
    void BuildFieldsFrom(const QVector<FieldDef>& defs);
    void ClearRows();
    QVariant Convert(const TField* f, const QVariant& v) const;
    void NormalizeRow(QVector<QVariant>& values) const;  // stored values to the field types
    void SetState(TDataSetState s);
    void MoveTo(int row, bool events);
    void RewindTo(int absoluteRow);
    void RemoveVisibleRow(int row);
    void ScrollTo(int row);
    void CheckActive() const;
    void CheckCanModify() const;
    void BeginInsert(bool append);
    void DoPost();
    bool TryWrite(const ErrorHandler& handler, const std::function<void()>& write);
    int RecordIndexOfSerial(qint64 serial) const;
    void RunBefore(const Event& e);
    void RunAfter(const Event& e);
    void FinishEdit();
    // The current record after an operation that may have changed it.
    void ScrolledFrom(qint64 serialBefore);
    QVariant CurrentRecordKey() const;  // invalid when there is no current record
    void ReturnToRecord(const QVariant& key);

    QString sortedFieldsRaw_;
    QString sortedFields_;
    bool filtered_ = false;
    bool readOnly_ = false;
    int disableCount_ = 0;
    bool pendingChange_ = false;

    std::vector<TField*> fields_;  // in display order
    std::vector<TField*> persistent_;  // fields defined in code, kept over closes
    std::vector<std::unique_ptr<TField>> owned_;  // every live field object
    QHash<QString, TField*> fieldIndex_;  // lower-case name to field
    std::vector<TStoredRow> records_;  // fetched rows, in fetch order
    mutable TRowCache cache_;
    QVector<int> view_;  // visible order when sorted or filtered
    bool useView_ = false;
    bool allFetched_ = false;
    int cur_ = -1;  // visible position
    bool bof_ = true;
    bool eof_ = true;
    qint64 nextSerial_ = 1;
    TRecordData editBuffer_;
    QVector<QVariant> oldValues_;
    int insertRow_ = -1;  // visible position of a pending insert
    qint64 insertFrom_ = 0;  // serial of the record current before it
    int otherRows_ = 0;  // row scopes reading a row other than the one being edited
    bool inCalc_ = false;
    const TRecordData* probe_ = nullptr;  // row read by filter and calc handlers
    int calcSlots_ = 0;  // values per record: columns, then calculated fields
    std::vector<TField*> dataFields_;  // fields backed by a column
    std::vector<TField*> columnFields_;  // by column: its field, or null
    std::vector<TFieldType> columnTypes_;  // by column: its field's type, ftUnknown without one
    bool hasCalc_ = false;
    bool uniDirectional_ = false;
    bool resetOrder_ = false;
    // What the last field build saw: the columns, the fields' order, the defined fields.
    QVector<FieldDef> builtDefs_;
    std::vector<TField*> builtFields_;
    size_t builtPersistent_ = 0;
    int dropped_ = 0;  // rows let go before the first kept one
    TRecordData* calcTarget_ = nullptr;
    QVector<TDataSource*> sources_;
};

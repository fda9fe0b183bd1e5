#pragma once
// Data-aware controls. Each is bound to a data source and a field name, shows
// the field of the current row, and writes what the user typed back into the
// field: typing puts the dataset into edit state (when the data source's
// AutoEdit is on and the dataset can modify), and the value is written on
// deUpdateRecord (before a post), when the control loses the focus, and on
// Enter. The controls follow DisableControls (the dataset mutes their events)
// and are read-only when the field, the dataset or the control is.
//
// NULL stays apart from "" and 0: an untouched control writes nothing, and
// an emptied control writes NULL to a non-text field (and "" to a text field).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

class TDataSource;
class TDataSet;
class TField;
class TFieldDataLink;

// The binding every control holds: data source, field name, edit state.
class TDBBinding {
public:
    TDBBinding(QWidget* control, std::function<void()> load, std::function<void()> save);
    ~TDBBinding();

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* ds);
    const QString& DataField() const { return fieldName_; }
    void SetDataField(const QString& name);
    TField* Field() const;  // nullptr when unbound or the dataset has no such field
    TDataSet* DataSet() const;

    bool ReadOnly = false;  // the control's own read-only flag
    // Whether the control may change the field now or after an Edit.
    bool CanModify() const;
    // Puts the dataset in edit state if needed and allowed; true when editable.
    bool Edit();
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // The user changed the control: puts the dataset in edit state and marks
    // the input, or shows the stored value again when editing is refused.
    bool UserChanged();
    // Writes a pending change into the field.
    // Writes a changed text into the field. A text the field cannot hold
    // raises EFieldValueError and brings the cursor back into the control,
    // unless the cursor is just leaving it (told when the record is saved).
    void UpdateRecord(bool leaving = false);
    // Re-reads the field (drops a pending change).
    void Reload();
    bool Loading() const { return loading_; }
    // A choice (combo or check box) cannot be shown read-only: it is disabled
    // while its field, dataset or the control itself is read-only, and enabled
    // again when that ends, unless someone else disabled it meanwhile.
    bool DisableWhenReadOnly = false;
    // The field, the open dataset or the control refuses changes.
    bool SourceReadOnly() const;

private:
    void FollowReadOnly();
    bool disabledByRule_ = false;
    friend class TFieldDataLink;
    void DataEvent(int e, TField* field);
    QWidget* control_;
    std::function<void()> load_, save_;
    std::unique_ptr<TFieldDataLink> link_;
    QString fieldName_;
    bool modified_ = false;
    bool loading_ = false;
    bool writing_ = false;
};

// Common surface of the controls (SetDataSource / SetDataField / Field ...).
#define VANTO_DB_CONTROL_API                                                        \
    TDataSource* DataSource() const { return binding_.DataSource(); }               \
    void SetDataSource(TDataSource* ds) { binding_.SetDataSource(ds); }             \
    const QString& DataField() const { return binding_.DataField(); }               \
    void SetDataField(const QString& name) { binding_.SetDataField(name); }         \
    TField* Field() const { return binding_.Field(); }                              \
    bool ReadOnly() const { return binding_.ReadOnly; }                             \
    void SetReadOnly(bool on) { binding_.ReadOnly = on; binding_.Reload(); }        \
    bool Modified() const { return binding_.Modified(); }                           \
    void UpdateRecord() { binding_.UpdateRecord(); }                                \
    TDBBinding& Binding() { return binding_; }                                      \
    int Tag = 0;

class TDBEdit : public QLineEdit {
public:
    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = {});
    ~TDBEdit() override;
    VANTO_DB_CONTROL_API

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Load();
    void Save();
    TDBBinding binding_;
};

class TDBMemo : public QPlainTextEdit {
public:
    explicit TDBMemo(QWidget* parent = nullptr, const QString& name = {});
    ~TDBMemo() override;
    VANTO_DB_CONTROL_API

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Load();
    void Save();
    TDBBinding binding_;
};

// Checked when the field's text equals ValueChecked (a boolean field: when
// true), unchecked for ValueUnchecked. NULL shows partially checked when
// AllowGrayed is set, else unchecked; clicking writes at once.
class TDBCheckBox : public QCheckBox {
public:
    explicit TDBCheckBox(QWidget* parent = nullptr, const QString& name = {});
    ~TDBCheckBox() override;
    VANTO_DB_CONTROL_API
    // ';' separates alternatives; the first is written.
    QString ValueChecked = QStringLiteral("1");
    QString ValueUnchecked = QStringLiteral("0");
    bool AllowGrayed = false;

protected:
    void nextCheckState() override;

private:
    void Load();
    void Save();
    TDBBinding binding_;
};

// An editable combo box that stores its text; Items are the proposals.
class TDBComboBox : public QComboBox {
public:
    explicit TDBComboBox(QWidget* parent = nullptr, const QString& name = {});
    ~TDBComboBox() override;
    VANTO_DB_CONTROL_API
    // Runs as the list is about to open, before it is shown: it may fill the
    // list or put the row into edit mode.
    std::function<void()> OnDropDown;
    // Without a list the control is a plain edit: no arrow, no list.
    void SetSimpleStyle(bool on);
    bool SimpleStyle() const { return simple_; }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showPopup() override;

private:
    void Load();
    void Save();
    TDBBinding binding_;
    bool simple_ = false;
};

// A list from a second data source (ListSource: KeyField values shown as
// ListField texts); stores the key of the chosen entry in DataField. The list
// is re-read when the list dataset changes.
class TDBLookupComboBox : public QComboBox {
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr, const QString& name = {});
    ~TDBLookupComboBox() override;
    VANTO_DB_CONTROL_API

    TDataSource* ListSource() const;
    void SetListSource(TDataSource* ds);
    QString KeyField;
    QString ListField;
    void SetKeyField(const QString& f) { KeyField = f; ReloadList(); }
    void SetListField(const QString& f) { ListField = f; ReloadList(); }
    QVariant KeyValue() const;  // of the shown entry, invalid when none
    void ReloadList();

protected:
    void showPopup() override;

private:
    class TListLink;
    void Load();
    void Save();
    void Chosen(int index);
    TDBBinding binding_;
    std::unique_ptr<TListLink> listLink_;
    QVector<QVariant> keys_;
};

class TDBText : public QLabel {
public:
    explicit TDBText(QWidget* parent = nullptr, const QString& name = {});
    ~TDBText() override;
    VANTO_DB_CONTROL_API

private:
    void Load();
    TDBBinding binding_;
};

#pragma once
// The technical-data frame: an embedded form that shows a record's technical
// data as name/value rows. An editable frame is bound to the TecData field of
// a dataset; a read-only frame is fed by its owner. The supplier list of a
// record is shown below the attributes and never edited.
#include "platform/forms/Form.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QWidget;
class TDataSet;
class TDataSource;
class TField;
class TTecDataGrid;
struct TTecData;

class TfrmTecDataShowInline : public TForm {
public:
    explicit TfrmTecDataShowInline(QWidget* owner);
    ~TfrmTecDataShowInline() override;

    // Creates a frame filling Parent, named after the frame's own name + "_" + Name.
    static TfrmTecDataShowInline* AddTecDataShow(QWidget* parent, const QString& name, bool readOnly);

    // The owner's read-only wish; the frame is read-only also while its dataset or field is.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly = true;
    // Binds the frame to a memo field; the frame follows its dataset itself
    // (reload on scroll and change, write-back before every post).
    void SetTecDataField(TField* field);
    // The same by name, for a dataset whose fields exist only once it is open.
    void SetTecDataField(TDataSet* dataset, const QString& fieldName);
    void UpdateTecData(bool force, qint64 id);
    void SetTecDataJ(const TTecData* data);
    void SetTecDataS(const QString& text);
    void SetTecDataI(qint64 variantId);
    // Writes the grid into the field and adds its new names to the known names.
    void TecDataSaveParam();
    void ClearSelection();

    // Opens the template definitions; set by whoever provides that dialog.
    static std::function<void(QWidget* owner)> ShowTemplateDefinitions;
    // The distributor look-up of the variants' frame (online services): the
    // supplier row it would ask for (0: none), and the look-up itself, true
    // when it wrote the variant.
    static std::function<qint64(qint64 variantId)> WebLookupRow;
    static std::function<bool(QWidget* owner, qint64 variantId, qint64 supplierRow)> WebLookup;
    void mnTecVWebClick();

    QString ShowName;
    QWidget* HostControl = nullptr;
    TField* TecDataField = nullptr;
    TDataSet* TecDataSet = nullptr;
    TField* TecDataIDField = nullptr;
    qint64 RecordID = 0;
    qint64 LastVariantID = -1;
    int SupplierRowStart = 0;  // first row of the supplier list; the row count when none

    QWidget* panTopRO = nullptr;
    QWidget* panTopEd = nullptr;
    QLabel* lbTecData = nullptr;
    QCheckBox* chkTecEdit = nullptr;
    QToolButton* spTecDataVorl = nullptr;
    QTableWidget* veTecData = nullptr;
    QMenu* popTecV = nullptr;
    QAction *mnTecN = nullptr, *mnTecVKonfig = nullptr, *mnTecVAdd = nullptr, *mnTecVUp = nullptr,
            *mnTecVDown = nullptr, *mnTecVWeb = nullptr, *mnTecDelete = nullptr;

    bool Modified() const { return modified_; }
    qint64 GridTag() const { return gridTag_; }
    // The names the name drop-down of a row offers (an empty first entry).
    QStringList NameChoices(int row) const;

    void chkTecEditChange();
    void lbTecDataClick();
    void veTecDataExit();
    void spTecDataVorlClick();
    void popTecVPopup();
    void mnTecVorlageClick(qint64 templateId);
    void mnTecVAddClick();
    void MoveRow(int row, int delta);
    void mnTecDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void AppendRow(const QString& name, const QString& value, bool supplier);
    void FillRows(const TTecData& data, bool withSupplier);
    void PutIntoEdit(bool allowAppend);
    void CellEdited();
    void WarnOfDuplicateName(QTableWidgetItem* item);
    int SelectedDataRow() const;
    void SaveColumnWidth();
    void ResolveFields();
    QString fieldName_;
    QString WidthKey() const;

    TTecDataGrid* grid_ = nullptr;
    std::unique_ptr<TDataSource> source_;
    qint64 gridTag_ = -1;
    bool modified_ = false;
    bool loading_ = false;
    bool ownerReadOnly_ = true;
    void FollowReadOnly();
    // The grid's texts, and what they were when edit mode came on.
    QStringList GridTexts() const;
    QStringList editStartTexts_;
    int storedWidth_ = 0;
    qint64 failedId_ = -1;  // the record whose text failed last: its error is shown once
    QString failedText_;
    QString layoutFile_;  // kept: the shell forgets it before its children go
};

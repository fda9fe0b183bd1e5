#pragma once
// "Ersatz/Verwandte Bauteile": the groups of interchangeable variants, the
// variants of the group under the cursor, and putting the caller's variant
// into a group (OK) or out of its group (No).
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDBText;
class TZConnection;

class TfrmBVerwandt : public TForm {
public:
    explicit TfrmBVerwandt(QWidget* owner = nullptr, TZConnection* db = nullptr);
    ~TfrmBVerwandt() override;

    qint64 VerwandtVarianteID = 0;
    qint64 VerwandtGruppeID = 0;

    TZQuery qVerwandt;
    TDataSource dsVerwandt;
    TZReadOnlyQuery qBauteil;
    TDataSource dsBauteil;

    QLineEdit *edBauteil = nullptr, *edGFilter = nullptr;
    TDBEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr;
    TDBText* dbtID = nullptr;
    TDBGrid *grdVerw = nullptr, *DBGrid2 = nullptr;
    QToolButton *spVNew = nullptr, *spVSave = nullptr, *spVDelete = nullptr, *spVAbort = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnRemove = nullptr;

    // The group under the cursor, 0 when none.
    qint64 CurrentGroup() const;
    void edGFilterChange();
    void spVNewClick();
    void spVDeleteClick();
    void spVAbortClick();
    void btnOKClick();
    void btnRemoveClick();
    void DBGrid2DblClick();
    // Ctrl+A/D/F/N/S and Escape; true when the key was used.
    bool FormKeyPress(int key, Qt::KeyboardModifiers mods);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void SetButtons();
    void qVerwandtBeforePost(TDataSet* ds);
    void qVerwandtBeforeDelete(TDataSet* ds);
    TZConnection* db_;
    bool shown_ = false;
};

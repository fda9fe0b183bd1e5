#pragma once
// "Bauteile automatisch generieren": lists the names of a value series,
// lets the user untick some, and creates for every ticked name a part of the
// chosen type, a variant per chosen package and optionally an empty stock
// row in a chosen box (uBauteilSerie does the writing).
#include "platform/forms/Form.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TZConnection;

class TfrmBauteilErzeuge : public TForm {
public:
    explicit TfrmBauteilErzeuge(QWidget* owner = nullptr, TZConnection* db = nullptr);

    QComboBox *cboReihe = nullptr, *cboFaktor = nullptr, *cboEinheit = nullptr, *cboCase = nullptr,
              *cboKiste = nullptr;
    QLineEdit *edEinheit = nullptr, *edPrefix = nullptr, *edTyp = nullptr;
    QToolButton *spBauteilTyp = nullptr, *spCaseAdd = nullptr;
    QListWidget *lstVorschau = nullptr, *lstCase = nullptr;
    QPushButton *btnAnlegen = nullptr, *btnCancel = nullptr;

    // The type node chosen (edTyp's tag) and the caller's services: the type
    // picker (preselected node, the chosen one or 0), the path of a node, the
    // part type to preselect when none is chosen, and the refresh of the
    // page's lists after a run.
    qint64 TypID = 0;
    std::function<qint64(qint64 preselect)> ChooseTyp;
    std::function<QString(qint64 id)> TypPath;
    std::function<qint64()> CurrentPartTyp;
    std::function<void()> BeforeRun, AfterRun;

    void UpdateList();
    void spBauteilTypClick();
    void SetTyp(qint64 id);
    void cboCaseChange();
    void spCaseAddClick();
    void lstCaseDblClick(int row);
    void btnAnlegenClick();

private:
    TZConnection* db_;
};

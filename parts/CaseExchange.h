#pragma once
// The exchange of packages with a second SQLite file on the packages page:
// "Import Export Gehäuse" opens the file in DBExp and shows its packages
// beside the program's own; a row dragged from one list onto the other is
// copied there with its pictures (uGehauseExp does the copying).
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QPoint>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class TBildList;
class TCasePage;
class TDBGrid;
class TZConnection;

class TCaseExchange : public QObject {
public:
    // main: the program's database; exp: the second connection (DBExp).
    TCaseExchange(TCasePage* page, TZConnection* main, TZConnection* exp);
    ~TCaseExchange() override;

    TZQuery qGehauseExp;
    TDataSource dsGehauseExp;
    QMenu* popCExp = nullptr;
    QAction* mnCaseImpExport = nullptr;
    QWidget* panCaseImport = nullptr;
    TDBGrid* grdCaseExp = nullptr;
    QLineEdit* edSchnellsucheCaseExp = nullptr;
    QToolButton* spFilterCaseExp = nullptr;
    QCheckBox* chkSchnellsucheCaseExpSMD = nullptr;
    QWidget* panCaseExpBild = nullptr;
    TBildList* BildCaseExp = nullptr;

    bool IsOpen() const;
    void mnCaseImpExportClick();
    // Opens the chosen file (the file dialog's answer), closes with an empty name.
    void OpenFile(const QString& file);
    void Close();
    // A row of the exchange list dropped on the package list, and the other way.
    void grdCaseDragDrop();
    void grdCaseExpDragDrop();
    bool CanImport() const;
    bool CanExport() const;
    void spFilterCaseExpClick(bool keepRow);
    void edSchnellsucheCaseExpChange();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void ShowExpPictures();
    TCasePage* page_;
    TZConnection* main_;
    TZConnection* exp_;
    QWidget* variantPanel_ = nullptr;
    QPoint pressAt_;
    QObject* pressedOn_ = nullptr;
    QObject *caseViewport_ = nullptr, *expViewport_ = nullptr;
};

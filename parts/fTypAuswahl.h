#pragma once
// The small modal tree chooser: the caller fills the tree (each node's ID in
// Qt::UserRole), the dialog returns the ID of the chosen node.
#include "platform/forms/Form.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QWidget;
class TBildList;

class TfrmTypAuswahl : public TForm {
public:
    explicit TfrmTypAuswahl(QWidget* owner = nullptr);
    ~TfrmTypAuswahl() override;

    QTreeWidget* tvTyp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbruch = nullptr;
    QWidget* panWithSubItems = nullptr;  // hidden unless a caller shows it
    QCheckBox* chkSubItems = nullptr;
    QWidget* panBild = nullptr;
    QSplitter* splBild = nullptr;
    TBildList* BildList = nullptr;  // the highlighted node's pictures while ShowBild

    qint64 SelectedID = 0;
    bool ShowBild = false;
    int LayoutNr = 0;  // above 0: the size is kept under "frmTypAuswahl_<n>"
    QString SearchText;
    QDateTime SearchTime;
    // The clock of the type-ahead (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void btnOKClick();
    void tvTypChange();
    void tvTypClick();
    // A typed character; true when it went to the type-ahead.
    bool TypeAhead(QChar c);
    QString LayoutKey() const;
    QString LayoutValue() const;
    void ApplyLayoutValue(const QString& value);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void SaveLayout();
    bool shown_ = false;
};

#pragma once
// The settings dialog: edits the ini text held in memINI (the one source of
// the pages) and saves it; the database page tests a connection on the
// dialog's own connection and offers the maintenance checks of the main
// connection. Opened from the main window or alone ("-k").
#include "platform/core/Color.h"
#include "platform/forms/Form.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TMemIniFile;
class TZConnection;

// The ini file the dialog reads and saves (its own search, not the main window's).
extern QString KonfigIniFileName;

class TfrmKonfig;
// The open dialog, nullptr when none.
extern TfrmKonfig* frmKonfig;
bool KonfigOpen();

// The "-k" mode: the dialog as the only window, centred, until it closes.
int RunKonfigStandalone();

class TfrmKonfig : public TForm {
public:
    explicit TfrmKonfig(QWidget* parent = nullptr);
    ~TfrmKonfig() override;

    bool Saved = false;
    bool Standalone = false;

    QTabWidget* pgKonfig = nullptr;
    QWidget* tabDatbase = nullptr;
    QWidget* tabFile = nullptr;

    QLabel* lbProtocol = nullptr;
    QComboBox* cboProtocol = nullptr;
    QLabel* lbHost = nullptr;
    QLineEdit* edHost = nullptr;
    QLabel* lbPort = nullptr;
    QLineEdit* edPort = nullptr;
    QLabel* lbDatabase = nullptr;
    QLineEdit* edDatabase = nullptr;
    QToolButton* spDatabaseOpen = nullptr;
    QLabel* lbUser = nullptr;
    QLineEdit* edUser = nullptr;
    QLabel* lbPasswort = nullptr;
    QLineEdit* edPasswort = nullptr;
    QPushButton* btnTestDB = nullptr;
    QFrame* shTest = nullptr;
    QPushButton* btnErzeugeDB = nullptr;
    QToolButton* spDatabaseFct = nullptr;
    QLabel* lbMsgDB = nullptr;
    QMenu* pop = nullptr;
    QMenu* popDBFct = nullptr;
    QAction* mnCheck = nullptr;
    QAction* mnCheckFoto = nullptr;
    QAction* mnMsSQLFeld = nullptr;

    QPlainTextEdit* memINI = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

    std::unique_ptr<TZConnection> dbTest;

    // Pages from the ini text, and the ini text updated from the pages (keys
    // no page handles are kept as they stand).
    void ReadIni(const QString& text);
    QString WriteIni(const QString& text);

    void btnSaveClick();
    void btnCloseClick();
    void pgKonfigChange(int index);

    void cboProtocolChange();
    void spDatabaseOpenClick();
    void btnTestDBClick();
    void edDatabaseChange();
    void dbTestBeforeConnect(TZConnection* connection);
    void spDatabaseFctClick();
    void popDBFctPopup();
    void mnCheckClick();
    void mnCheckFotoClick();
    void mnMsSQLFeldClick();

    TColor LampColor() const { return lamp_; }

public:
    void reject() override;

private:
    // One page's keys: how they come from the ini and go back into it.
    struct TIniKeys {
        std::function<void(const TMemIniFile&)> Read;
        std::function<void(TMemIniFile&)> Write;
    };
    void AddIniKeys(TIniKeys keys) { iniKeys_.push_back(std::move(keys)); }

    void BuildDatabasePage();
    void BuildFilePage();
    void FormCreate();
    TModalResult FormClose();
    void CloseForm();
    void SetLamp(TColor color);
    void MarkInvalid(QLineEdit* edit);
    // The test connection from the page's fields; returns the kind of the protocol.
    int PrepareTestConnection();
    // The confirmed check of the main connection behind mnCheck and mnCheckFoto.
    void RunCheck(QAction* item, int questionText, const QString& logName, const QString& failText,
                  const std::function<bool(int kind)>& check);

    std::vector<TIniKeys> iniKeys_;
    QWidget* lastPage_ = nullptr;
    TColor lamp_ = clBtnFace;
    bool closing_ = false;
};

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
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TMemIniFile;
class TZConnection;
class TfrmParam;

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
    QWidget* tabLanguage = nullptr;
    QWidget* tabDatbase = nullptr;
    QWidget* tabDir = nullptr;
    QWidget* tabTel = nullptr;
    QWidget* tabExtra = nullptr;
    QWidget* tabGlobal = nullptr;
    QWidget* tabWeb = nullptr;
    QWidget* tabLinux = nullptr;
    QWidget* tabFile = nullptr;

    // "Sprache"
    QGroupBox* rgrpLanguage = nullptr;
    QButtonGroup* grpLanguage = nullptr;
    QLineEdit* edCaption = nullptr;
    QLineEdit* edScalForm = nullptr;

    // "Verzeichnisse"
    QLineEdit *edDirHandbuch = nullptr, *edDirProjekt = nullptr, *edDirGeraet = nullptr, *edDirDoku = nullptr,
              *edDirLib = nullptr, *edDirBilder = nullptr, *edDirVorlage = nullptr, *edDirTemp = nullptr,
              *edDirKiCadSym = nullptr, *edDirKiCadFoot = nullptr;

    // "Telefon"
    QLineEdit *edTPort = nullptr, *edTStart = nullptr, *edTDial = nullptr, *edTEXE = nullptr, *edTExeParam = nullptr;
    QGroupBox* rgrpTAuswahl = nullptr;
    QButtonGroup* grpTAuswahl = nullptr;
    QLabel* lbEXE1 = nullptr;

    // "Extras"
    QLineEdit *edTablefile = nullptr, *edStartCopy = nullptr, *edStartRun = nullptr;
    QCheckBox *chkTableSaveSort = nullptr, *chkVersionCheck = nullptr;
    QComboBox* cboLogDatei = nullptr;
    QLabel *lbProxy = nullptr, *lbProxyPort = nullptr, *lbProxyUser = nullptr, *lbProxyPwd = nullptr;
    QLineEdit *edProxy = nullptr, *edProxyPort = nullptr, *edProxyUser = nullptr, *edProxyPwd = nullptr;

    // "Globale Params"
    QTabWidget* pgGlobPar = nullptr;
    QWidget *tabFormat = nullptr, *tabGBauteil = nullptr, *tabGProjekt = nullptr, *tabGDesign = nullptr,
            *tabTechData = nullptr;
    QComboBox* cboISO9001 = nullptr;
    QLineEdit *edBestellAuftFormat = nullptr, *edKVAuftragFormat = nullptr, *edHistRMAFormat = nullptr,
              *edProjektAuftFormat = nullptr, *edBarcodeFormat = nullptr, *edPEBarcodeFormat = nullptr,
              *edDateFormat = nullptr, *ed2DCodePixel = nullptr, *edInfoBauteilV = nullptr, *edInfoBauteilK = nullptr,
              *edInfoEinzelgerat = nullptr;
    QPlainTextEdit *memVerzBauteil = nullptr, *memVerzProjekt = nullptr, *memTechData = nullptr;
    QCheckBox* chkBauteilMengeGrund = nullptr;
    QPushButton *btnAdrkontakt = nullptr, *btnInfoStatistik = nullptr;
    QToolButton *btnTecdataRefresh = nullptr, *btnTecdataChange = nullptr;

    // "Webabfrage"
    QTabWidget* pgWeb = nullptr;
    QWidget *tabWebDigikey = nullptr, *tabWebFarnell = nullptr, *tabWebMouser = nullptr, *tabWebNexar = nullptr;
    QComboBox *cboWebAdrFarnell = nullptr, *cboWebLandFarnell = nullptr;
    QLineEdit* edWebKeyFarnell = nullptr;
    QComboBox *cboWebAdrMouser = nullptr, *cboWebLandMouser = nullptr, *cboWebWaehrungMouser = nullptr;
    QLineEdit* edWebKeyMouser = nullptr;
    QLineEdit *edWebKeyNexarClientID = nullptr, *edWebKeyNexarClientSecret = nullptr;
    QComboBox *cboDigikeyWebAdr = nullptr, *cboDigikeyWebWaehrung = nullptr, *cboDigikeyWebLocaleSite = nullptr,
              *cboDigikeyWebLang = nullptr;
    QLineEdit *edDigikeyWebKeyClientID = nullptr, *edDigikeyWebKeyClientSecret = nullptr;

    // "Linux"
    QLineEdit *edLItem = nullptr, *edLFont = nullptr;

    // "INI-Datei": the password shows masked unless asked for.
    QCheckBox* chkShowPassword = nullptr;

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
    // Watchdog of the database creation: "ERROR!" when it has not finished
    // after 10 seconds (and the event loop got to run in between).
    QTimer* tmr1 = nullptr;
    void tmr1Timer();
    QMenu* popDBFct = nullptr;
    QAction* mnCheck = nullptr;
    QAction* mnCheckFoto = nullptr;
    QAction* mnForeignKey = nullptr;
    QAction* mnVaccuumDB = nullptr;
    QAction* mnMyDesigner = nullptr;
    QAction* mnMsSQLFeld = nullptr;

    QPlainTextEdit* memINI = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

    std::unique_ptr<TZConnection> dbTest;

    // Pages from the ini text, and the ini text updated from the pages (keys
    // no page handles are kept as they stand); with params, the pages kept in
    // param rows are written too.
    void ReadIni(const QString& text);
    QString WriteIni(const QString& text, bool params = true);
    // Whether the settings kept in param rows are shown (main connection open).
    bool ParamsVisible() const { return paramsVisible_; }
    // Fills a combo with the Bezeichnung of a table's rows (ID as item data), an empty item first.
    void Fillcbo(const QString& table, QComboBox* combo, const QString& condition);

    void btnSaveClick();
    void btnCloseClick();
    void pgKonfigChange(int index);

    void cboProtocolChange();
    void cboISO9001Change();
    void btnErzeugeDBClick();
    void edScalFormExit();
    void ed2DCodePixelExit();
    void lbEXE1DblClick();
    void SeekDir(QLineEdit* edit);
    void spDatabaseOpenClick();
    void btnTestDBClick();
    void edDatabaseChange();
    void dbTestBeforeConnect(TZConnection* connection);
    void spDatabaseFctClick();
    void popDBFctPopup();
    void mnCheckClick();
    void mnCheckFotoClick();
    void mnMsSQLFeldClick();
    void mnForeignKeyClick();
    void btnTecdataRefreshClick();
    void btnAdrkontaktClick();
    void btnInfoStatistikClick();
    // Writes the texts of the two param-row editors into a language file instead of showing them.
    void SaveLangForms(const QString& languageFile);
    QString LangSaveFileName;
    void btnTecdataChangeClick();
    void mnVaccuumDBClick();
    void mnMyDesignerClick();

    TColor LampColor() const { return lamp_; }

public:
    void reject() override;

private:
    void BuildLanguagePage();
    void BuildDatabasePage();
    void BuildDirPage();
    void BuildTelPage();
    void BuildExtraPage();
    void BuildGlobalPage();
    void BuildWebPage();
    void BuildLinuxPage();
    void BuildFilePage();
    void SetRawText(const QString& text);
    QString RawText() const;
    void ReadParams();
    void WriteParams();
    void UpdateDatabaseButtons();
    void SetupParamEditor(TfrmParam& editor, bool contacts);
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

    bool paramsVisible_ = false;
    bool captionRow_ = false;
    int isoRow_ = 0;
    QWidget* lastPage_ = nullptr;
    TColor lamp_ = clBtnFace;
    bool closing_ = false;
    QString secretKey_;  // [DB] SecretKey of the raw text, which shows it masked
};

#include "contacts/ContactsPage.h"
#include "db/AppEvents.h"
#include "settings/uCodedText.h"
#include "contacts/AdrPosMove.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "orders/OrderGridDraw.h"
#include "parts/fTecDataShowInline.h"
#include "parts/uBauteil.h"

#include "common/GridContext.h"
#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/fAdrInline.h"
#include "contacts/fTelParam.h"
#include "contacts/uAdr.h"
#include "contacts/uAdrPrint.h"
#include "print/templates/PrintButton.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "db/Navigate.h"
#include "platform/db/Field.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace adrui;

namespace {
const char* const kAdrGridColumns[] = {"Bezeichnung", "Firma", "Strasse", "PLZ", "Ort", "Name", "Telefon", "Telefon2",
                                       "Internet", "KundNr", "Bemerkung", "GebDatum", "Projekt", "Bank", "BLZ", "Konto",
                                       "SWIFT", "IBAN", "Handbuch", "Info", "Rabatt"};
const char* const kAdrKGridColumns[] = {"KontaktArt", "Bezeichnung", "Firma", "Name", "Strasse", "PLZ", "Ort", "Telefon",
                                        "Telefon2", "Internet", "KundNr", "Bemerkung", "GebDatum", "Handbuch", "Info"};
const char* const kFlagBoxes[] = {"chkAdrLief", "chkAdrHerst", "chkAdrKunde", "chkAdrProjekt", "chkAdrPrivat", "chkAdrGesperrt"};
const char* const kStatusCaptions[] = {"U", "F", "P", "T", "Z", "E", "I", "X"};
const QString kSecretMask = QStringLiteral("••••••");

template <typename Fn>
void Guarded(QObject* ctx, QAction* a, Fn fn)
{
    QObject::connect(a, &QAction::triggered, ctx, [fn](bool) { CallGuarded(fn); });
}

// Return in the address's part and order lists does what their double-click does.
class TAdrListReturnKey : public QObject {
public:
    TAdrListReturnKey(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)) return false;
        CallGuarded(run_);
        return true;
    }

private:
    std::function<void()> run_;
};
}  // namespace

TContactsPage::TContactsPage(QWidget* tabAdr, QTabWidget* pgAdr, QWidget* tabExtraWissen, QWidget* tabExtraTermin, QObject* parent)
    : QObject(parent), tabAdr(tabAdr), pgAdr(pgAdr), tabExtraWissen(tabExtraWissen), tabExtraTermin(tabExtraTermin)
{
    setObjectName(QStringLiteral("ContactsPage"));
    PageServices().Contacts.Owner = this;
    PageServices().Contacts.AddressText = [this](qint64 id) { return qAdr_IDGetText(id); };
    PageServices().Contacts.NewContactsFrame = [this](QWidget* parent) -> QWidget* { return new TfrmAdrInline(parent, this, false); };
    PageServices().Contacts.RefreshAdr = [this](bool contactsOnly) { RefreshAdr(contactsOnly); };
    OpenUrl = [](const QString& url) { return ShellOpenURL(url); };
    pgAdr->setTabText(0, QStringLiteral("Übersicht"));
    tmrTel = new QTimer(this);
    tmrTel->setObjectName(QStringLiteral("tmrTel"));
    tmrTel->setInterval(1000);
    connect(tmrTel, &QTimer::timeout, this, [this] { CallGuarded([this] { Dialer.TimerTick(); }); });
    Dialer.Log = [](const QString& t, int level, unsigned color) { AppContext().AddLogMsg(t, level, color); };
    Dialer.ReleaseButtons = [this] { ReleaseDialButtons(); };
    Dialer.SetTimer = [this](bool on) { on ? tmrTel->start() : tmrTel->stop(); };
    Dialer.AskSettings = [this] { mnTelKonfigClick(); };
    popTel = new QMenu(tabAdr);
    popTel->setObjectName(QStringLiteral("popTel"));
    QAction* cfg = popTel->addAction(QStringLiteral("Konfiguration"));
    cfg->setObjectName(QStringLiteral("mnTelKonfig"));
    Guarded(this, cfg, [this] { mnTelKonfigClick(); });

    BuildAdrPage();
    new TAdrPosMove(this);
    BuildWissenPage();
    BuildTerminPage();
    AppContext().AddStartList([this] { StartList(); });
    AppContext().AddPageShown(QStringLiteral("tabExtraTermin"), [this] {
        if (edTerminSuch->text().isEmpty()) edTerminSuch->setText(QStringLiteral("*"));
        else edTerminSuchChange();
    });
    AppContext().AddPageShown(QStringLiteral("tabExtraWissen"), [this] {
        if (!qWissen->Active()) DoOpenWissen();
    });
    AppContext().AddNamedHandler(QStringLiteral("DoOpenWissen"), [this] { DoOpenWissen(); });
    AppContext().AddPageShown(QStringLiteral("tabAdr"), [this] { dsAdrDataChange(false); });
    for (TZAbstractQuery* q : {static_cast<TZAbstractQuery*>(qAdr), static_cast<TZAbstractQuery*>(qWissen),
                               static_cast<TZAbstractQuery*>(qTermin), static_cast<TZAbstractQuery*>(frmKontakte->qAdrK)})
        AppContext().RegisterQuery(q);
    RegisterJumps();
}

TContactsPage::~TContactsPage()
{
    if (PageServices().Contacts.Owner == this) PageServices().Contacts = TContactsService();
    for (TZAbstractQuery* q : {static_cast<TZAbstractQuery*>(qAdr), static_cast<TZAbstractQuery*>(qWissen),
                               static_cast<TZAbstractQuery*>(qTermin), static_cast<TZAbstractQuery*>(qAdrB),
                               static_cast<TZAbstractQuery*>(qAdrB1)}) {
        AppContext().UnregisterQuery(q);
        q->BeforeClose = nullptr;
        q->AfterClose = nullptr;
    }
    // The tab sheets with their grids and frames are gone by now (the window
    // deletes its widgets first); the datasets go last.
    for (TDataSource* ds : {dsAdr, dsAdrB, dsAdrB1, dsWissen, dsTermin}) ds->OnDataChange = nullptr;
    delete dsAdr;
    delete dsAdrB;
    delete dsAdrB1;
    delete dsWissen;
    delete dsTermin;
    delete qAdr;
    delete qAdrB;
    delete qAdrB1;
    delete qWissen;
    delete qTermin;
}

void TContactsPage::StartList()
{
    TRACE(QStringLiteral("TContactsPage.StartList"));
    if (IniFile) Dialer.Settings = ReadDialSettings(IniFile());
    AdrTabCheckAdd();
    spFilterAdrClick(false);
}

QString TContactsPage::TempDir() const
{
    const QString t = AppContext().TempDir;
    if (!t.isEmpty() && QDir(t).exists()) return t;
    return QDir::tempPath();
}

// ---- building the address tab ------------------------------------------------

void TContactsPage::BuildAdrPage()
{
    qAdr = new TZQuery(QStringLiteral("qAdr"));
    qAdr->Connection = AppContext().DB;
    qAdr->SQL.SetText(QStringLiteral("SELECT * FROM adr \nWHERE ID_ID IS NULL OR ID_ID=0\nORDER BY Bezeichnung"));
    dsAdr = new TDataSource(qAdr, QStringLiteral("dsAdr"));
    qAdrB = new TZReadOnlyQuery(QStringLiteral("qAdrB"));
    qAdrB->Connection = AppContext().DB;
    dsAdrB = new TDataSource(qAdrB, QStringLiteral("dsAdrB"));
    qAdrB1 = new TZReadOnlyQuery(QStringLiteral("qAdrB1"));
    qAdrB1->Connection = AppContext().DB;
    dsAdrB1 = new TDataSource(qAdrB1, QStringLiteral("dsAdrB1"));

    QWidget* tab = pgAdr->widget(0);
    auto* lay = new QVBoxLayout(tab);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* panTop = new QWidget(tab);
    panTop->setObjectName(QStringLiteral("panTopAddr"));
    auto* top = new QHBoxLayout(panTop);
    top->setContentsMargins(0, 0, 0, 0);
    spANew = Btn(panTop, "spANew", QStringLiteral("Neu"), QStringLiteral("Neue Adresse"));
    spACopy = Btn(panTop, "spACopy", QStringLiteral("Kopie"), QStringLiteral("Kopiere Adresse"));
    spASave = Btn(panTop, "spASave", QStringLiteral("Speichern"), QStringLiteral("Speichern"));
    spAAbort = Btn(panTop, "spAAbort", QStringLiteral("Abbruch"), QStringLiteral("Abbruch"));
    spADelete = Btn(panTop, "spADelete", QStringLiteral("Löschen"), QStringLiteral("Löschen"));
    spAPrint = Btn(panTop, "spAPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spAdrCpy = Btn(panTop, "spAdrCpy", QStringLiteral("Adresse kopieren"), QStringLiteral("Kopiere Adresse in Zwischenablage"));
    for (QToolButton* b : {spANew, spACopy, spASave, spAAbort, spADelete, spAPrint, spAdrCpy}) top->addWidget(b);
    top->addSpacing(12);
    spFilterAdr = Btn(panTop, "spFilterAdr", QStringLiteral("Y"), QStringLiteral("Filter auf Adresse"), true);
    edSchnellsucheAdr = new QLineEdit(panTop);
    edSchnellsucheAdr->setObjectName(QStringLiteral("edSchnellsucheAdr"));
    edSchnellsucheAdr->setToolTip(QStringLiteral("Schnellsuche"));
    edSchnellsucheAdr->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsucheAdr->setMinimumWidth(180);
    spFilterAdrChk = Btn(panTop, "spFilterAdrChk", QStringLiteral("Y"), QStringLiteral("Filter auf Häkchen"), true);
    spAdrSecrets = Btn(panTop, "spAdrSecrets", QStringLiteral("Zugangsdaten"), QStringLiteral("Zugangsdaten anzeigen"), true);
    top->addWidget(spFilterAdr);
    top->addWidget(edSchnellsucheAdr);
    top->addWidget(spFilterAdrChk);
    top->addStretch(1);
    top->addWidget(spAdrSecrets);
    lay->addWidget(panTop);

    auto* split = new QSplitter(Qt::Vertical, tab);
    split->setObjectName(QStringLiteral("splAdr"));
    grdAddr = new TDBGrid(split, QStringLiteral("grdAddr"));
    grdAddr->SetDataSource(dsAdr);
    grdAddr->SetOptions(grdAddr->Options() | dgRowHighlight);
    grdAddr->OnSelectEditor = [this](TDBGrid* g, int, TField* f, QWidget*& editor) { AdrGridSelectEditor(g, f, editor); };
    split->addWidget(grdAddr);

    auto* lower = new QWidget(split);
    lower->setObjectName(QStringLiteral("panAdrMain"));
    auto* lowerLay = new QVBoxLayout(lower);
    lowerLay->setContentsMargins(0, 0, 0, 0);
    const TAdrRows rows = AddressRows(lower, dsAdr,
                                      {"panAdrDet", {"lbAdrBez", "DBEdit1"}, {"lbAdrFirma", "DBEdit2"}, {"lbAdrName", "DBEdit3"},
                                       {"lbAdrStr", "DBEdit4"}, {"lbAdrPlz", "DBEdit5", "DBEdit6"}, {"lbAdrLand", "DBEdit7"},
                                       {"lbAdrINet", "edAdrI", "spInternet"}, {"lbAdrKundNr", "DBEdit8"}});
    QWidget* det = rows.Panel;
    QHBoxLayout* detLay = rows.PanelLayout;
    QGridLayout* g = rows.Grid;
    DBEdit1 = rows.Bezeichnung;
    edAdrI = rows.Internet;
    spInternet = rows.InternetButton;
    Row(g, 8, 0, "lbAdrUsSTID", QStringLiteral("USt-ID"), det, "DBEdit9", dsAdr, "UsSTID");
    HandbuchAdr = ManualRow(g, 9, 0, "lbAdrHandbuch", det, dsAdr, qAdr, QStringLiteral("10"));

    spTel1 = Btn(det, "spTel1", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTel2 = Btn(det, "spTel2", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTelMob = Btn(det, "spTelMob", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spMail = Btn(det, "spMail", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spMail2 = Btn(det, "spMail2", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spGeburtstag = Btn(det, "spGeburtstag", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    auto* lbTel = new QLabel(QStringLiteral("&Telefon"), det);
    lbTel->setObjectName(QStringLiteral("lbAdrTel"));
    g->addWidget(lbTel, 0, 2);
    {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        auto* e = Edit(det, "DBEdit10", dsAdr, "Telefon");
        lbTel->setBuddy(e);
        h->addWidget(e, 1);
        h->addWidget(spTel1);
        g->addLayout(h, 0, 3);
    }
    Row(g, 1, 2, "lbAdrTel2", QStringLiteral("Telefon 2"), det, "DBEdit11", dsAdr, "Telefon2", spTel2);
    Row(g, 2, 2, "lbAdrMobil", QStringLiteral("Mobil"), det, "DBEdit12", dsAdr, "Mobil", spTelMob);
    Row(g, 3, 2, "lbAdrFax", QStringLiteral("Fax"), det, "DBEdit13", dsAdr, "Fax");
    Row(g, 4, 2, "lbAdrMail", QStringLiteral("E-Mail"), det, "DBEdit14", dsAdr, "EMail", spMail);
    Row(g, 5, 2, "lbAdrMail2", QStringLiteral("E-Mail 2"), det, "DBEdit15", dsAdr, "EMail2", spMail2);
    auto* geb = new QWidget(det);
    auto* gl = new QHBoxLayout(geb);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(2);
    lbAdrLv = new QLabel(geb);
    lbAdrLv->setObjectName(QStringLiteral("lbAdrLv"));
    lbAdrLv->setMinimumWidth(36);
    gl->addWidget(spGeburtstag);
    gl->addWidget(lbAdrLv);
    dbedAdrGebDat = Row(g, 6, 2, "lbAdrGebDatum", QStringLiteral("Geburtstag"), det, "dbedAdrGebDat", dsAdr, "GebDatum", geb);
    secretEdits << Row(g, 7, 2, "lbAdrLogin", QStringLiteral("Login"), det, "dbedAdrLogin", dsAdr, "Login")
                << Row(g, 8, 2, "lbAdrPasswort", QStringLiteral("Passwort"), det, "dbedAdrPasswort", dsAdr, "Passwort");
    Row(g, 9, 2, "lbAdrWLanSSID", QStringLiteral("WLAN SSID"), det, "dbedAdrWLanSSID", dsAdr, "WLanSSID");
    secretEdits << Row(g, 10, 2, "lbAdrWLanPasswort", QStringLiteral("WLAN Passwort"), det, "dbedAdrWLanPasswort", dsAdr,
                       "WLanPasswort");
    // The text of the address's info label; its print button is put beside it.
    Row(g, 11, 2, "lbAdrInfo", QStringLiteral("Info"), det, "dbedAdrInfo", dsAdr, "Info");
    spAdrBankDet = Btn(det, "spAdrBankDet", QStringLiteral("▼"), QStringLiteral("Bankdaten"), true);
    auto* lbBank = new QLabel(QStringLiteral("Bankdaten"), det);
    lbBank->setObjectName(QStringLiteral("lbAdrBankDet"));
    g->addWidget(lbBank, 10, 0);
    g->addWidget(spAdrBankDet, 10, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    detLay->addLayout(g, 1);

    auto* right = new QVBoxLayout;
    auto* status = new QHBoxLayout;
    status->setSpacing(1);
    static const char* const hints[] = {"Undeffiniert", "Freigabe", "Prüfen", "teuer", "Zoll", "Export Beschränkung",
                                        "Import Beschränkung", "gesperrt"};
    auto* statusGroup = new QButtonGroup(det);
    statusGroup->setExclusive(true);
    for (int i = 0; i < 8; ++i) {
        const QByteArray n = "spAdrS" + QByteArray::number(i);
        spAdrS[i] = Btn(det, n.constData(), QLatin1String(kStatusCaptions[i]), QString::fromUtf8(hints[i]), true);
        spAdrS[i]->setProperty("Tag", i);
        spAdrS[i]->setFixedWidth(24);
        statusGroup->addButton(spAdrS[i], i);
        status->addWidget(spAdrS[i]);
        OnClick(spAdrS[i], this, [this, i] { spAdrS0Click(i); });
    }
    status->addStretch(1);
    right->addLayout(status);
    for (int i = 0; i < 6; ++i) {
        auto* c = Check(det, kFlagBoxes[i], QString::fromUtf8(kAdrFlagCaptions[i]), dsAdr, kAdrFlagColumns[i], i);
        right->addWidget(c);
    }
    auto* memo = new TDBMemo(det, QStringLiteral("DBMemoAdr"));
    memo->SetDataSource(dsAdr);
    memo->SetDataField(QStringLiteral("Bemerkung"));
    memo->setMaximumHeight(110);
    InstallDBMemoHandlers(memo);
    right->addWidget(memo, 1);
    detLay->addLayout(right);
    panAdrBild = new QFrame(det);
    panAdrBild->setObjectName(QStringLiteral("panAdrBild"));
    static_cast<QFrame*>(panAdrBild)->setFrameShape(QFrame::StyledPanel);
    panAdrBild->setMinimumWidth(160);
    detLay->addWidget(panAdrBild);
    BildAdr = AddBildList(panAdrBild, qAdr, QStringLiteral("BildAdr"));
    // The address's technical data (adr.TecData), right of its pictures.
    panATecData = new QWidget(det);
    panATecData->setObjectName(QStringLiteral("panATecData"));
    panATecData->setMinimumWidth(220);
    detLay->addWidget(panATecData);
    tcsiAdr = TfrmTecDataShowInline::AddTecDataShow(panATecData, QStringLiteral("tcsiAdr"), false);
    tcsiAdr->SetTecDataField(qAdr, QStringLiteral("TecData"));
    lowerLay->addWidget(det);

    panAdrBank = new QWidget(lower);
    panAdrBank->setObjectName(QStringLiteral("panAdrBank"));
    auto* bank = new QHBoxLayout(panAdrBank);
    bank->setContentsMargins(0, 0, 0, 0);
    auto* bg = new QGridLayout;
    Row(bg, 0, 0, "lbAdrBank", QStringLiteral("Bank"), panAdrBank, "DBEdit20", dsAdr, "Bank");
    Row(bg, 0, 2, "lbAdrBLZ", QStringLiteral("BLZ"), panAdrBank, "DBEdit21", dsAdr, "BLZ");
    Row(bg, 0, 4, "lbAdrKonto", QStringLiteral("Konto"), panAdrBank, "DBEdit22", dsAdr, "Konto");
    Row(bg, 1, 0, "lbAdrSWIFT", QStringLiteral("SWIFT"), panAdrBank, "DBEdit23", dsAdr, "SWIFT");
    Row(bg, 1, 2, "lbAdrIBAN", QStringLiteral("IBAN"), panAdrBank, "DBEdit24", dsAdr, "IBAN");
    bank->addLayout(bg, 1);
    panAdrBank->hide();
    lowerLay->addWidget(panAdrBank);

    panAdrBBauteil = new QWidget(lower);
    panAdrBBauteil->setObjectName(QStringLiteral("panAdrBBauteil"));
    auto* pb = new QVBoxLayout(panAdrBBauteil);
    pb->setContentsMargins(0, 0, 0, 0);
    grdAdrBaut = new TDBGrid(panAdrBBauteil, QStringLiteral("grdAdrBaut"));
    grdAdrBaut->SetDataSource(dsAdrB);
    grdAdrBaut->SetReadOnly(true);
    grdAdrBaut->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdAdrBautDblClick(); }); };
    grdAdrBaut->installEventFilter(new TAdrListReturnKey(grdAdrBaut, [this] { grdAdrBautDblClick(); }));
    pb->addWidget(grdAdrBaut);
    panAdrBBestellung = new QWidget(lower);
    panAdrBBestellung->setObjectName(QStringLiteral("panAdrBBestellung"));
    auto* pbe = new QVBoxLayout(panAdrBBestellung);
    pbe->setContentsMargins(0, 0, 0, 0);
    grdAdrBest = new TDBGrid(panAdrBBestellung, QStringLiteral("grdAdrBest"));
    grdAdrBest->SetDataSource(dsAdrB1);
    grdAdrBest->SetReadOnly(true);
    // Painted like the order grid: state colours, due dates, archived lines greyed.
    grdAdrBest->OnDrawColumnCell = DrawOrderGridCell;
    grdAdrBest->SetOptions(grdAdrBest->Options() | dgRowHighlight);
    grdAdrBest->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdAdrBestDblClick(); }); };
    grdAdrBest->installEventFilter(new TAdrListReturnKey(grdAdrBest, [this] { grdAdrBestDblClick(); }));
    pbe->addWidget(grdAdrBest);
    panAdrBBestellung->hide();
    lowerLay->addWidget(panAdrBBauteil, 1);
    lowerLay->addWidget(panAdrBBestellung, 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({220, 480});
    lay->addWidget(split, 1);

    // The flag filter menu, one item per flag box.
    popAdrChk = new QMenu(tab);
    popAdrChk->setObjectName(QStringLiteral("popAdrChk"));
    for (int i = 0; i < 6; ++i) {
        QAction* a = popAdrChk->addAction(QString::fromUtf8(kAdrFlagCaptions[i]));
        a->setCheckable(true);
        a->setData(i);
        adrChkItems << a;
        connect(a, &QAction::triggered, this, [this, a](bool) { CallGuarded([this, a] { mnAdrChkClick(a); }); });
    }
    // The print menu: phone lists and the lists below the details.
    popAdr = new QMenu(tab);
    popAdr->setObjectName(QStringLiteral("popAdr"));
    mnAdrDruck = popAdr->addAction(QStringLiteral("Telefonliste Drucken"));
    mnAdrDruck->setObjectName(QStringLiteral("mnAdrDruck"));
    mnAdrNPDruck = popAdr->addAction(QStringLiteral("Telefonliste Drucken nicht Private"));
    mnAdrNPDruck->setObjectName(QStringLiteral("mnAdrNPDruck"));
    mnAdrPDruck = popAdr->addAction(QStringLiteral("Telefonliste Drucken nur Private"));
    mnAdrPDruck->setObjectName(QStringLiteral("mnAdrPDruck"));
    popAdr->addSeparator();
    mnAdrAnsBaut = popAdr->addAction(QStringLiteral("Anzeige Bauteile des Lieferanten/Herstellers"));
    mnAdrAnsBaut->setObjectName(QStringLiteral("mnAdrAnsBaut"));
    mnAdrAnsBest = popAdr->addAction(QStringLiteral("Anzeige Bestellungen"));
    mnAdrAnsBest->setObjectName(QStringLiteral("mnAdrAnsBest"));
    for (QAction* a : {mnAdrDruck, mnAdrNPDruck, mnAdrPDruck})
        connect(a, &QAction::triggered, this, [this, a](bool) { CallGuarded([this, a] { mnAdrDruckClick(a); }); });
    Guarded(this, mnAdrAnsBaut, [this] {
        panAdrBBestellung->hide();
        panAdrBBauteil->show();
    });
    Guarded(this, mnAdrAnsBest, [this] {
        panAdrBBauteil->hide();
        panAdrBBestellung->show();
    });
    connect(popAdr, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { popAdrPopup(); }); });
    // The same choice from the lists' own grid menu.
    if (TGridCommandMenu* gm = AppContext().GridMenu) {
        Guarded(this, gm->mnAdrAnsBaut, [this] { mnAdrAnsBaut->trigger(); });
        Guarded(this, gm->mnAdrAnsBest, [this] { mnAdrAnsBest->trigger(); });
    }

    // The contacts page shows every contact of the address.
    QWidget* kTab = pgAdr->widget(1);
    auto* kl = new QVBoxLayout(kTab);
    kl->setContentsMargins(0, 0, 0, 0);
    frmKontakte = new TfrmAdrInline(kTab, this, false);
    frmKontakte->SetKontaktName(QStringLiteral("Kontakte"));
    frmKontakte->setObjectName(QStringLiteral("frmAdrKontakt"));
    kl->addWidget(frmKontakte);
    mnMoveAdrKontakt = new QMenu(QStringLiteral("Verschiebe zu Kontakt"), tab);
    mnMoveAdrKontakt->setObjectName(QStringLiteral("mnMoveAdrKontakt"));

    BindAdrEvents();
    AdrToolbarState(3);
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        CallGuarded([this] { AdrToolbarState(!qAdr->Active() ? 3 : qAdr->IsEditing() ? 1 : 0); });
    });
}

void TContactsPage::BindAdrEvents()
{
    qAdr->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qAdr->BeforeClose = [](TDataSet* ds) { qryBeforeClose(ds); };
    qAdr->BeforeRefresh = [](TDataSet* ds) { qryBeforeRefresh(ds); };
    qAdr->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    qAdr->AfterOpen = [this](TDataSet* ds) { qAdrAfterOpen(ds); };
    qAdr->AfterClose = [this](TDataSet*) {
        AdrToolbarState(3);
        adrNames_.clear();
        contactNames_.clear();
        adrNamesFilled_ = contactNamesFilled_ = false;
        emit AppEvents().AddressesClosed();
    };
    qAdr->AfterEdit = [this](TDataSet*) { AdrToolbarState(1); };
    qAdr->AfterInsert = qAdr->AfterEdit;
    qAdr->AfterPost = [this](TDataSet*) {
        AdrToolbarState(2);
        RefreshAdr(false);
    };
    qAdr->AfterCancel = qAdr->AfterPost;
    qAdr->AfterDelete = qAdr->AfterPost;
    qAdr->OnNewRecord = [this](TDataSet* ds) {
        if (edSchnellsucheAdr->hasFocus()) tmrSetFocus(DBEdit1);
        for (const char* f : kAdrFlagColumns) ds->FieldByName(QLatin1String(f))->SetAsInteger(0);
    };
    qAdr->BeforePost = [this](TDataSet* ds) { qAdrBeforePost(ds); };
    qAdr->BeforeDelete = [this](TDataSet* ds) { qAdrBeforeDelete(ds); };
    dsAdr->OnDataChange = [this](TDataSource*, TField*) { dsAdrDataChange(true); };
    grdAddr->OnDblClick = [this](TDBGrid*) {
        CallGuarded([this] {
            dsAdrDataChange(false);
            if (qAdr->Active() && !qAdr->IsEmpty() && qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt() > 0) {
                const qint64 parent = qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
                const qint64 contact = qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt();
                spFilterAdr->setChecked(false);
                spFilterAdrClick(false);
                if (qAdr->Locate(QStringLiteral("ID"), parent)) {
                    dsAdrDataChange(false);
                    frmKontakte->qAdrK->Locate(QStringLiteral("ID"), contact);
                }
            }
            if (pgAdr->isTabVisible(1)) pgAdr->setCurrentIndex(1);
        });
    };

    OnClick(spANew, this, [this] {
        if (qAdr->Active()) qAdr->Append();
    });
    OnClick(spASave, this, [this] {
        if (qAdr->IsEditing()) qAdr->Post();
    });
    OnClick(spAAbort, this, [this] {
        if (!qAdr->IsEditing()) return;
        if (qAdr->State() == dsInsert) qryDeleteFoto(qAdr);
        qAdr->Cancel();
    });
    OnClick(spADelete, this, [this] {
        if (!qAdr->Active() || qAdr->IsEmpty()) return;
        if (qAdr->IsEditing()) qAdr->Cancel();
        else qAdr->Delete();
    });
    OnClick(spACopy, this, [this] {
        if (!qAdr->Active() || qAdr->IsEmpty()) return;
        auto src = CreateROQuery(qAdr->Connection);
        src->SQL.SetText(QStringLiteral("SELECT * FROM adr WHERE ID=:ID"));
        src->ParamByName(QStringLiteral("ID"))->SetValue(qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        src->Open();
        qAdr->CheckBrowseMode();
        qAdr->Append();
        CopyRecordFields(src.get(), qAdr);
    });
    // A click prints the list as a table page; the right click opens the address print menu.
    WirePrintClick(spAPrint, qAdr);
    OnRightMouseUp(spAPrint, [this] { popAdr->popup(spAPrint->mapToGlobal(QPoint(0, spAPrint->height()))); });
    OnClick(spAdrCpy, this, [this] { spAdrCpyClick(); });
    OnClick(spFilterAdr, this, [this] { spFilterAdrClick(true); });
    OnClick(spFilterAdrChk, this, [this] { spFilterAdrChkClick(); });
    OnClick(spAdrSecrets, this, [this] { ShowSecrets(spAdrSecrets->isChecked()); });
    OnClick(spAdrBankDet, this, [this] { spAdrBankDetClick(true); });
    OnClick(spMail, this, [this] { spMailClick(qAdr->FieldByName(QStringLiteral("EMail"))->AsString()); });
    OnClick(spMail2, this, [this] { spMailClick(qAdr->FieldByName(QStringLiteral("EMail2"))->AsString()); });
    OnClick(spInternet, this, [this] { spInternetClick(qAdr->FieldByName(QStringLiteral("Internet"))->AsString()); });
    OnClick(spGeburtstag, this, [this] {
        if (qAdr->Active()) CalendarClick(tabAdr, qAdr->FieldByName(QStringLiteral("GebDatum")));
    });
    connect(edSchnellsucheAdr, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            if (t.endsWith(QLatin1Char('*')) && !spFilterAdr->isChecked()) {
                spFilterAdr->setChecked(true);
                spFilterAdrClick(true);
                return;
            }
            edSchnellsucheAdrChange();
        });
    });
    connect(edSchnellsucheAdr, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([this] {
            spFilterAdr->setChecked(!spFilterAdr->isChecked());
            spFilterAdrClick(true);
        });
    });
    connect(edAdrI, &QLineEdit::returnPressed, this, [this] {
        if (spInternet->isEnabled()) spInternet->click();
    });
    connect(pgAdr, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { pgAdrChange(); }); });
    auto tel = [this](QToolButton* b, const char* field) {
        connect(b, &QToolButton::toggled, this, [this, b, field](bool down) {
            CallGuarded([&] {
                if (!down) {
                    Dialer.HangUp();
                    return;
                }
                for (QToolButton* o : {spTel1, spTel2, spTelMob})
                    if (o != b && o->isChecked()) {
                        const QSignalBlocker block(o);
                        o->setChecked(false);
                    }
                const QString n = qAdr->Active() ? qAdr->FieldByName(QLatin1String(field))->AsString() : QString();
                if (n.isEmpty()) {
                    b->setChecked(false);
                    return;
                }
                DialButton(b, n, qAdr->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
            });
        });
        InstallTelMenu(b);
    };
    tel(spTel1, "Telefon");
    tel(spTel2, "Telefon2");
    tel(spTelMob, "Mobil");
}

void TContactsPage::AdrToolbarState(int what)
{
    const bool ro = qAdr->ReadOnly() || AppContext().ReadOnlyMode;
    const bool open = qAdr->Active();
    const bool showPages = open && !qAdr->IsEmpty() && qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0;
    // The status buttons write the address's status.
    for (QToolButton* s : spAdrS)
        if (s) s->setEnabled(what != 3 && open && !ro && (!qAdr->IsEmpty() || qAdr->IsEditing()));
    auto pages = [&] {
        for (int i = 1; i < pgAdr->count(); ++i) pgAdr->setTabVisible(i, showPages);
    };
    switch (what) {
    case 0:
    case 2:
        spASave->setEnabled(false);
        spAAbort->setEnabled(false);
        if (what == 0) {
            spANew->setEnabled(!ro);
            spACopy->setEnabled(!ro);
            spAPrint->setEnabled(true);
            spAdrCpy->setEnabled(true);
        }
        spADelete->setEnabled(!ro && open && !qAdr->IsEmpty());
        pages();
        break;
    case 1:
        spASave->setEnabled(true);
        spAAbort->setEnabled(true);
        pages();
        break;
    default:
        for (QToolButton* b : {spANew, spACopy, spASave, spAAbort, spADelete, spAPrint, spGeburtstag, spTel1, spTel2,
                               spTelMob, spMail, spMail2, spInternet, spAdrCpy})
            b->setEnabled(false);
        adrNames_.clear();
        contactNames_.clear();
        adrNamesFilled_ = contactNamesFilled_ = false;
        lbAdrLv->clear();
    }
}

void TContactsPage::qAdrAfterOpen(TDataSet* ds)
{
    SetupAdrFieldsPublic(ds, false);
    AdrToolbarState(0);
    RefreshAdr(false);
    if (TField* f = ds->FindField(QStringLiteral("ID_ID"))) {
        const bool search = spFilterAdr->isChecked() && !edSchnellsucheAdr->text().isEmpty();
        f->SetVisible(search);
        if (search) f->SetIndex(0);
    }
}

void TContactsPage::SetupAdrFieldsPublic(TDataSet* ds, bool contacts)
{
    // Default columns in their order; the other fields stay hidden.
    QStringList order;
    if (contacts)
        for (const char* c : kAdrKGridColumns) order << QLatin1String(c);
    else
        for (const char* c : kAdrGridColumns) order << QLatin1String(c);
    int pos = 0;
    for (const QString& n : order)
        if (TField* f = ds->FindField(n)) f->SetIndex(pos++);
    static const QHash<QString, int> widths{{"bezeichnung", 24}, {"plz", 6}, {"kontaktart", 12}, {"gebdatum", 9},
                                            {"projekt", 8}, {"rabatt", 7}, {"telefon", 14}, {"telefon2", 14}};
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        f->SetVisible(order.contains(f->FieldName(), Qt::CaseInsensitive));
        if (IsAdrSecretColumn(f->FieldName())) SetupSecretField(f);
        // Columns readable side by side; the user may widen them.
        if (const auto w = widths.constFind(f->FieldName().toLower()); w != widths.constEnd()) f->SetDisplayWidth(*w);
        else if (f->IsStringType() || f->IsMemoType()) f->SetDisplayWidth(std::min(f->DisplayWidth(), 18));
    }
    if (TField* f = ds->FindField(QStringLiteral("KontaktArt"))) f->SetAlignment(TAlignment::taLeftJustify);
    if (TField* f = ds->FindField(QStringLiteral("ID_ID"))) {
        f->SetDisplayLabel(QStringLiteral("Kontakt"));
        f->SetDisplayWidth(34);  // "Kontakt von: " and the address's name, not cut off
        f->SetReadOnly(true);
        f->OnGetText = [this](TField* fl, QString& text, bool) { text = ContactParentText(fl->AsLargeInt()); };
    }
    if (TField* f = ds->FindField(QStringLiteral("Status")))
        f->OnGetText = [](TField* fl, QString& text, bool) { text = AdrStatusText(fl->Value()); };
    if (TField* f = ds->FindField(QStringLiteral("KontaktArt")))
        f->OnGetText = [this](TField* fl, QString& text, bool) { text = KontaktArtText(fl->Value()); };
    for (const char* c : kAdrFlagColumns)
        if (TField* f = ds->FindField(QLatin1String(c))) {
            f->OnGetText = qJaNeinGetText;
            f->OnSetText = qJaNeinSetText;
        }
    if (TField* f = ds->FindField(QStringLiteral("Bemerkung"))) f->OnGetText = qBeschreibungGetText;
    if (TField* f = ds->FindField(QStringLiteral("GebDatum"))) {
        f->OnGetText = [](TField* fl, QString& text, bool display) {
            if (fl->IsNull()) {
                text.clear();
                return;
            }
            text = fl->AsDateTime().date().toString(display ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM.yyyy"));
        };
        f->OnSetText = [](TField* fl, const QString& text) {
            TDataSet* d = fl->DataSet();
            if (d->IsEmpty() && !d->IsEditing()) d->Append();
            if (text.trimmed().isEmpty()) {
                if (!fl->IsNull()) {
                    if (!d->IsEditing()) d->Edit();
                    fl->Clear();
                }
                return;
            }
            const std::optional<QDate> date = ParseGebDatum(text, AppContext().Today().year());
            if (!date) return;
            if (!d->IsEditing()) d->Edit();
            fl->SetAsDateTime(QDateTime(*date, QTime(0, 0)));
        };
    }
    if (TField* f = ds->FindField(QStringLiteral("IDGUIDT"))) f->OnGetText = qIDGUIDTGetText;
    // The two options show the items of their texts ("ja|nein").
    for (const auto& [name, text] : {std::pair{"OptZ", 170}, std::pair{"OptQ", 169}})
        if (TField* f = ds->FindField(QLatin1String(name))) {
            f->Tag = text;
            f->SetAlignment(TAlignment::taCenter);
            f->OnGetText = qslLanguageGetText;
        }
}

void TContactsPage::AdrGridSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor)
{
    if (AppContext().ReadOnlyMode || !field) return;
    if (grdSelectEditor(grid, field, editor)) return;
    if (IsAdrSecretColumn(field->FieldName())) {
        // Editing a cell would show the value: without the explicit request it stays masked.
        if (!secretsShown_) editor = GetGridEdit(field->IsNull() ? QString() : kSecretMask, true);
        return;
    }
    for (const char* flag : kAdrFlagColumns) {
        if (field->FieldName().compare(QLatin1String(flag), Qt::CaseInsensitive) != 0) continue;
        SetJaNeinEditor(
            [field](QComboBox* combo) {
                CallGuarded([field, combo] {
                    TDataSet* d = field->DataSet();
                    if (d->IsEmpty()) d->Append();
                    else if (!d->IsEditing()) d->Edit();
                    field->SetAsInteger(combo->currentIndex());
                });
            },
            field, editor);
        return;
    }
    // OptQ and OptZ: the items of their texts, the empty item for NULL.
    grdBeschreibungSelectEditor(grid, field, editor);
}

void TContactsPage::SetupSecretField(TField* f)
{
    f->SetSecret(true);
    f->OnGetText = [this](TField* fl, QString& text, bool display) {
        text = fl->AsString();
        if (display && !secretsShown_ && !text.isEmpty()) text = kSecretMask;
    };
}

void TContactsPage::ShowSecrets(bool on)
{
    secretsShown_ = on;
    if (spAdrSecrets->isChecked() != on) spAdrSecrets->setChecked(on);
    QList<TDBEdit*> edits = secretEdits;
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) edits << f->secretEdits;
    for (TDBEdit* e : edits) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    for (TDBGrid* g : {grdAddr}) g->viewport()->update();
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) f->grdAdrK->viewport()->update();
}

// ---- filter and quick search ---------------------------------------------------

void TContactsPage::spFilterAdrClick(bool withSender)
{
    TRACE(QStringLiteral("TfrmMain.spFilterAdrClick"));
    const qint64 id = qAdr->Active() && !qAdr->IsEmpty() ? qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qAdr->Close();
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    const TAdrFilter f = AdrFilterSQL(spFilterAdr->isChecked(), edSchnellsucheAdr->text(), spFilterAdrChk->isChecked(),
                                      checked, AppContext().DB->Kind());
    qAdr->SQL.SetText(f.SQL.join(QLatin1Char('\n')));
    if (f.HasLike) qAdr->ParamByName(QStringLiteral("Like1"))->SetValue(f.Like);
    qAdr->Open();
    if (withSender && id > 0) qAdr->Locate(QStringLiteral("ID"), id);
}

void TContactsPage::edSchnellsucheAdrChange()
{
    if (spFilterAdr->isChecked()) {
        spFilterAdrClick(true);
        return;
    }
    if (!qAdr->Active()) return;
    const QString t = edSchnellsucheAdr->text();
    if (t.isEmpty()) qAdr->First();
    else qAdr->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
}

void TContactsPage::spFilterAdrChkClick()
{
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    spFilterAdrChk->setChecked(AdrFlagFilterDown(checked));
    popAdrChk->popup(spFilterAdrChk->mapToGlobal(QPoint(0, spFilterAdrChk->height())));
}

void TContactsPage::mnAdrChkClick(QAction*)
{
    // The item's own check state is already toggled by the menu.
    TAdrFlags checked{};
    for (int i = 0; i < 6; ++i) checked[i] = adrChkItems[i]->isChecked();
    spFilterAdrChk->setChecked(AdrFlagFilterDown(checked));
    spFilterAdrClick(true);
}

// ---- lookup lists and reference texts -------------------------------------------

void TContactsPage::RefreshAdr(bool contactsOnly)
{
    if (!contactsOnly) {
        adrNames_.clear();
        adrNamesFilled_ = false;
    }
    contactNames_.clear();
    contactNamesFilled_ = false;
    // Reference-text caches of the other pages empty themselves through this.
    ClearListe(false);
    // The pages' address and contact combos refill themselves and keep their selection.
    emit AppEvents().AddressesChanged(contactsOnly);
}

void TContactsPage::cboAdrAllFill()
{
    auto* box = tabAdr->findChild<QCheckBox*>(QStringLiteral("chkAdrGesperrt"));
    const QString blocked = box ? box->text() : QStringLiteral("Gesperrt");
    auto fill = [blocked](QList<QPair<QString, qint64>>& list, const QString& where) {
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Gesperrt FROM adr\nWHERE ") + where);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            QString text = q->Fields(1)->AsString();
            if (q->Fields(2)->AsInteger() == 1) text += QStringLiteral(" (") + blocked + QLatin1Char(')');
            list << qMakePair(text, q->Fields(0)->AsLargeInt());
        }
    };
    if (!adrNamesFilled_ && AppContext().DB->Connected()) {
        fill(adrNames_, QStringLiteral("(ID_ID IS NULL OR ID_ID=0)"));
        adrNamesFilled_ = true;
    }
    if (!contactNamesFilled_ && AppContext().DB->Connected()) {
        fill(contactNames_, QStringLiteral("(ID_ID>0)"));
        contactNamesFilled_ = true;
    }
}

QString TContactsPage::qAdr_IDGetText(qint64 id)
{
    if (id <= 0) return {};
    cboAdrAllFill();
    for (const auto& p : adrNames_)
        if (p.second == id) return p.first;
    for (const auto& p : contactNames_)
        if (p.second == id) return p.first;
    return {};
}

QString TContactsPage::ContactParentText(qint64 parentId)
{
    if (parentId <= 0) return {};
    cboAdrAllFill();
    for (const auto& p : adrNames_)
        if (p.second == parentId) return LangConstText(82) + QLatin1Char(' ') + p.first;
    return {};
}

QString TContactsPage::KontaktArtText(const QVariant& value)
{
    for (const auto& c : categories)
        if (value.isValid() && !value.isNull() && c.second == value.toInt()) return c.first;
    if (!value.isValid() || value.isNull() || value.toInt() == 0) return {};
    return QString::number(value.toInt());
}

// ---- the current address ----------------------------------------------------------

void TContactsPage::dsAdrDataChange(bool withSender)
{
    const bool open = qAdr->Active() && !qAdr->IsEmpty();
    auto v = [&](const char* f) {
        TField* fl = open ? qAdr->FindField(QLatin1String(f)) : nullptr;
        return fl ? fl->AsString() : QString();
    };
    spInternet->setEnabled(!v("Internet").isEmpty());
    spTel1->setEnabled(!v("Telefon").isEmpty() || spTel1->isChecked());
    spTel2->setEnabled(!v("Telefon2").isEmpty() || spTel2->isChecked());
    spTelMob->setEnabled(!v("Mobil").isEmpty() || spTelMob->isChecked());
    spMail->setEnabled(!v("EMail").trimmed().isEmpty());
    spMail2->setEnabled(!v("EMail2").trimmed().isEmpty());
    spGeburtstag->setEnabled(!AppContext().ReadOnlyMode && open);
    const qint64 id = open ? qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // A closed list (no database yet) decides nothing about the pages.
    if (qAdr->Active())
        for (int i = 1; i < pgAdr->count(); ++i) pgAdr->setTabVisible(i, id >= 1);

    TField* geb = open ? qAdr->FindField(QStringLiteral("GebDatum")) : nullptr;
    const QDate d = geb && !geb->IsNull() ? geb->AsDateTime().date() : QDate();
    const unsigned mark = d.isValid() ? BirthdayMarkColor(d, AppContext().Today()) : 0;
    dbedAdrGebDat->setStyleSheet(mark ? QStringLiteral("background-color: %1; color: #1F1F1F;").arg(ToQColor(TColor(mark)).name())
                                      : QString());
    if (HandbuchAdr) HandbuchAdr->UpdateState();
    if (BildAdr) {
        TField* foto = open ? qAdr->FindField(QStringLiteral("Foto_ID")) : nullptr;
        BildAdr->SetFotoID(false, foto ? foto->AsLargeInt() : 0, 0, 0, 0, 0, 0, QString());
    }
    const int lv = AdrLvDigit(d);
    lbAdrLv->setText(lv >= 1 ? QStringLiteral("Lv.") + QString::number(lv) : QString());

    const bool onTab = MainTabShown(QStringLiteral("tabAdr"));
    if (id != contactsAdrId_ && onTab && (pgAdr->currentIndex() != 0 || !withSender)) {
        contactsAdrId_ = id;
        const qint64 parentIdId = open ? qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt() : 0;
        const qint64 parent = parentIdId >= 1 ? parentIdId : id;
        frmKontakte->OpenFor(parent);
        for (TfrmAdrInline* f : frames) f->OpenFor(parent);
    }
    const bool follow = id >= 1 && contactsAdrId_ == id && qAdr->State() != dsInsert;
    frmKontakte->SetFollowsAddress(follow);
    for (TfrmAdrInline* f : frames) f->SetFollowsAddress(follow);
    if (id != partsAdrId_ && onTab) {
        partsAdrId_ = id;
        qAdrB->Close();
        qAdrB1->Close();
        if (id >= 1) {
            const QString n = QString::number(id);
            const QStringList head{QStringLiteral("SELECT DISTINCT b.ID AS Bauteil_ID, l.ID AS BauteilVariante_ID,"),
                                   QStringLiteral("b.Bezeichnung AS Bezeichnung,"),
                                   QStringLiteral("CAST(b.Beschreibung AS CHAR(255)) AS Beschreibung,"),
                                   QStringLiteral("l.Bezeichnung AS LBez, l.EPreis AS EPreis,"),
                                   QStringLiteral("c.Bezeichnung AS CBez,"),
                                   QStringLiteral("CAST(l.Bemerkung AS CHAR(255)) AS Bemerkung, l.Status")};
            QStringList sql = head;
            sql << QStringLiteral("FROM bauteiladr a") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = a.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN bauteilvariante l ON (b.ID = l.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)") << QStringLiteral("WHERE a.Adr_ID=") + n
                << QStringLiteral(" AND l.ID=a.BauteilVariante_ID") << QStringLiteral("UNION") << head
                << QStringLiteral("FROM bauteilvariante l") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = l.Bauteil_ID)")
                << QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)") << QStringLiteral("WHERE l.Adr_ID=") + n
                // By position: Firebird sorts a UNION by its column numbers only.
                << QStringLiteral("ORDER BY 3, 5");
            qAdrB->SQL.SetText(sql.join(QLatin1Char('\n')));
            try {
                qAdrB->Open();
                if (TField* f = qAdrB->FindField(QStringLiteral("Bauteil_ID"))) f->SetDisplayLabel(QStringLiteral("ID"));
                if (TField* f = qAdrB->FindField(QStringLiteral("BauteilVariante_ID"))) f->SetDisplayLabel(QStringLiteral("VID"));
                if (TField* f = qAdrB->FindField(QStringLiteral("EPreis"))) f->DisplayFormat = QStringLiteral("0.00###");
                if (TField* f = qAdrB->FindField(QStringLiteral("Status")))
                    f->OnGetText = [](TField* fl, QString& text, bool) { text = BVariStatusText(fl->Value()); };
            } catch (const Exception& e) {
                AppContext().AddLogMsg(QStringLiteral("E: ") + e.Message() + QStringLiteral("  ") + sql.join(QLatin1Char(' ')), 0,
                                   0xC0C0FF);
                ErrMsgClear();
            }
            qAdrB1->SQL.SetText(QStringLiteral(
                "SELECT * FROM bestellen\n"
                "WHERE (((UseLief12 = 0 OR UseLief12 IS NULL) And (Lief1_Adr_ID = :AdrID OR Lief2_Adr_ID = :AdrID))\n"
                " OR (UseLief12 = 1 AND Lief1_Adr_ID = :AdrID) OR (UseLief12 = 2 AND Lief2_Adr_ID = :AdrID)\n)\n"
                "ORDER BY Archiv, Bezeichnung"));
            qAdrB1->ParamByName(QStringLiteral("AdrID"))->SetValue(id);
            qAdrB1->Open();
            // The order grid's columns and texts: names where the table holds keys.
            if (const auto& show = PageServices().Ordering.ShowOrderListColumns) show(qAdrB1);
            for (const char* c : {"Lief1_Adr_ID", "Lief2_Adr_ID"})
                if (TField* f = qAdrB1->FindField(QLatin1String(c)))
                    f->OnGetText = [this](TField* fl, QString& text, bool) { text = qAdr_IDGetText(fl->AsLargeInt()); };
        }
    }
    if (open) {
        const QVariant st = qAdr->FieldByName(QStringLiteral("Status"))->Value();
        const int s = st.isNull() ? 0 : st.toInt();
        if (s >= 0 && s <= 7) spAdrS[s]->setChecked(true);
    }
}

void TContactsPage::pgAdrChange()
{
    dsAdrDataChange(false);
    AppContext().FormNeuberechnung();
}

void TContactsPage::ShowContactsPage()
{
    ShowTabSheet(tabAdr);
    pgAdr->setCurrentIndex(1);
}

void TContactsPage::spAdrS0Click(int tag)
{
    if (!qAdr->Active() || qAdr->IsEmpty()) return;
    if (!qAdr->CanModify() || AppContext().ReadOnlyMode) {
        dsAdrDataChange(true);
        return;
    }
    TField* st = qAdr->FieldByName(QStringLiteral("Status"));
    if (!st->IsNull() && st->AsInteger() == tag) return;
    if (!qAdr->IsEditing()) qAdr->Edit();
    CheckActiveControlToDB();
    const bool ro = st->ReadOnly();
    st->SetReadOnly(false);
    st->SetAsInteger(tag);
    st->SetReadOnly(ro);
}

void TContactsPage::spAdrBankDetClick(bool)
{
    const bool down = spAdrBankDet->isChecked();
    spAdrBankDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panAdrBank->setVisible(down);
}

// ---- record rules ---------------------------------------------------------------------

void TContactsPage::DuplicateCheck(TDataSet* ds, qint64 parentId)
{
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(parentId > 0 ? QStringLiteral("SELECT ID FROM adr WHERE ID_ID=") + QString::number(parentId) +
                                      QStringLiteral("\n AND Bezeichnung = :Bez")
                                : QStringLiteral("SELECT ID FROM adr WHERE (ID_ID IS NULL OR ID_ID=0) AND Bezeichnung = :Bez"));
    q->ParamByName(QStringLiteral("Bez"))->SetValue(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    q->Open();
    if (q->IsEmpty()) return;
    const qint64 existing = q->Fields(0)->AsLargeInt();
    if (MessageDlg(LangConstRaw(22), LangConstText(23), mtWarning, mbYesNo) != mrYes) return;
    // The insert is dropped after the refused post has unwound.
    QMetaObject::invokeMethod(
        this,
        [ds, existing] {
            CallGuarded([ds, existing] {
                auto cancel = ds->BeforeCancel;
                ds->BeforeCancel = nullptr;
                ds->DisableControls();
                ds->Cancel();
                ds->BeforeCancel = cancel;
                ds->EnableControls();
                // Located once the grid has followed the cancelled row.
                ds->Locate(QStringLiteral("ID"), existing);
            });
        },
        Qt::QueuedConnection);
    ErrMsgClear();
    Abort();
}

void TContactsPage::qAdrBeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrBeforePost"));
    ClearListe(false);
    qryBeforePost(ds);
    if (ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
        ShowTabSheet(tabAdr);
        tmrSetFocus(DBEdit1);
        MessageDlg(LangConstText(21), mtError, mbOK);
        ErrMsgClear();
        Abort();
    }
    if (ds->State() == dsInsert) DuplicateCheck(ds, 0);
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id > 0) {
        const TAdrImpliedFlags f = AdrImpliedFlags(AppContext().DB, id);
        auto set = [&](const char* col, bool on) {
            TField* fl = ds->FieldByName(QLatin1String(col));
            if (on && fl->AsInteger() == 0) fl->SetAsInteger(1);
        };
        set("Hersteller", f.Hersteller);
        set("Lieferant", f.Lieferant);
        set("Projekt", f.Projekt);
    }
}

QString TContactsPage::AdrDeleteQuestion(TDataSet* ds, bool contact)
{
    // The user sees what goes with the record before confirming, not afterwards.
    const QStringList links = AdrDeleteLinks(AppContext().DB, ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), contact);
    return DeleteQuestionText(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), links);
}

void TContactsPage::qAdrBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrBeforeDelete"));
    if (MessageDlg(LangConstRaw(8), AdrDeleteQuestion(ds, false), mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    {
        TTransactionGuard tx(*AppContext().DB);
        qryDeleteFoto(ds);
        DeleteAdrCascade(AppContext().DB, id);
        tx.Commit();
    }
    contactsAdrId_ = partsAdrId_ = -1;
    for (const char* n : {"qBestell", "qBAdr", "qHist", "qHist1", "qHist2", "qPKost", "qPGKost", "qPEinzel"})
        if (TZAbstractQuery* q = AppContext().Query(QLatin1String(n)); q && q->Active()) RefreshQuery(q);
}

void TContactsPage::AdrKBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrKBeforeDelete"));
    if (MessageDlg(LangConstRaw(8), AdrDeleteQuestion(ds, true), mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    {
        TTransactionGuard tx(*AppContext().DB);
        qryDeleteFoto(ds);
        DeleteAdrKCascade(AppContext().DB, id);
        tx.Commit();
    }
    for (const char* n : {"qHist", "qHist1", "qHist2", "qPKost", "qPGKost", "qPEinzel"})
        if (TZAbstractQuery* q = AppContext().Query(QLatin1String(n)); q && q->Active()) RefreshQuery(q);
}

void TContactsPage::ContactsChanged(TDataSet* changed)
{
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) {
        TZQuery* q = f->qAdrK;
        if (q == changed || !q->Active() || q->IsEditing()) continue;
        q->DisableControls();
        RefreshQuery(q);
        q->EnableControls();
    }
    RefreshAdr(true);
}

// ---- categories -------------------------------------------------------------------------

void TContactsPage::AdrTabCheckAdd()
{
    TRACE(QStringLiteral("AdrTabCheckAdd"));
    if (pgAdr->count() > 2) return;
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT ParNr, ValInt, ValText, ValMemo FROM param\nWHERE ParNr=22 ORDER BY ValInt, ValText"));
    q->Open();
    mnMoveAdrKontakt->clear();
    auto addMove = [this](const QString& caption, int tag) {
        QAction* a = mnMoveAdrKontakt->addAction(caption);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag](bool) {
            CallGuarded([this, tag] { mnMoveAdrKontaktMoveXClick(tag, MoveTarget ? MoveTarget : frmKontakte->qAdrK); });
        });
    };
    if (!q->IsEmpty()) addMove(pgAdr->tabText(1), 0x7FAA55AA);
    int index = 2;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString caption = q->FieldByName(QStringLiteral("ValText"))->AsString();
        const int value = q->FieldByName(QStringLiteral("ValInt"))->AsInteger();
        auto* page = new QWidget(pgAdr);
        page->setObjectName(QStringLiteral("tabAdrKat%1").arg(index));
        page->setProperty("Tag", -1);
        pgAdr->insertTab(index, page, caption);
        pgAdr->setTabVisible(index, pgAdr->isTabVisible(1));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        auto* frame = new TfrmAdrInline(page, this, true);
        QString letters;
        for (QChar c : caption)
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) letters += c;
        frame->SetKontaktName(letters);
        frame->SetKontaktArt(value);
        l->addWidget(frame);
        frames << frame;
        AppContext().RegisterEditedSet(frame->qAdrK);
        frame->LoadSortOrder();
        if (qAdr->Active() && !qAdr->IsEmpty()) {
            const qint64 idid = qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
            frame->OpenFor(idid >= 1 ? idid : qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        }
        categories << qMakePair(caption, value);
        addMove(caption, value);
        ++index;
    }
    ShowSecrets(secretsShown_);
}

bool TContactsPage::spGotoAdrClick(qint64 adrId, qint64 contactId, bool keepFilters)
{
    TRACE(QStringLiteral("TfrmMain.spGotoAdrClick"));
    if (adrId == 0) return false;
    const bool shown = keepFilters && qAdr->Active() && qAdr->Locate(QStringLiteral("ID"), adrId);
    // An address that is gone leaves the filters as the user set them.
    auto exists = [adrId] {
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM adr WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(adrId);
        q->Open();
        return !q->IsEmpty();
    };
    // A filtered list, or one never opened, is opened unfiltered first.
    if (!shown && (spFilterAdr->isChecked() || !qAdr->Active())) {
        if (qAdr->Active() && !exists()) return false;
        spFilterAdr->setChecked(false);
        spFilterAdrClick(false);
    }
    // The tick filter may hide it too.
    if (qAdr->Active() && spFilterAdrChk->isChecked() && !qAdr->Locate(QStringLiteral("ID"), adrId) && exists()) {
        spFilterAdrChk->setChecked(false);
        spFilterAdrClick(false);
    }
    if (!qAdr->Active() || !qAdr->Locate(QStringLiteral("ID"), adrId)) return false;
    ShowTabSheet(tabAdr);
    AppContext().CentreRecord(qAdr);
    pgAdr->setCurrentIndex(0);
    if (contactId == 0) return true;
    dsAdrDataChange(false);
    if (frmKontakte->qAdrK->Active() && frmKontakte->qAdrK->Locate(QStringLiteral("ID"), contactId)) {
        AppContext().CentreRecord(frmKontakte->qAdrK);
        pgAdr->setCurrentIndex(1);
    }
    return true;
}

void TContactsPage::mnMoveAdrKontaktMoveXClick(int tag, TDataSet* target)
{
    if (!target || !target->Active() || target->IsEmpty()) return;
    TField* f = target->FindField(QStringLiteral("KontaktArt"));
    if (!f) return;
    if (!target->IsEditing()) target->Edit();
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    if (tag == 0x7FAA55AA) f->Clear();
    else f->SetAsInteger(tag);
    f->SetReadOnly(ro);
    target->Post();
    for (TfrmAdrInline* fr : QList<TfrmAdrInline*>{frmKontakte} + frames)
        if (fr->qAdrK != target && fr->qAdrK->Active()) RefreshQuery(fr->qAdrK);
}

// ---- the records of the addresses and the knowledge page, and the jumps out of an address's lists ----

namespace {

bool AdrJumpOnKey(TDataSet* d, qint64 id)
{
    return d && d->Active() && !d->IsEmpty() && d->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
}

}  // namespace

void TContactsPage::RegisterJumps()
{
    TNavigator& nav = Navigator();
    nav.Register(TNavTarget::Address, this, [this](const TNavKey& k) {
        if (k.id <= 0 || !spGotoAdrClick(k.id, 0, k.flag == kNavKeepFilters) || !AdrJumpOnKey(qAdr, k.id)) return false;
        if (k.id2 > 0 && qAdrB->Active()) {
            QApplication::processEvents();
            if (qAdrB->Locate(QStringLiteral("BauteilVariante_ID"), k.id2)) AppContext().CentreRecord(qAdrB);
        }
        return true;
    });
    nav.Register(TNavTarget::Contact, this, [this](const TNavKey& k) {
        if (k.id <= 0) return false;
        qint64 adr = k.id2;
        if (adr <= 0) {
            auto q = CreateROQuery(AppContext().DB);
            q->SQL.SetText(QStringLiteral("SELECT ID_ID FROM adr WHERE ID=:ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(k.id);
            q->Open();
            if (q->IsEmpty()) return false;
            adr = q->Fields(0)->AsLargeInt();
        }
        // A contact that is gone still shows its address.
        return spGotoAdrClick(adr, k.id) && AdrJumpOnKey(frmKontakte->qAdrK, k.id);
    });
    if (tabExtraWissen)
        nav.Register(TNavTarget::Knowledge, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            ShowTabSheet(tabExtraWissen);
            if (!qWissen->Active()) DoOpenWissen();
            if (qWissen->IsEditing()) qWissen->Post();
            if (!qWissen->Locate(QStringLiteral("ID"), k.id)) {
                // Hidden by the search, the status or the topic filter: list everything.
                for (QToolButton* b : {spFilterWissen, spWissenFilterS, spFilterWissenThema})
                    if (b) b->setChecked(false);
                spFilterWissenClick(false);
                if (spFilterWissenThema) spFilterWissenThemaClick();
                if (!qWissen->Locate(QStringLiteral("ID"), k.id)) return false;
            }
            AppContext().CentreRecord(qWissen);
            return true;
        });
}

void TContactsPage::grdAdrBautDblClick()
{
    if (!qAdrB->Active() || qAdrB->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmMain.grdAdrBautDblClick"));
    const qint64 part = qAdrB->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    TField* variant = qAdrB->FieldByName(QStringLiteral("BauteilVariante_ID"));
    if (part <= 0) return;
    if (variant->IsNull() || variant->AsLargeInt() <= 0) Navigator().Go(TNavTarget::Part, part);
    else Navigator().Go(TNavTarget::Variant, variant->AsLargeInt(), part);
}

void TContactsPage::grdAdrBestDblClick()
{
    if (!qAdrB1->Active() || qAdrB1->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmMain.grdAdrBestDblClick"));
    const qint64 id = qAdrB1->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) return;
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    if (q->IsEmpty()) return;
    Navigator().Go(TNavTarget::OrderLine, id, 0, q->FieldByName(QStringLiteral("Archiv"))->AsInteger());
}

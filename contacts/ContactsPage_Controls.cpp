// The contacts page's address tab: its controls and what each of them does.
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

#include "contacts/ContactsPage_Internal.h"

namespace {
// Parallel to kAdrFlagCaptions and kAdrFlagColumns: index i names the box, its caption and its
// column. Reordering one of the three alone would tie a box to another flag's column.
const char* const kFlagBoxes[] = {"chkAdrLief", "chkAdrHerst", "chkAdrKunde", "chkAdrProjekt", "chkAdrPrivat", "chkAdrGesperrt"};
// The index is the status number: it becomes the button's Tag, its id in the button group and the
// argument of spAdrS0Click. "P" at index 2 therefore stands for status 2.
const char* const kStatusCaptions[] = {"U", "F", "P", "T", "Z", "E", "I", "X"};

// Return in the address's part and order lists does what their double-click does.
class TAdrListReturnKey : public QObject {
public:
    // The parent owns the filter, so passing the watched grid as parent makes both end together
    // and no separate delete is needed.
    TAdrListReturnKey(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}

protected:
    // Returning false hands the event on to the grid, which keeps its own key handling; true
    // swallows it. Just Return and Enter without modifiers are swallowed.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter on the number pad arrives with KeypadModifier set, so that bit is masked out
        // before the test. Keypad Enter then counts as plain, while Shift+Return keeps its Shift
        // bit and goes on to the grid.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)) return false;
        // The action runs guarded in here, so callers hand in the bare method call, unlike the
        // OnDblClick handlers, which wrap it themselves.
        CallGuarded(run_);
        return true;
    }

private:
    std::function<void()> run_;
};
}  // namespace

// ---- building the address tab ------------------------------------------------

void TContactsPage::BuildAdrPage()
{
    // Datasets and their sources come first because the controls below are bound to them while
    // they are created. The event handlers follow at the very end, once the widgets they use
    // exist.
    qAdr = new TZQuery(QStringLiteral("qAdr"));
    qAdr->Connection = AppContext().DB;
    // Addresses and their contacts share the table adr. A contact carries its address's ID in
    // ID_ID, so NULL or 0 there marks a row as an address and keeps contacts out of this starting
    // list.
    qAdr->SQL.SetText(QStringLiteral("SELECT * FROM adr \nWHERE ID_ID IS NULL OR ID_ID=0\nORDER BY Bezeichnung"));
    dsAdr = new TDataSource(qAdr, QStringLiteral("dsAdr"));
    // The two read-only queries feed the parts list and the order list below the details. They get
    // a connection but no SQL at this point, so both lists start out empty.
    qAdrB = new TZReadOnlyQuery(QStringLiteral("qAdrB"));
    qAdrB->Connection = AppContext().DB;
    dsAdrB = new TDataSource(qAdrB, QStringLiteral("dsAdrB"));
    qAdrB1 = new TZReadOnlyQuery(QStringLiteral("qAdrB1"));
    qAdrB1->Connection = AppContext().DB;
    dsAdrB1 = new TDataSource(qAdrB1, QStringLiteral("dsAdrB1"));

    // Needs the tab sheets to exist already: sheet 0 takes the address list and details, sheet 1
    // the contacts further down.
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
    // The option is added to the present set; assigning it alone would switch off the grid's other
    // options.
    grdAddr->SetOptions(grdAddr->Options() | dgRowHighlight);
    // The editor is passed by reference, so AdrGridSelectEditor can put another widget in its
    // place for the column being edited.
    grdAddr->OnSelectEditor = [this](TDBGrid* g, int, TField* f, QWidget*& editor) { AdrGridSelectEditor(g, f, editor); };
    split->addWidget(grdAddr);

    auto* lower = new QWidget(split);
    lower->setObjectName(QStringLiteral("panAdrMain"));
    auto* lowerLay = new QVBoxLayout(lower);
    lowerLay->setContentsMargins(0, 0, 0, 0);
    // The panel name is followed by eight row groups, which take grid rows 0 to 7. The rows added
    // by hand in the left columns therefore go on at 8 (USt-ID), 9 (manual) and 10 (bank data). A
    // ninth group would need those numbers moved.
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

    // The buttons are made before the rows because Row takes the widget to place beside the edit.
    // The three phone buttons stay down while a call is on: going down dials and coming up hangs
    // up, as wired in BindAdrEvents.
    spTel1 = Btn(det, "spTel1", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTel2 = Btn(det, "spTel2", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTelMob = Btn(det, "spTelMob", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spMail = Btn(det, "spMail", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spMail2 = Btn(det, "spMail2", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spGeburtstag = Btn(det, "spGeburtstag", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    // The ampersand makes Alt+T a shortcut, which works only because the label gets the phone edit
    // as its buddy below.
    auto* lbTel = new QLabel(QStringLiteral("&Telefon"), det);
    lbTel->setObjectName(QStringLiteral("lbAdrTel"));
    g->addWidget(lbTel, 0, 2);
    {
        // The layout is created without a parent; addLayout on the grid takes it over.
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
    // Row puts one widget beside the edit, so the calendar button and the lbAdrLv label share this
    // small container.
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
    // Login, password and WLAN password are gathered in secretEdits. The chain is broken off
    // before the WLAN SSID row so that this edit stays out of the list.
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
    // Row 10 is used twice: the bank label and button sit in columns 0 and 1, the WLAN password in
    // columns 2 and 3.
    g->addWidget(lbBank, 10, 0);
    g->addWidget(spAdrBankDet, 10, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    detLay->addLayout(g, 1);

    auto* right = new QVBoxLayout;
    auto* status = new QHBoxLayout;
    status->setSpacing(1);
    // Same order as kStatusCaptions, one hint per status number. The texts hold umlauts, so they
    // are read with fromUtf8 below; fromLatin1 would garble "Prüfen".
    static const char* const hints[] = {"Undeffiniert", "Freigabe", "Prüfen", "teuer", "Zoll", "Export Beschränkung",
                                        "Import Beschränkung", "gesperrt"};
    auto* statusGroup = new QButtonGroup(det);
    // Pressing one status releases the one before it. An exclusive group also keeps the user from
    // releasing the pressed button by clicking it again, so a status is left by choosing another.
    statusGroup->setExclusive(true);
    for (int i = 0; i < 8; ++i) {
        // The named QByteArray keeps the text alive for constData while Btn runs. The names go
        // from spAdrS0 to spAdrS7.
        const QByteArray n = "spAdrS" + QByteArray::number(i);
        spAdrS[i] = Btn(det, n.constData(), QLatin1String(kStatusCaptions[i]), QString::fromUtf8(hints[i]), true);
        spAdrS[i]->setProperty("Tag", i);
        spAdrS[i]->setFixedWidth(24);
        statusGroup->addButton(spAdrS[i], i);
        status->addWidget(spAdrS[i]);
        // The index is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        OnClick(spAdrS[i], this, [this, i] { spAdrS0Click(i); });
    }
    status->addStretch(1);
    right->addLayout(status);
    // The bound must match the six entries of kFlagBoxes; i picks name, caption and column
    // together and is handed on as the last argument.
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
    // The member is declared as a plain QWidget, which has no frame shape. The cast holds because
    // the object was created as a QFrame two lines above.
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
    // Ties the display to the TecData column of qAdr, the same dataset the edits and the picture
    // list work on.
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
    // Return and double-click end in the same method, so a change to the jump reaches both. The
    // grid is the filter's parent and takes it along when it is destroyed.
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
    // The parts and order panels share the same place in the layout, so one of them has to be
    // hidden. The page starts with the parts; the two menu entries below swap them.
    panAdrBBestellung->hide();
    lowerLay->addWidget(panAdrBBauteil, 1);
    lowerLay->addWidget(panAdrBBestellung, 1);
    split->addWidget(lower);
    // The factors decide how the two halves take part in later resizing, while setSizes gives the
    // starting heights, 220 for the list and 480 for the details.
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
        // The item's data is its index in the flag arrays, and adrChkItems is filled in the same
        // order, so an item can be traced to its column from either side.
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
    // The three phone lists share one handler, which tells them apart by the action passed in. A
    // further variant needs its action added to this list, or clicking it does nothing.
    for (QAction* a : {mnAdrDruck, mnAdrNPDruck, mnAdrPDruck})
        connect(a, &QAction::triggered, this, [this, a](bool) { CallGuarded([this, a] { mnAdrDruckClick(a); }); });
    // Hiding the other panel before showing this one keeps the two from being visible together,
    // even for a moment.
    Guarded(this, mnAdrAnsBaut, [this] {
        panAdrBBestellung->hide();
        panAdrBBauteil->show();
    });
    Guarded(this, mnAdrAnsBest, [this] {
        panAdrBBauteil->hide();
        panAdrBBestellung->show();
    });
    // aboutToShow comes before the menu is painted, so what popAdrPopup changes on the entries is
    // already seen at this opening.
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

    // Has to come after the widgets are built: it connects to their signals, and connecting
    // through a pointer still null would fail.
    BindAdrEvents();
    // The states are 0 browsing, 1 editing or inserting, 2 just after a post, cancel or delete,
    // and 3 closed. The query is not open yet, so the toolbar starts with 3.
    AdrToolbarState(3);
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        // A change of the read-only mode moves no dataset state, so the toolbar has to be worked
        // out anew from what qAdr is doing: closed gives 3, an edit or insert 1, otherwise 0.
        CallGuarded([this] { AdrToolbarState(!qAdr->Active() ? 3 : qAdr->IsEditing() ? 1 : 0); });
    });
}

void TContactsPage::BindAdrEvents()
{
    // Ties the life of qAdr to the page. The dataset events drive the toolbar state, so the
    // buttons just call Append, Post, Cancel or Delete and leave the display to the handlers.
    qAdr->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qAdr->BeforeClose = [](TDataSet* ds) { qryBeforeClose(ds); };
    qAdr->BeforeRefresh = [](TDataSet* ds) { qryBeforeRefresh(ds); };
    qAdr->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    qAdr->AfterOpen = [this](TDataSet* ds) { qAdrAfterOpen(ds); };
    // The name lists are dropped together with their filled flags. A flag left true over an
    // emptied list would pass it off as complete. The signal then tells the listeners that the
    // addresses are closed.
    qAdr->AfterClose = [this](TDataSet*) {
        AdrToolbarState(3);
        adrNames_.clear();
        contactNames_.clear();
        adrNamesFilled_ = contactNamesFilled_ = false;
        emit AppEvents().AddressesClosed();
    };
    qAdr->AfterEdit = [this](TDataSet*) { AdrToolbarState(1); };
    // A new row counts as an edit for the toolbar, so Neu and Kopie lead to state 1 as well.
    qAdr->AfterInsert = qAdr->AfterEdit;
    // Cancel and delete take over this handler below, so all three set state 2 and then refresh
    // the address data.
    qAdr->AfterPost = [this](TDataSet*) {
        AdrToolbarState(2);
        RefreshAdr(false);
    };
    qAdr->AfterCancel = qAdr->AfterPost;
    qAdr->AfterDelete = qAdr->AfterPost;
    // If the cursor is still in the quick search, the focus goes to the name field, so that typing
    // fills the new address and not the search. The flags start at 0 instead of NULL.
    qAdr->OnNewRecord = [this](TDataSet* ds) {
        if (edSchnellsucheAdr->hasFocus()) tmrSetFocus(DBEdit1);
        for (const char* f : kAdrFlagColumns) ds->FieldByName(QLatin1String(f))->SetAsInteger(0);
    };
    qAdr->BeforePost = [this](TDataSet* ds) { qAdrBeforePost(ds); };
    qAdr->BeforeDelete = [this](TDataSet* ds) { qAdrBeforeDelete(ds); };
    // The data source reports with true, while the double-click below calls the same method
    // directly with false; the argument keeps the two cases apart.
    dsAdr->OnDataChange = [this](TDataSource*, TField*) { dsAdrDataChange(true); };
    // The list can hold contacts too, recognised by ID_ID above 0. For a contact with ID 57 and
    // ID_ID 12, the filter is switched off, address 12 is located, contact 57 is looked up in the
    // contacts frame, and the contacts page opens. An address row goes straight to that page.
    grdAddr->OnDblClick = [this](TDBGrid*) {
        CallGuarded([this] {
            dsAdrDataChange(false);
            if (qAdr->Active() && !qAdr->IsEmpty() && qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt() > 0) {
                // Both IDs are read before the filter is touched, because spFilterAdrClick may
                // leave the cursor on another row.
                const qint64 parent = qAdr->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
                const qint64 contact = qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt();
                spFilterAdr->setChecked(false);
                spFilterAdrClick(false);
                if (qAdr->Locate(QStringLiteral("ID"), parent)) {
                    // The page is brought to the parent address before the contact is searched. If
                    // the parent is not found, both steps are skipped and the page still changes
                    // below.
                    dsAdrDataChange(false);
                    frmKontakte->qAdrK->Locate(QStringLiteral("ID"), contact);
                }
            }
            // A hidden contacts sheet is left alone. When the index really changes, currentChanged
            // also runs pgAdrChange.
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
        // Applies just to a row that was being inserted; an edited address keeps its pictures. It
        // must come before Cancel, which ends the insert state and discards the row it works on.
        if (qAdr->State() == dsInsert) qryDeleteFoto(qAdr);
        qAdr->Cancel();
    });
    OnClick(spADelete, this, [this] {
        if (!qAdr->Active() || qAdr->IsEmpty()) return;
        // During an edit the button gives up the changes and deletes nothing; the stored address
        // goes only when the button is pressed outside an edit.
        if (qAdr->IsEditing()) qAdr->Cancel();
        else qAdr->Delete();
    });
    OnClick(spACopy, this, [this] {
        if (!qAdr->Active() || qAdr->IsEmpty()) return;
        // A second query holds the source row, because after Append qAdr stands on the new, blank
        // one.
        auto src = CreateROQuery(qAdr->Connection);
        src->SQL.SetText(QStringLiteral("SELECT * FROM adr WHERE ID=:ID"));
        src->ParamByName(QStringLiteral("ID"))->SetValue(qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        src->Open();
        qAdr->CheckBrowseMode();
        qAdr->Append();
        // Runs after Append, so the copied values are written over the zeros set by OnNewRecord.
        // The copy is not posted here: it stays open as a new row until it is saved or aborted.
        CopyRecordFields(src.get(), qAdr);
    });
    // A click prints the list as a table page; the right click opens the address print menu.
    WirePrintClick(spAPrint, qAdr);
    // The point (0, height) is the button's lower left corner, turned into screen coordinates, so
    // the menu drops down right below it.
    OnRightMouseUp(spAPrint, [this] { popAdr->popup(spAPrint->mapToGlobal(QPoint(0, spAPrint->height()))); });
    OnClick(spAdrCpy, this, [this] { spAdrCpyClick(); });
    OnClick(spFilterAdr, this, [this] { spFilterAdrClick(true); });
    OnClick(spFilterAdrChk, this, [this] { spFilterAdrChkClick(); });
    // The button has already changed its state when the click arrives, so isChecked gives the
    // wanted new setting.
    OnClick(spAdrSecrets, this, [this] { ShowSecrets(spAdrSecrets->isChecked()); });
    OnClick(spAdrBankDet, this, [this] { spAdrBankDetClick(true); });
    OnClick(spMail, this, [this] { spMailClick(qAdr->FieldByName(QStringLiteral("EMail"))->AsString()); });
    OnClick(spMail2, this, [this] { spMailClick(qAdr->FieldByName(QStringLiteral("EMail2"))->AsString()); });
    OnClick(spInternet, this, [this] { spInternetClick(qAdr->FieldByName(QStringLiteral("Internet"))->AsString()); });
    OnClick(spGeburtstag, this, [this] {
        if (qAdr->Active()) CalendarClick(tabAdr, qAdr->FieldByName(QStringLiteral("GebDatum")));
    });
    // textEdited reports typing but not setText, so text put in by the program starts no search.
    // Typing "Mei*" with the filter off switches the filter on; without the star, or with the
    // filter already on, the normal quick search runs.
    connect(edSchnellsucheAdr, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            if (t.endsWith(QLatin1Char('*')) && !spFilterAdr->isChecked()) {
                // setChecked sends no clicked signal, so spFilterAdrClick has to be called by
                // hand. The return then keeps the quick search from running on top of it.
                spFilterAdr->setChecked(true);
                spFilterAdrClick(true);
                return;
            }
            edSchnellsucheAdrChange();
        });
    });
    connect(edSchnellsucheAdr, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([this] {
            // Return flips the filter: the first press filters by the text, the next one shows the
            // list unfiltered again. The button is set first so that its state is right when the
            // handler runs.
            spFilterAdr->setChecked(!spFilterAdr->isChecked());
            spFilterAdrClick(true);
        });
    });
    connect(edAdrI, &QLineEdit::returnPressed, this, [this] {
        if (spInternet->isEnabled()) spInternet->click();
    });
    connect(pgAdr, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { pgAdrChange(); }); });
    // Wires one phone button to one column. The column name is kept as a bare pointer, which is
    // sound for the string literals passed below but not for a temporary string.
    auto tel = [this](QToolButton* b, const char* field) {
        // toggled is used rather than clicked, so a release by the program hangs up just like one
        // by the user.
        connect(b, &QToolButton::toggled, this, [this, b, field](bool down) {
            CallGuarded([&] {
                if (!down) {
                    Dialer.HangUp();
                    return;
                }
                for (QToolButton* o : {spTel1, spTel2, spTelMob})
                    if (o != b && o->isChecked()) {
                        // The other button is released silently. With spTel1 down and spTelMob
                        // pressed, an unblocked release of spTel1 would run this handler again and
                        // call HangUp in the middle of the new call's start.
                        const QSignalBlocker block(o);
                        o->setChecked(false);
                    }
                // With the query closed the number counts as empty, so the button springs back and
                // the Bezeichnung field below is not read.
                const QString n = qAdr->Active() ? qAdr->FieldByName(QLatin1String(field))->AsString() : QString();
                if (n.isEmpty()) {
                    // Not blocked, so the handler runs once more with down false and calls HangUp
                    // before this call returns. The button is left up, ready for the next press.
                    b->setChecked(false);
                    return;
                }
                DialButton(b, n, qAdr->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
            });
        });
        InstallTelMenu(b);
    };
    // These column names must match the edits beside the buttons, since the number is read from
    // the record and not from the edit's text.
    tel(spTel1, "Telefon");
    tel(spTel2, "Telefon2");
    tel(spTelMob, "Mobil");
}


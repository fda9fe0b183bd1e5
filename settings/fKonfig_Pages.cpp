// The pages of the settings dialog besides the database and raw ini pages:
// their controls, field rules, and the param rows behind "Globale Params",
// "Webabfrage" and the proxy fields.
#include "settings/fKonfig.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "settings/uKonfigIni.h"
#include "settings/uKonfigParam.h"
#include "settings/uTecDataKeys.h"
#include "common/fEdit.h"
#include "settings/fParam.h"
#include "settings/uLangForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QTextBlock>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page is a child of the tab widget and dies with it, so callers keep plain pointers and never
// delete them. The object name makes the page findable by name, independently of its visible
// caption.
QWidget* AddPage(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

QTabWidget* AddTabs(QWidget* parent, const char* name)
{
    auto* t = new QTabWidget(parent);
    t->setObjectName(QLatin1String(name));
    return t;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// The "ed" prefix of the name matters: Row strips it to build the name of the matching label, so
// "edTPort" leads to "lbTPort".
QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Password mode only changes what is painted. text() still returns the real characters, which is
// what WriteParams stores.
QLineEdit* SecretEdit(QWidget* parent, const char* name)
{
    QLineEdit* e = Edit(parent, name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The validator filters what the user types or pastes, but not setText, so values loaded by
// ReadParams are shown unchecked. The star lets an empty field count as valid; otherwise
// editingFinished, and the exit handlers tied to it, would not fire for a cleared field.
void DigitsOnly(QLineEdit* e, const char* pattern = "[0-9]*")
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
}

// An editable combo also accepts text outside its list, and currentText() then returns what was
// typed. NoInsert keeps such text from being added as a new item when Enter is pressed.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    return c;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Wrapping is off because these memos hold lists with one entry per line; a wrapped long entry
// would look like two.
QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// A label/control row of a page's grid; the label's name follows the control's.
// cell: what fills the control's column when the control sits inside it with a hint.
void Row(QGridLayout* grid, QWidget* control, const QString& caption, QWidget* extra = nullptr, QWidget* cell = nullptr)
{
    // A fresh QGridLayout already reports one row, so the first Row call lands in row 1 and row 0
    // stays free. BuildLanguagePage puts its radio group there; elsewhere the empty row takes no
    // height.
    const int r = grid->rowCount();
    QString name = control->objectName();
    for (const char* prefix : {"ed", "cbo", "mem", "chk"})
        if (name.startsWith(QLatin1String(prefix))) {
            // Only the first matching prefix is cut: "cboLogDatei" becomes "LogDatei" and its
            // label "lbLogDatei". A control with some other prefix keeps its whole name behind
            // "lb".
            name = name.mid(int(qstrlen(prefix)));
            break;
        }
    // The label's parent is the widget the grid is installed on, so the grid must already belong
    // to a page, as PageGrid ensures.
    QLabel* l = Label(grid->parentWidget(), QStringLiteral("lb") + name, caption);
    l->setBuddy(control);
    grid->addWidget(l, r, 0);
    // With a cell given, the control stays in the cell's own layout and only the cell enters the
    // grid. The label still takes its buddy and name from the control itself.
    grid->addWidget(cell ? cell : control, r, 1);
    if (extra) grid->addWidget(extra, r, 2);
}

// Only column 1 stretches, so the controls take up extra width while the labels in column 0 and
// the extra widgets in column 2 keep their natural size.
QGridLayout* PageGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Call this after the last row: rowCount() is the index just past it, and the stretch there takes
// all spare height, keeping the rows together at the top. A row added afterwards would end up
// below that gap.
void EndGrid(QGridLayout* grid) { grid->setRowStretch(grid->rowCount(), 1); }

// Each button's id is its index in items, so group->checkedId() gives 0 for the first entry and -1
// when none is checked. Reordering the items therefore changes the meaning of the ids. The group
// is handed back through the reference but belongs to the box.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(QLatin1String(name) + QStringLiteral("_") + QString::number(i));
        group->addButton(b, i);
        l->addWidget(b);
    }
    return box;
}

// Selects the item of that text, none when it is not one of the items.
void SelectText(QComboBox* c, const QString& text)
{
    // findText compares exactly and with case: "de" finds an entry of the lower-case Farnell list,
    // "DE" does not. A miss returns -1, which clears the selection.
    c->setCurrentIndex(c->findText(text));
}

// Selects the item whose data equals id, or nothing when there is none. Ids of 0 or less never
// match, so id 0 gives index -1 and not the blank first item that Fillcbo adds with data 0.
void SelectData(QComboBox* c, qint64 id)
{
    int at = -1;
    // The loop runs to the end, so if two items carried the same id the later one would win.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toLongLong() == id && id > 0) at = i;
    c->setCurrentIndex(at);
}

// Counterpart of SelectData for saving. No selection, an item without data and the blank item with
// data 0 all come back as -1, while an item with data 42 returns 42. Callers thus have a single
// value for "no supplier chosen".
qint64 SelectedId(const QComboBox* c)
{
    const QVariant d = c->currentData();
    return c->currentIndex() >= 0 && d.isValid() && d.toLongLong() > 0 ? d.toLongLong() : -1;
}

// Text and url are put into the HTML unescaped, so callers must pass text that is valid as rich
// text. The label does not open links by itself; a click emits linkActivated, which is passed on
// to ShellOpenURL.
QLabel* HowTo(QWidget* parent, const char* name, const QString& text, const QString& url)
{
    QLabel* l = Label(parent, QLatin1String(name),
                      text + QStringLiteral("<br><a href=\"") + url + QStringLiteral("\">") + url + QStringLiteral("</a>"));
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    QObject::connect(l, &QLabel::linkActivated, l, [](const QString& link) { ShellOpenURL(link); });
    return l;
}

// Gives a widget without a double-click signal, such as QLabel, a handler for it. The creator has
// to install the filter on the widget; making that widget the parent as well ties both lifetimes
// together.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            // The callback runs inside Qt's event delivery, so it goes through CallGuarded like
            // the slots go through Guarded. Returning true ends the handling here, and the watched
            // widget never sees the double click.
            CallGuarded(f_);
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

// Quotes never become part of a field name: they are swallowed as typed.
class TNoQuotes : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            // Only a key press that produces exactly one quote character is swallowed. Pasted text
            // does not arrive this way, so btnTecdataChangeClick removes quotes from its result
            // once more.
            const QString t = static_cast<QKeyEvent*>(e)->text();
            if (t == QLatin1String("\"") || t == QLatin1String("'")) return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Splits at every single space and keeps empty parts, so a doubled or trailing space in a list
// would show up as a blank item. Where a list spans several literals, each piece but the last must
// end in a space: without it "it " and "ja" would merge into "itja".
QStringList Codes(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); }

// The codes in these lists are both what the user sees and what is saved, since SelectText looks
// them up by text and WriteParams takes currentText(). Changing the case of an entry would stop
// stored values from being found.
const char* const kFarnellLand =
    "at be bg ch cz de dk ee es fi fr hu ie il it lt lv nl no pl pt ro ru se sk si tr uk";
// Despite the name these are language codes; the Mouser page offers them under "Sprache".
const char* const kMouserLand =
    "af am ar as az be bg bn bo bs ca cs cy da de dv el en es et eu fa fi fo fr gd gl gn gu he hi hr hu hy id is it "
    "ja ka kk km kn ko ks la lo lt lv mi mk ml mn mr ms mt my nb ne nl nn or pa pl pt rm ro ru sa sb sd si sk sl so "
    "sq sr sv sw ta te tg th tk tn tr ts tt uk ur uz vi xh yi zh zu";
const char* const kMouserWaehrung =
    "AFN AED ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BRL BSD BTN BWP BYR BZD CAD CDF CHF "
    "CLP CNY COP CRC CUP CVE CZK DJF DKK DOP DZD ECS EGP ERN ETB EUR FJD FKP GBP GEL GGP GHS GIP GMD GNF GWP GYD HKD "
    "HNL HRK HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK LBP LKR LRD LSL LTL "
    "LVL LYD MAD MDL MGF MKD MMK MNT MOP MRO MUR MVR MWK MXN MYR MZN NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR "
    "PLN PYG QAR QTQ RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLL SOS SRD SSP STD SVC SYP SZL THB TJS TMT TND TOP "
    "TRY TTD TWD TZS UAH UGX USD UYU UZS VEF VND VUV WST XAF XCD XOF XPF YER ZAR ZMW ZWD";
const char* const kDigikeyWaehrung =
    "AUD CAD CHF CNY CZK DKK EUR GBP HKD HUF ILS INR JPY KRW MYR NOK NZD PHP PLN RON SEK SGD THB TWD USD ZAR";
const char* const kDigikeySite =
    "AT AU BE BG CA CH CN CZ DE DK EE ES FI FR GR HK HU IE IL IN IT JP KR LT LU LV MX MY NL NO NZ PH PL PT RO SE SG "
    "SI SK TH TW UK US ZA";
const char* const kDigikeyLang = "da de en es fi fr he it ja ko nl no pl sv zhs zht";

}  // namespace

void TfrmKonfig::BuildLanguagePage()
{
    tabLanguage = AddPage(pgKonfig, "tabLanguage", QStringLiteral("Sprache"));
    auto* grid = PageGrid(tabLanguage);
    // The order of the captions fixes the ids in grpLanguage: 0 and 1 are the two German variants,
    // 2 is English, 3 is Polish. New languages belong at the end so that the existing ids stay
    // put.
    rgrpLanguage = RadioGroup(tabLanguage, "rgrpLanguage", QStringLiteral("Sprache"),
                              {QStringLiteral("Deutsch Elektroniklager"), QStringLiteral("Deutsch Warenlager"),
                               QStringLiteral("English"), QStringLiteral("Polski")},
                              grpLanguage);
    grid->addWidget(rgrpLanguage, 0, 0, 1, 3);
    edCaption = Edit(tabLanguage, "edCaption");
    edCaption->setToolTip(QStringLiteral("%DB% steht für die Datenbankverbindung"));
    Row(grid, edCaption, QStringLiteral("Titel EXE"));
    edScalForm = Edit(tabLanguage, "edScalForm");
    DigitsOnly(edScalForm);
    edScalForm->setMaximumWidth(80);
    // The edit and its range hint share one grid column. A margin-free wrapper holds both and is
    // passed to Row as the cell, while the edit remains the labelled control.
    auto* scale = new QWidget(tabLanguage);
    auto* sl = new QHBoxLayout(scale);
    sl->setContentsMargins(0, 0, 0, 0);
    edScalForm->setParent(scale);
    sl->addWidget(edScalForm);
    sl->addWidget(Label(scale, QStringLiteral("lbScalFormHint"), QStringLiteral("100..150%")));
    sl->addStretch();
    Row(grid, edScalForm, QStringLiteral("Skalierung Formular"), nullptr, scale);
    EndGrid(grid);
    // editingFinished comes on Enter or when the focus leaves, not per keystroke. Limiting the
    // value while typing would get in the way, because "120" has to pass through "1" and "12".
    connect(edScalForm, &QLineEdit::editingFinished, this, Guarded([this] { edScalFormExit(); }));
}

void TfrmKonfig::BuildDirPage()
{
    tabDir = AddPage(pgKonfig, "tabDir", QStringLiteral("Verzeichnisse"));
    auto* grid = PageGrid(tabDir);
    struct TDir {
        // A reference to the form's member pointer, so the loop below can create the edit and
        // assign it to the member in one go. The same pattern is used for the proxy and format
        // tables.
        QLineEdit*& edit;
        const char* name;
        const char* seek;
        const char* caption;
    };
    const TDir dirs[] = {{edDirHandbuch, "edDirHandbuch", "spDirHandbuchSeek", "Bauteile ($H)"},
                         {edDirProjekt, "edDirProjekt", "spDirProjektSeek", "Projekte ($P)"},
                         {edDirGeraet, "edDirGeraet", "spDirGeraetSeek", "Geräte ($G)"},
                         {edDirDoku, "edDirDoku", "spDirDokuSeek", "Dokumente ($D)"},
                         {edDirLib, "edDirLib", "spDirLibSeek", "Library ($L)"},
                         {edDirBilder, "edDirBilder", "spDirBilderSeek", "Bilder ($F)"},
                         {edDirVorlage, "edDirVorlage", "spDirVorlageSeek", "Vorlage"},
                         {edDirTemp, "edDirTemp", "spDirTempSeek", "Temp"},
                         {edDirKiCadSym, "edDirKiCadSym", "spDirKiCadSymSeek", "KiCAD Symbols"},
                         {edDirKiCadFoot, "edDirKiCadFoot", "spDirKiCadFootSeek", "KiCAD Footprints"}};
    for (const TDir& d : dirs) {
        d.edit = Edit(tabDir, d.name);
        auto* seek = new QToolButton(tabDir);
        seek->setObjectName(QLatin1String(d.seek));
        seek->setText(QStringLiteral("..."));
        // The lambda outlives this function, whereas d and the dirs array do not. Copying the
        // pointer gives the slot something that stays valid as long as the edit exists.
        QLineEdit* edit = d.edit;
        connect(seek, &QToolButton::clicked, this, Guarded([this, edit] { SeekDir(edit); }));
        // The captions are narrow UTF-8 literals and contain umlauts, as in "Geräte", so they need
        // fromUtf8; QLatin1String would garble them.
        Row(grid, d.edit, QString::fromUtf8(d.caption), seek);
    }
    EndGrid(grid);
}

void TfrmKonfig::BuildTelPage()
{
    tabTel = AddPage(pgKonfig, "tabTel", QStringLiteral("Telefon"));
    auto* grid = PageGrid(tabTel);
    edTPort = Edit(tabTel, "edTPort");
    Row(grid, edTPort, QStringLiteral("COM-Port"));
    edTStart = Edit(tabTel, "edTStart");
    Row(grid, edTStart, QStringLiteral("AT Initialisierung"));
    edTDial = Edit(tabTel, "edTDial");
    Row(grid, edTDial, QStringLiteral("Dial Prefix"));
    rgrpTAuswahl = RadioGroup(tabTel, "rgrpTAuswahl", QStringLiteral("Auswahl Wählart"),
                              {QStringLiteral("Modem / TAPI"), QStringLiteral("Externes Programm")}, grpTAuswahl);
    // These rows span all three columns and do not go through Row, so rowCount() is asked anew
    // each time to get the next free line.
    grid->addWidget(rgrpTAuswahl, grid->rowCount(), 0, 1, 3);
    auto* exe = new QLabel(QStringLiteral("Auszuführendes Programm:"), tabTel);
    exe->setObjectName(QStringLiteral("lbTEXE"));
    grid->addWidget(exe, grid->rowCount(), 0, 1, 3);
    edTEXE = Edit(tabTel, "edTEXE");
    grid->addWidget(edTEXE, grid->rowCount(), 0, 1, 3);
    lbEXE1 = Label(tabTel, QStringLiteral("lbEXE1"),
                   QStringLiteral("Startparameter (%TELNR% ist die Telefonnummer / %TELNAME%):"));
    lbEXE1->setToolTip(QStringLiteral("Doppelklick fügt %TELNR% ein"));
    // The filter is owned by the label it watches and calls lbEXE1DblClick, which puts the
    // placeholder into edTExeParam. That edit is created only further down, which is fine because
    // no event is handled before this method returns.
    lbEXE1->installEventFilter(new TDoubleClickFilter(lbEXE1, [this] { lbEXE1DblClick(); }));
    grid->addWidget(lbEXE1, grid->rowCount(), 0, 1, 3);
    edTExeParam = Edit(tabTel, "edTExeParam");
    lbEXE1->setBuddy(edTExeParam);
    grid->addWidget(edTExeParam, grid->rowCount(), 0, 1, 3);
    EndGrid(grid);
}

void TfrmKonfig::BuildExtraPage()
{
    tabExtra = AddPage(pgKonfig, "tabExtra", QStringLiteral("Extras"));
    auto* grid = PageGrid(tabExtra);
    edTablefile = Edit(tabExtra, "edTablefile");
    Row(grid, edTablefile, QStringLiteral("Tabellen-Datei"));
    chkTableSaveSort = Check(tabExtra, "chkTableSaveSort", QStringLiteral("Speichere Tabellen-Sortierung"));
    // Check boxes carry their own caption, so they go straight into the control column without a
    // label from Row.
    grid->addWidget(chkTableSaveSort, grid->rowCount(), 1);
    edStartCopy = Edit(tabExtra, "edStartCopy");
    Row(grid, edStartCopy, QStringLiteral("Start Copy"));
    edStartRun = Edit(tabExtra, "edStartRun");
    Row(grid, edStartRun, QStringLiteral("Start Run"));
    chkVersionCheck = Check(tabExtra, "chkVersionCheck", QStringLiteral("Automatische Überprüfung auf neue Version"));
    grid->addWidget(chkVersionCheck, grid->rowCount(), 1);
    cboLogDatei = Combo(tabExtra, "cboLogDatei",
                        {QStringLiteral("kein Log"), QStringLiteral("Log aktiviert"), QStringLiteral("Log mit SQL Monitor")},
                        false);
    Row(grid, cboLogDatei, QStringLiteral("Log in Datei"));
    struct TProxy {
        QLabel*& label;
        QLineEdit*& edit;
        const char* name;
        const char* caption;
        bool secret;
    };
    const TProxy proxy[] = {{lbProxy, edProxy, "edProxy", "Proxy Adresse", false},
                            {lbProxyPort, edProxyPort, "edProxyPort", "Port", false},
                            {lbProxyUser, edProxyUser, "edProxyUser", "Proxy User", true},
                            {lbProxyPwd, edProxyPwd, "edProxyPwd", "Proxy Passwort", true}};
    for (const TProxy& p : proxy) {
        p.edit = p.secret ? SecretEdit(tabExtra, p.name) : Edit(tabExtra, p.name);
        Row(grid, p.edit, QString::fromUtf8(p.caption));
        // Fetches the label that Row has just created. Skipping two characters drops "ed", so
        // "edProxyPort" looks for "lbProxyPort". This must follow the Row call, and the names in
        // the table must start with "ed", or the member would be null.
        p.label = tabExtra->findChild<QLabel*>(QStringLiteral("lb") + QLatin1String(p.name + 2));
    }
    // Takes back the masking that the loop applied through the secret flag, so the user name is
    // readable and only the password stays hidden.
    edProxyUser->setEchoMode(QLineEdit::Normal);
    DigitsOnly(edProxyPort);
    edProxyPort->setMaximumWidth(80);
    EndGrid(grid);
}

// Builds a second level of tabs inside the page. The signals are connected at the very end, when
// all controls exist and the combo has its items, so that filling cboISO9001 does not already
// trigger cboISO9001Change.
void TfrmKonfig::BuildGlobalPage()
{
    tabGlobal = AddPage(pgKonfig, "tabGlobal", QStringLiteral("Globale Params"));
    auto* l = new QVBoxLayout(tabGlobal);
    pgGlobPar = AddTabs(tabGlobal, "pgGlobPar");
    l->addWidget(pgGlobPar);

    tabFormat = AddPage(pgGlobPar, "tabFormat", QStringLiteral("Formate"));
    auto* grid = PageGrid(tabFormat);
    cboISO9001 = Combo(tabFormat, "cboISO9001",
                       {QStringLiteral("Nicht ISO9001 konform"), QStringLiteral("ISO9001 konform"),
                        QStringLiteral("ISO9001 konform, lokaler Admin")},
                       false);
    Row(grid, cboISO9001, QStringLiteral("ISO9001 Konform"));
    struct TFormat {
        QLineEdit*& edit;
        const char* name;
        const char* caption;
    };
    const TFormat formats[] = {{edBestellAuftFormat, "edBestellAuftFormat", "Bestellung Auftrag Format"},
                               {edKVAuftragFormat, "edKVAuftragFormat", "Kostenvoran. Auftrag Format"},
                               {edHistRMAFormat, "edHistRMAFormat", "Historie RMA Format"},
                               {edProjektAuftFormat, "edProjektAuftFormat", "Projekt Auftrag Format"},
                               {edBarcodeFormat, "edBarcodeFormat", "Barcode-Format"},
                               {edPEBarcodeFormat, "edPEBarcodeFormat", "Einzelprojekte Barcode-Format"},
                               {edDateFormat, "edDateFormat", "Datums-Format"},
                               {ed2DCodePixel, "ed2DCodePixel", "2D Code Pixelgröße [mm]"},
                               {edInfoBauteilV, "edInfoBauteilV", "Bauteil Variante Info"},
                               {edInfoBauteilK, "edInfoBauteilK", "Bauteil Kiste Info"},
                               {edInfoEinzelgerat, "edInfoEinzelgerat", "Einzelgerät Info"}};
    for (const TFormat& f : formats) {
        f.edit = Edit(tabFormat, f.name);
        Row(grid, f.edit, QString::fromUtf8(f.caption));
    }
    // Both comma and point are accepted as decimal separator. The pattern does not limit how often
    // they occur, so "1,2.3" can be typed; ed2DCodePixelExit puts the text into its final form
    // when the field is left.
    DigitsOnly(ed2DCodePixel, "[0-9.,]*");
    ed2DCodePixel->setMaximumWidth(80);
    EndGrid(grid);

    tabGBauteil = AddPage(pgGlobPar, "tabGBauteil", QStringLiteral("Bauteile"));
    auto* bl = new QVBoxLayout(tabGBauteil);
    memVerzBauteil = Memo(tabGBauteil, "memVerzBauteil");
    QLabel* lb = Label(tabGBauteil, QStringLiteral("lbVerzBauteil"), QStringLiteral("Verzeichnisse für Bauteile anlegen:"));
    lb->setBuddy(memVerzBauteil);
    bl->addWidget(lb);
    bl->addWidget(memVerzBauteil);
    chkBauteilMengeGrund = Check(tabGBauteil, "chkBauteilMengeGrund", QStringLiteral("Grund bei Mengenänderung eingeben"));
    bl->addWidget(chkBauteilMengeGrund);

    tabGProjekt = AddPage(pgGlobPar, "tabGProjekt", QStringLiteral("Projekte"));
    auto* pl = new QVBoxLayout(tabGProjekt);
    memVerzProjekt = Memo(tabGProjekt, "memVerzProjekt");
    lb = Label(tabGProjekt, QStringLiteral("lbVerzProjekt"), QStringLiteral("Verzeichnisse für Projekte anlegen:"));
    lb->setBuddy(memVerzProjekt);
    pl->addWidget(lb);
    pl->addWidget(memVerzProjekt);

    tabGDesign = AddPage(pgGlobPar, "tabGDesign", QStringLiteral("Design"));
    auto* dl = new QVBoxLayout(tabGDesign);
    btnAdrkontakt = new QPushButton(QStringLiteral("Adressen Kontakte bearbeiten"), tabGDesign);
    btnAdrkontakt->setObjectName(QStringLiteral("btnAdrkontakt"));
    btnInfoStatistik = new QPushButton(QStringLiteral("Info Statistik bearbeiten"), tabGDesign);
    btnInfoStatistik->setObjectName(QStringLiteral("btnInfoStatistik"));
    // Both buttons as wide as the wider caption.
    const int common = std::max(btnAdrkontakt->sizeHint().width(), btnInfoStatistik->sizeHint().width());
    for (QPushButton* b : {btnAdrkontakt, btnInfoStatistik}) {
        // Inside a dialog a push button is auto-default, so Enter in some other field could press
        // it and open an editor unexpectedly.
        b->setAutoDefault(false);
        b->setMinimumWidth(common);
        // The stretch behind the button takes the remaining width; without it the button would be
        // drawn out across the whole page.
        auto* row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch();
        dl->addLayout(row);
    }
    dl->addStretch();

    tabTechData = AddPage(pgGlobPar, "tabTechData", QStringLiteral("Technische Daten"));
    auto* tl = new QGridLayout(tabTechData);
    memTechData = Memo(tabTechData, "memTechData");
    lb = Label(tabTechData, QStringLiteral("lbTechData"),
               QStringLiteral("Parameterliste der technischen Daten. Je Zeile ein Parameter."));
    lb->setBuddy(memTechData);
    btnTecdataRefresh = new QToolButton(tabTechData);
    btnTecdataRefresh->setObjectName(QStringLiteral("btnTecdataRefresh"));
    btnTecdataRefresh->setText(QStringLiteral("↻"));
    btnTecdataRefresh->setToolTip(QStringLiteral("Aktualisieren, neu einlesen"));
    btnTecdataChange = new QToolButton(tabTechData);
    btnTecdataChange->setObjectName(QStringLiteral("btnTecdataChange"));
    btnTecdataChange->setText(QStringLiteral("✎"));
    btnTecdataChange->setToolTip(QStringLiteral("Ändern Bezeichner"));
    // Each line of this memo is the name of a technical-data field, hence the quote filter. The
    // memo owns the filter.
    memTechData->installEventFilter(new TNoQuotes(memTechData));
    tl->addWidget(lb, 0, 0, 1, 2);
    // The memo covers rows 1 to 3 beside the two tool buttons in rows 1 and 2. Row 3 gets all the
    // stretch, which keeps the buttons at the top while the memo grows.
    tl->addWidget(memTechData, 1, 0, 3, 1);
    tl->addWidget(btnTecdataRefresh, 1, 1);
    tl->addWidget(btnTecdataChange, 2, 1);
    tl->setRowStretch(3, 1);
    pgGlobPar->setCurrentWidget(tabFormat);

    connect(btnAdrkontakt, &QPushButton::clicked, this, Guarded([this] { btnAdrkontaktClick(); }));
    connect(btnInfoStatistik, &QPushButton::clicked, this, Guarded([this] { btnInfoStatistikClick(); }));
    connect(btnTecdataRefresh, &QToolButton::clicked, this, Guarded([this] { btnTecdataRefreshClick(); }));
    connect(btnTecdataChange, &QToolButton::clicked, this, Guarded([this] { btnTecdataChangeClick(); }));
    connect(ed2DCodePixel, &QLineEdit::editingFinished, this, Guarded([this] { ed2DCodePixelExit(); }));
    connect(cboISO9001, &QComboBox::currentIndexChanged, this, Guarded([this] { cboISO9001Change(); }));
}

// One sub-tab per supplier service, with g pointing to the grid of the page being built. The
// controls are only created here; ReadParams fills and WriteParams saves them.
void TfrmKonfig::BuildWebPage()
{
    tabWeb = AddPage(pgKonfig, "tabWeb", QStringLiteral("Webabfrage"));
    auto* l = new QVBoxLayout(tabWeb);
    QLabel* head = Label(tabWeb, QStringLiteral("lbWebHead"),
                         QStringLiteral("Lieferanten bieten die Möglichkeit über Internet den Status ihrer Artikel ab zu fragen. "));
    head->setWordWrap(true);
    l->addWidget(head);
    pgWeb = AddTabs(tabWeb, "pgWeb");
    l->addWidget(pgWeb);

    tabWebDigikey = AddPage(pgWeb, "tabWebDigikey", QStringLiteral("Digikey"));
    auto* g = PageGrid(tabWebDigikey);
    // Created without items: the suppliers come from the adr table and are filled in by ReadParams
    // through Fillcbo. The same goes for the supplier combos of Farnell and Mouser; Nexar has
    // none.
    cboDigikeyWebAdr = Combo(tabWebDigikey, "cboDigikeyWebAdr", {}, false);
    Row(g, cboDigikeyWebAdr, QStringLiteral("Lieferant"));
    edDigikeyWebKeyClientID = Edit(tabWebDigikey, "edDigikeyWebKeyClientID");
    Row(g, edDigikeyWebKeyClientID, QStringLiteral("Client ID"));
    edDigikeyWebKeyClientSecret = SecretEdit(tabWebDigikey, "edDigikeyWebKeyClientSecret");
    Row(g, edDigikeyWebKeyClientSecret, QStringLiteral("Client Secret"));
    // Editable, so a currency missing from the built-in list can still be typed in. The supplier
    // combos are fixed lists instead, because they have to yield an id.
    cboDigikeyWebWaehrung = Combo(tabWebDigikey, "cboDigikeyWebWaehrung", Codes(kDigikeyWaehrung), true);
    Row(g, cboDigikeyWebWaehrung, QStringLiteral("Währung"));
    cboDigikeyWebLocaleSite = Combo(tabWebDigikey, "cboDigikeyWebLocaleSite", Codes(kDigikeySite), true);
    Row(g, cboDigikeyWebLocaleSite, QStringLiteral("Land"));
    cboDigikeyWebLang = Combo(tabWebDigikey, "cboDigikeyWebLang", Codes(kDigikeyLang), true);
    Row(g, cboDigikeyWebLang, QStringLiteral("Sprache"));
    g->addWidget(HowTo(tabWebDigikey, "memDigikeyRegister",
                       QStringLiteral("Auf der Entwicklerseite von Digi-Key ein Konto anlegen, eine Anwendung "
                                      "(Production, Product Information) registrieren und deren Client ID und "
                                      "Client Secret hier eintragen."),
                       QStringLiteral("https://developer.digikey.com/")),
                 g->rowCount(), 0, 1, 3);
    EndGrid(g);

    tabWebFarnell = AddPage(pgWeb, "tabWebFarnell", QStringLiteral("Farnell"));
    g = PageGrid(tabWebFarnell);
    cboWebAdrFarnell = Combo(tabWebFarnell, "cboWebAdrFarnell", {}, false);
    Row(g, cboWebAdrFarnell, QStringLiteral("Lieferant"));
    cboWebLandFarnell = Combo(tabWebFarnell, "cboWebLandFarnell", Codes(kFarnellLand), true);
    Row(g, cboWebLandFarnell, QStringLiteral("Land"));
    edWebKeyFarnell = SecretEdit(tabWebFarnell, "edWebKeyFarnell");
    Row(g, edWebKeyFarnell, QStringLiteral("API Key"));
    g->addWidget(HowTo(tabWebFarnell, "lbRegisterFarnell",
                       QStringLiteral("Auf der Partnerseite von element14 registrieren und den API Key hier eintragen."),
                       QStringLiteral("https://partner.element14.com/")),
                 g->rowCount(), 0, 1, 3);
    EndGrid(g);

    tabWebMouser = AddPage(pgWeb, "tabWebMouser", QStringLiteral("Mouser"));
    g = PageGrid(tabWebMouser);
    cboWebAdrMouser = Combo(tabWebMouser, "cboWebAdrMouser", {}, false);
    Row(g, cboWebAdrMouser, QStringLiteral("Lieferant"));
    cboWebLandMouser = Combo(tabWebMouser, "cboWebLandMouser", Codes(kMouserLand), true);
    Row(g, cboWebLandMouser, QStringLiteral("Sprache"));
    cboWebWaehrungMouser = Combo(tabWebMouser, "cboWebWaehrungMouser", Codes(kMouserWaehrung), true);
    Row(g, cboWebWaehrungMouser, QStringLiteral("Währung"));
    edWebKeyMouser = SecretEdit(tabWebMouser, "edWebKeyMouser");
    Row(g, edWebKeyMouser, QStringLiteral("API Key"));
    g->addWidget(HowTo(tabWebMouser, "lbRegisterMouser",
                       QStringLiteral("Im API Hub von Mouser einen Search API Key beantragen und hier eintragen."),
                       QStringLiteral("https://www.mouser.com/api-hub/")),
                 g->rowCount(), 0, 1, 3);
    EndGrid(g);

    tabWebNexar = AddPage(pgWeb, "tabWebNexar", QStringLiteral("Nexar"));
    g = PageGrid(tabWebNexar);
    edWebKeyNexarClientID = Edit(tabWebNexar, "edWebKeyNexarClientID");
    Row(g, edWebKeyNexarClientID, QStringLiteral("Client ID"));
    edWebKeyNexarClientSecret = SecretEdit(tabWebNexar, "edWebKeyNexarClientSecret");
    Row(g, edWebKeyNexarClientSecret, QStringLiteral("Client Secret"));
    g->addWidget(HowTo(tabWebNexar, "lbRegisterNexar",
                       QStringLiteral("Im Nexar Portal eine Anwendung anlegen und deren Client ID und Client Secret "
                                      "hier eintragen."),
                       QStringLiteral("https://portal.nexar.com/")),
                 g->rowCount(), 0, 1, 3);
    EndGrid(g);
    pgWeb->setCurrentWidget(tabWebDigikey);
}

void TfrmKonfig::BuildLinuxPage()
{
    tabLinux = AddPage(pgKonfig, "tabLinux", QStringLiteral("Linux"));
    auto* grid = PageGrid(tabLinux);
    edLItem = Edit(tabLinux, "edLItem");
    Row(grid, edLItem, QStringLiteral("Combo Item Größe"));
    edLFont = Edit(tabLinux, "edLFont");
    Row(grid, edLFont, QStringLiteral("Schriftgröße"));
    // Both sizes are plain whole numbers. Unlike the form scaling they have no exit handler on
    // this page, so the digit filter is the only rule applied while editing.
    for (QLineEdit* e : {edLItem, edLFont}) {
        DigitsOnly(e);
        e->setMaximumWidth(80);
    }
    EndGrid(grid);
}

// ---- Field rules ---------------------------------------------------------------

void TfrmKonfig::edScalFormExit() { edScalForm->setText(QString::number(ClampScale(edScalForm->text()))); }

// Runs the typed text through Clamp2DPixel and writes the result back via Format2DPixel. It is
// called only when the user finishes editing; a value set by ReadParams stays as it was stored
// until then.
void TfrmKonfig::ed2DCodePixelExit()
{
    ed2DCodePixel->setText(Format2DPixel(Clamp2DPixel(ed2DCodePixel->text())));
}

void TfrmKonfig::lbEXE1DblClick()
{
    // insert() works at the cursor and replaces a selection, so the rest of the parameter line is
    // kept. Setting the focus afterwards lets the user go on typing right behind the placeholder.
    edTExeParam->insert(QStringLiteral("%TELNR%"));
    edTExeParam->setFocus();
}

// Lets the user pick a folder, starting from the one in the field. Everything is done on a copy,
// so if SelectDirectory returns false the field keeps its text exactly, including backslashes or a
// relative path.
void TfrmKonfig::SeekDir(QLineEdit* edit)
{
    QString dir = edit->text();
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Paths relative to the program are made absolute for the dialog. mid(1) drops only the point:
    // "./Doku" becomes ExeDir() + "/Doku" and "." becomes ExeDir(). Paths starting with "../" are
    // passed on unchanged. This has to follow the slash replacement so that ".\Doku" is recognised
    // too.
    if (dir == QLatin1String(".") || dir.startsWith(QLatin1String("./"))) dir = ExeDir() + dir.mid(1);
    if (SelectDirectory(QString(), dir, dir)) edit->setText(dir);
}

// Reacts as soon as the choice changes, while the choice itself is stored only later by
// WriteParams.
void TfrmKonfig::cboISO9001Change() { UpdateDatabaseButtons(); }

// Refills a combo with a blank entry followed by the rows of a table, sorted by Bezeichnung, each
// item carrying its ID as data. The earlier selection is lost, so the caller has to select again
// afterwards, as ReadParams does with SelectData.
void TfrmKonfig::Fillcbo(const QString& table, QComboBox* combo, const QString& condition)
{
    // Clearing and adding items changes the current index several times. Signals stay blocked
    // until this method returns, so no slot sees these intermediate states.
    const QSignalBlocker block(combo);
    combo->clear();
    const bool adr = table.compare(QLatin1String("adr"), Qt::CaseInsensitive) == 0;
    auto q = CreateROQuery(AppContext().DB);
    // Gesperrt is queried for adr only, which is why the loop checks adr before it reads that
    // field. The table name passes CheckIdentifier, but condition goes into the statement
    // verbatim, so callers must pass fixed SQL text such as "Lieferant=1".
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung") + (adr ? QStringLiteral(", Gesperrt") : QString()) +
                   QStringLiteral(" FROM ") + CheckIdentifier(table) +
                   (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
                   QStringLiteral(" ORDER BY Bezeichnung"));
    q->Open();
    // The blank entry means "no supplier". Its data 0 is what SelectedId turns into -1. As the
    // first item of an empty combo it also becomes the current one.
    combo->addItem(QString(), 0);
    for (; !q->Eof(); q->Next()) {
        QString text = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        // Locked addresses are marked but remain selectable, so a setting that already points to
        // one can still be shown. The suffix is display text only; the id is unaffected.
        if (adr && q->FieldByName(QStringLiteral("Gesperrt"))->AsInteger() == 1) text += QStringLiteral(" (Gesperrt)");
        combo->addItem(text, q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
}

// ---- Settings kept in param rows ------------------------------------------------

void TfrmKonfig::ReadParams()
{
    TRACE(QStringLiteral("TfrmKonfig.ReadParams"));
    // The lists must be filled before the SelectData calls below, which can only find ids that are
    // already present as items.
    for (QComboBox* c : {cboWebAdrFarnell, cboWebAdrMouser, cboDigikeyWebAdr})
        Fillcbo(QStringLiteral("adr"), c, QStringLiteral("Lieferant=1"));
    const TKonfigParams p = ReadKonfigParams(*AppContext().DB);
    edProxy->setText(p.ProxyHost);
    edProxyPort->setText(p.ProxyPort);
    edProxyUser->setText(p.ProxyUser);
    edProxyPwd->setText(p.ProxyPwd);
    captionRow_ = p.CaptionRow;
    // Without a stored caption row the field keeps the text it already has and is not blanked.
    // captionRow_ remembers which of the two cases applied.
    if (p.CaptionRow) edCaption->setText(p.Caption);
    edBarcodeFormat->setText(p.BarcodeFormat);
    edBestellAuftFormat->setText(p.BestellAuftFormat);
    edHistRMAFormat->setText(p.HistRMAFormat);
    edDateFormat->setText(p.DateFormat);
    edKVAuftragFormat->setText(p.KVAuftragFormat);
    edProjektAuftFormat->setText(p.ProjektAuftFormat);
    memVerzBauteil->setPlainText(p.VerzBauteil);
    memVerzProjekt->setPlainText(p.VerzProjekt);
    memTechData->setPlainText(p.TechData);
    edPEBarcodeFormat->setText(p.PEBarcodeFormat);
    ed2DCodePixel->setText(p.CodePixel);
    edInfoBauteilV->setText(p.InfoBauteilV);
    chkBauteilMengeGrund->setChecked(p.BauteilMengeGrund);
    edInfoBauteilK->setText(p.InfoBauteilK);
    edInfoEinzelgerat->setText(p.InfoEinzel);
    SelectData(cboWebAdrFarnell, p.FarnellAdr);
    // Only the Farnell country has a default: an empty value selects "de". Empty Mouser and
    // Digikey codes are looked up as they are and leave the combo without a selection.
    SelectText(cboWebLandFarnell, p.FarnellLand.isEmpty() ? QStringLiteral("de") : p.FarnellLand);
    edWebKeyFarnell->setText(p.FarnellKey);
    SelectData(cboWebAdrMouser, p.MouserAdr);
    SelectText(cboWebLandMouser, p.MouserLand);
    SelectText(cboWebWaehrungMouser, p.MouserWaehrung);
    edWebKeyMouser->setText(p.MouserKey);
    edWebKeyNexarClientID->setText(p.NexarClientID);
    edWebKeyNexarClientSecret->setText(p.NexarSecret);
    SelectData(cboDigikeyWebAdr, p.DigikeyAdr);
    edDigikeyWebKeyClientID->setText(p.DigikeyClientID);
    edDigikeyWebKeyClientSecret->setText(p.DigikeySecret);
    SelectText(cboDigikeyWebWaehrung, p.DigikeyWaehrung);
    SelectText(cboDigikeyWebLocaleSite, p.DigikeySite);
    SelectText(cboDigikeyWebLang, p.DigikeyLang);
    // The ISO level is only remembered here; cboISO9001 itself is not set. WriteParams takes the
    // level from the combo, so the combo must hold the right entry before anything is saved.
    isoRow_ = p.Iso;
}

// Counterpart of ReadParams: gathers the controls into one TKonfigParams and hands it over in a
// single call. A new setting needs a line in both methods, otherwise it is shown but not saved, or
// saved from a field that was never loaded.
void TfrmKonfig::WriteParams()
{
    TRACE(QStringLiteral("TfrmKonfig.WriteParams"));
    TKonfigParams p;
    p.ProxyHost = edProxy->text();
    p.ProxyPort = edProxyPort->text();
    p.ProxyUser = edProxyUser->text();
    p.ProxyPwd = edProxyPwd->text();
    p.Caption = edCaption->text();
    p.BarcodeFormat = edBarcodeFormat->text();
    p.BestellAuftFormat = edBestellAuftFormat->text();
    // The index itself is the stored value: 0 for not conforming, 1 for conforming, 2 for
    // conforming with a local admin. The order of the items in BuildGlobalPage must therefore not
    // change.
    p.Iso = cboISO9001->currentIndex();
    p.HistRMAFormat = edHistRMAFormat->text();
    p.DateFormat = edDateFormat->text();
    p.KVAuftragFormat = edKVAuftragFormat->text();
    p.ProjektAuftFormat = edProjektAuftFormat->text();
    p.VerzBauteil = memVerzBauteil->toPlainText();
    p.VerzProjekt = memVerzProjekt->toPlainText();
    p.TechData = memTechData->toPlainText();
    p.PEBarcodeFormat = edPEBarcodeFormat->text();
    p.CodePixel = ed2DCodePixel->text();
    p.InfoBauteilV = edInfoBauteilV->text();
    p.BauteilMengeGrund = chkBauteilMengeGrund->isChecked();
    p.InfoBauteilK = edInfoBauteilK->text();
    p.InfoEinzel = edInfoEinzelgerat->text();
    // Stores the address id and not the visible text, so renaming or locking the supplier does not
    // break the setting. -1 stands for no choice.
    p.FarnellAdr = SelectedId(cboWebAdrFarnell);
    p.FarnellLand = cboWebLandFarnell->currentText();
    p.FarnellKey = edWebKeyFarnell->text();
    p.MouserAdr = SelectedId(cboWebAdrMouser);
    p.MouserLand = cboWebLandMouser->currentText();
    p.MouserWaehrung = cboWebWaehrungMouser->currentText();
    p.MouserKey = edWebKeyMouser->text();
    p.NexarClientID = edWebKeyNexarClientID->text();
    p.NexarSecret = edWebKeyNexarClientSecret->text();
    p.DigikeyAdr = SelectedId(cboDigikeyWebAdr);
    p.DigikeyClientID = edDigikeyWebKeyClientID->text();
    p.DigikeySecret = edDigikeyWebKeyClientSecret->text();
    p.DigikeyWaehrung = cboDigikeyWebWaehrung->currentText();
    p.DigikeySite = cboDigikeyWebLocaleSite->currentText();
    p.DigikeyLang = cboDigikeyWebLang->currentText();
    WriteKonfigParams(*AppContext().DB, p);
    // After writing, p.TechData can differ from the memo, and the memo then takes over that text.
    // The comparison avoids a needless setPlainText, which would reset the cursor and the undo
    // history.
    if (memTechData->toPlainText() != p.TechData) memTechData->setPlainText(p.TechData);
    // Set only after the write has returned; if WriteKonfigParams throws, the flag keeps its
    // former value.
    captionRow_ = true;
}

// ---- Technical-data field names ---------------------------------------------------

void TfrmKonfig::btnTecdataRefreshClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnTecdataRefreshClick"));
    if (!AppContext().DB) return;
    // Override cursors form a stack, so each set needs exactly one restore. The local TRestore
    // does this in its destructor, which also covers an exception from the collecting call.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Replaces the whole list with the collected keys, one per line, so unsaved edits in the memo
    // are dropped. The new list is stored only when WriteParams runs.
    memTechData->setPlainText(CollectTecDataKeys(*AppContext().DB, AppContext().DB->Kind()).join(QLatin1Char('\n')));
}

// Renames one technical-data field. The user picks the old name and enters the new one,
// RenameTecDataKey changes the data at once, and the matching memo line follows. The memo's list
// itself is saved only by WriteParams, so closing the dialog without saving does not undo the
// rename in the tables.
void TfrmKonfig::btnTecdataChangeClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnTecdataChangeClick"));
    if (!AppContext().DB) return;
    const QString caption = btnTecdataChange->toolTip();
    QStringList names = memTechData->toPlainText().split(QLatin1Char('\n'));
    // Drops empty lines so that they are not offered as field names. Lines consisting of blanks
    // are kept.
    names.removeAll(QString());
    QString from, to;
    {
        // The inner block destroys the edit dialog before the confirmation appears and the work
        // starts; only the two strings survive it.
        TfrmEdit edit(this);
        edit.SetCaption(caption);
        edit.lb1->setText(LangConstText(166));
        edit.lb2->setText(LangConstText(167));
        edit.lb2->show();
        // The old name can only be picked from the list, not typed, so it is always one of the
        // memo's entries.
        edit.ed1->setEditable(false);
        edit.ed1->addItems(names);
        edit.ed2->addItems(names);
        if (edit.ed2->lineEdit()) edit.ed2->lineEdit()->installEventFilter(new TNoQuotes(edit.ed2));
        // Preselects the name on the memo line where the cursor stands. On an empty line indexOf
        // returns -1 and both combos start without a selection. Starting ed2 with the same name
        // means a small correction needs no retyping.
        const int at = names.indexOf(memTechData->textCursor().block().text());
        edit.ed1->setCurrentIndex(at);
        edit.ed2->setCurrentIndex(at);
        if (edit.ShowModal() != mrOK) return;
        from = edit.ed1->currentText();
        // Quotes never become part of a field name.
        to = edit.ed2->currentText().remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    }
    // Nothing to do without an old name or with an unchanged one. The comparison respects case, so
    // going from "ohm" to "Ohm" counts as a rename.
    if (from.isEmpty() || to == from) return;
    // A blank new name is allowed, but only after an explicit yes. The order of the conditions
    // makes sure the question appears in that case alone.
    if (to.trimmed().isEmpty() &&
        MessageDlg(caption, LangConstText(168).replace(QLatin1String("%s"), from), mtWarning, mbYesNo) != mrYes)
        return;
    // The wait cursor is set only now, after the last dialog, so the user never has to answer a
    // question under an hourglass. As in the refresh, the destructor takes it away on every way
    // out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    for (const auto& [table, count] : RenameTecDataKey(*AppContext().DB, AppContext().DB->Kind(), from, to))
        if (count > 0)
            ErrMsgLog(QStringLiteral("Rename ") + table + QStringLiteral(".TecData from: ") + from + QStringLiteral(" to: ") + to +
                          QStringLiteral(" Count: ") + QString::number(count),
                      0);
    // The memo is split again here and not taken from names, because names lacks the empty lines
    // and joining it would shift the layout of the list.
    QStringList lines = memTechData->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.compare(from, Qt::CaseInsensitive) == 0) {
            // Only the first matching line is replaced, ignoring case. With a blank new name the
            // line stays in place but becomes empty.
            line = to.trimmed();
            break;
        }
    memTechData->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---- Param-row lists -----------------------------------------------------------

void TfrmKonfig::SetupParamEditor(TfrmParam& edit, bool contacts)
{
    // These settings apply to both lists: no float column, and ValInt as the sort position, which
    // must be unique. Click handlers and SaveLangForms share this method, so the exported texts
    // are those the user sees.
    edit.ShowValFloat = false;
    edit.Unique.ValInt = true;
    edit.lbValInt->setText(QStringLiteral("Reihenfolge:"));
    if (contacts) {
        edit.SetCaption(btnAdrkontakt->text());
        // The two lists are kept apart by ParNr, 22 here and 20 in the other branch. Contacts all
        // share one fixed name and are distinguished by their tab name in ValText; statistics have
        // no fixed name, so there ParName must be unique.
        edit.ParNr = 22;
        edit.FixedName = QStringLiteral("AdrKontaktArt");
        edit.Unique.ValText = true;
        edit.lbValText->setText(QStringLiteral("Tab Name:"));
        edit.lbValMemo->setText(QStringLiteral("Beschreibung:"));
    } else {
        edit.SetCaption(btnInfoStatistik->text());
        edit.ParNr = 20;
        edit.Unique.ParName = true;
        edit.lbValText->setText(QStringLiteral("SQL-String alternativ:"));
        edit.lbValMemo->setText(QStringLiteral("SQL-String:"));
    }
}

void TfrmKonfig::btnAdrkontaktClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnAdrkontaktClick"));
    if (!AppContext().DB) return;
    // The form name passed here must match the one in SaveLangForms, since that method creates the
    // same editor under this name to export its texts.
    TfrmParam edit(this, QStringLiteral("frmParAdrkontakt"));
    SetupParamEditor(edit, true);
    edit.ShowModal();
}

void TfrmKonfig::btnInfoStatistikClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnInfoStatistikClick"));
    if (!AppContext().DB) return;
    TfrmParam edit(this, QStringLiteral("frmParStatistik"));
    SetupParamEditor(edit, false);
    edit.ShowModal();
}

// Writes the texts of both param editors to a language file without showing them. The captions
// come from btnAdrkontakt and btnInfoStatistik, so BuildGlobalPage must have run before.
// LangSaveFileName is not local and keeps the new file name after the call.
void TfrmKonfig::SaveLangForms(const QString& languageFile)
{
    LangSaveFileName = languageFile;
    for (bool contacts : {true, false}) {
        TfrmParam edit(this, contacts ? QStringLiteral("frmParAdrkontakt") : QStringLiteral("frmParStatistik"));
        // Has to precede SaveLangForm: the labels and the caption get their list-specific texts
        // only here, and the export would otherwise contain the general ones.
        SetupParamEditor(edit, contacts);
        SaveLangForm(&edit, LangSaveFileName);
    }
}

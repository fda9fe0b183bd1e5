/*
 * Lets the user pick one record of the kind given by SelectMode and hands its ids back in the
 * fields that also carried the preselection in. ModeQuery maps the mode to a member query, which
 * feeds the grid through ds. On first show FormShow fills the tree or opens a fixed query; later a
 * new node or search text goes through tvTypChange, which rewrites the SQL and reopens the query.
 * Each open runs SetFieldTexts, which formats the columns and returns to the preselected row; a
 * row change runs dsDataChange, which updates the OK button, the pictures and the compartments
 * below.
 */
#include "parts/fAuswahl.h"

#include "common/FieldTexts.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/SqlLike.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "documents/uDoku.h"
#include "documents/uHandbuch.h"
#include "common/GridDraw.h"
#include "db/PageServices.h"
#include "parts/uBauteil.h"
#include "settings/uCodedText.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"
#include "parts/fTecDataShowInline.h"
#include "parts/TypTab.h"
#include "parts/uTypTree.h"
#include "platform/core/ProgramLocale.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// The tree shows an empty type or subject as this blank text. BuildPathTree writes it and NodePath
// turns it back into an empty string, so both have to use the same constant.
const QString kEmptyNode = QStringLiteral("   ");

// Memo columns in one line: carriage returns as "¶", line feeds dropped, at most 250 characters.
void MemoLineGetText(TField* field, QString& text, bool)
{
    text = field->AsString();
    text.replace(QLatin1Char('\r'), QChar(0x00B6));
    text.remove(QLatin1Char('\n'));
    // The cut comes after the line feeds are gone, so it counts only characters that are shown. A
    // line of 300 characters becomes its first 250 plus three dots, 253 in all.
    if (text.size() > 250) text = text.left(250) + QStringLiteral("...");
}

// The documents page's status buttons name the statuses (their tips may come from a language file).
QList<QString> AuswahlDokuStatusHints()
{
    QList<QString> hints;
    for (int i = 0; i < kDokuStatusCount; ++i) {
        const QString name = QStringLiteral("spPDoku") + QLatin1String(DokuStatus(i).Suffix);
        auto* b = AppContext().MainWindow ? AppContext().MainWindow->findChild<QToolButton*>(name) : nullptr;
        // Stops at the first missing button instead of skipping it: a hint's position in the list
        // is its status number, and a gap would shift the later ones. Without a main window the
        // list stays empty.
        if (!b) break;
        hints << b->toolTip();
    }
    return hints;
}

// A quantity as the booking dialogs show it: up to four decimals, no trailing zeros.
QString AmountText(double v) { return ProgramNumber(v, 0, 4); }

// The caller passes the opening words with their bracket in first, and this adds the terms and the
// closing bracket. Columns A and B with " WHERE (" give " WHERE (A LIKE :Like1 ... OR B LIKE
// :Like1 ...)". Since the terms share one parameter name, callers bind the pattern once.
QString Conditions(const QStringList& columns, const QString& first)
{
    QStringList terms;
    for (const QString& c : columns) terms << c + QStringLiteral(" LIKE :Like1") + LikeEscapeClause(0);
    return first + terms.join(QStringLiteral("\n  OR ")) + QStringLiteral(")");
}
}  // namespace

// Builds the widgets and the fixed SQL texts but opens no query. SelectMode, the preselected ids
// and the other options are read on first show, so the caller sets them between construction and
// showing.
TfrmAuswahl::TfrmAuswahl(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frmAuswahl")), ds(nullptr, QStringLiteral("ds")),
                                                             dsLagerPos(&qryLagerPos, QStringLiteral("dsLagerPos")), db_(db)
{
    SetCaption(QStringLiteral("Auswahl"));
    resize(980, 560);
    if (!db_) db_ = AppContext().DB ? AppContext().DB : DefaultConnection();
    // The two arrays run in parallel: a query added to one needs its name at the same place in the
    // other, and the loop's count of 9 has to grow with them.
    const char* names[] = {"qryB", "qryC", "qryD", "qryE", "qryF", "qryG", "qryH", "qryI", "qryLagerPos"};
    TZReadOnlyQuery* queries[] = {&qryB, &qryC, &qryD, &qryE, &qryF, &qryG, &qryH, &qryI, &qryLagerPos};
    for (int i = 0; i < 9; ++i) {
        queries[i]->Name = QLatin1String(names[i]);
        queries[i]->Connection = db_;
        AttachGenericEvents(queries[i], geOpen);
        // Runs on every open and not once, because tvTypChange reopens the queries with new SQL.
        // It also moves the cursor, through LocatePreselected.
        queries[i]->AfterOpen = [this](TDataSet* q) { SetFieldTexts(q); };
    }
    qryLagerPos.SQL.SetText(QStringLiteral(
        "SELECT b.*, k.Bezeichnung AS KBez FROM bauteilkiste b\n"
        "LEFT JOIN kiste k ON (b.Kiste_ID = k.ID)\n"
        "WHERE b.BauteilVariante_ID = :ParBauteilVariante_ID"));
    // The last two conditions work together. With ParUseAllTyp = 0 only rows with stock come. With
    // 1, empty rows come too, unless ParIsMenge = 1 asks for a quantity again. Related variants
    // are those sharing the chosen variant's BauteilVerwandt_ID; if that is NULL the comparison
    // matches nothing and only the variant's own rows remain.
    qryI.SQL.SetText(QStringLiteral(
        "SELECT b.*, k.Bezeichnung AS KBez, k.Nummer AS KNummer, k.PosX AS KPosX, k.PosY AS KPosY,\n"
        "k.Lagerort AS KLagerort, k.Foto_ID AS KFoto_ID\n"
        "FROM bauteilkiste b\n"
        "LEFT JOIN kiste k ON (b.Kiste_ID = k.ID)\n"
        "LEFT JOIN bauteilvariante v ON (b.BauteilVariante_ID = v.ID)\n"
        "WHERE (b.BauteilVariante_ID = :ParBauteilVariante_ID\n"
        "   OR (:ParUseVerwandt = 1 AND b.BauteilVariante_ID IN (SELECT r.ID FROM bauteilvariante r\n"
        "       WHERE r.BauteilVerwandt_ID = (SELECT o.BauteilVerwandt_ID FROM bauteilvariante o WHERE o.ID = :ParBauteilVariante_ID))))\n"
        "AND (v.Art IS NULL OR v.Art <> 1)\n"
        "AND (:ParUseAllTyp = 1 OR b.Menge > 0)\n"
        "AND (b.Menge > 0 OR :ParIsMenge = 0)"));
    ds.OnDataChange = [this](TDataSource*, TField*) { CallGuarded([&] { dsDataChange(); }); };

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(Splitter1, 1);

    tvTyp = new QTreeWidget(Splitter1);
    tvTyp->setObjectName(QStringLiteral("tvTyp"));
    tvTyp->setHeaderHidden(true);
    tvTyp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InstallTreeKeys(tvTyp);
    connect(tvTyp, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([&] { tvTypChange(); }); });

    panMiddleMain = new QWidget(Splitter1);
    panMiddleMain->setObjectName(QStringLiteral("panMiddleMain"));
    auto* mid = new QVBoxLayout(panMiddleMain);
    mid->setContentsMargins(4, 0, 4, 0);
    auto* search = new QHBoxLayout;
    lbSuche = new QLabel(QStringLiteral("Suchen:"), panMiddleMain);
    lbSuche->setObjectName(QStringLiteral("lbSuche"));
    // The field starts with "*", which tvTypChange reads as no search. textChanged is connected
    // further down, after this text is in place, so setting it starts no query.
    edSuch = new QLineEdit(QStringLiteral("*"), panMiddleMain);
    edSuch->setObjectName(QStringLiteral("edSuch"));
    lbSuche->setBuddy(edSuch);
    lbAnzahl = new QLabel(QStringLiteral("Zu buchende Menge:"), panMiddleMain);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    edAnzahl = new QLineEdit(panMiddleMain);
    edAnzahl->setObjectName(QStringLiteral("edAnzahl"));
    edAnzahl->setReadOnly(true);
    edAnzahl->setMaximumWidth(100);
    lbAnzahl->setBuddy(edAnzahl);
    lbAnzahl->hide();
    edAnzahl->hide();
    search->addWidget(lbSuche);
    search->addWidget(edSuch, 1);
    search->addSpacing(12);
    search->addWidget(lbAnzahl);
    search->addWidget(edAnzahl);
    search->addStretch(0);  // takes the room only while the search field is hidden
    mid->addLayout(search);
    // Each keystroke rebuilds the list for the current node; there is no delay and no separate
    // search button.
    connect(edSuch, &QLineEdit::textChanged, this, [this] { CallGuarded([&] { tvTypChange(); }); });

    auto* lists = new QSplitter(Qt::Vertical, panMiddleMain);
    lists->setObjectName(QStringLiteral("spMiddleKiste"));
    grd = new TDBGrid(lists, QStringLiteral("grd"));
    grd->SetDataSource(&ds);
    grd->SetReadOnly(true);
    grd->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { btnOKClick(); }); };
    // Stock rows in the colours of the stock lists; every other list with the sort tint.
    grd->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        // Decided while drawing, by the query now attached to ds, because the same grid serves
        // every mode.
        if (ds.DataSet() == &qryI) return DrawStockGridCell(g, r, col, f, st, cv, BauteilVarianteID);
        SetGridDrawColorSort(g, f, st, cv);
        g->DefaultDrawColumnCell(r, col, f, st);
    };
    panMiddleKiste = new QWidget(lists);
    panMiddleKiste->setObjectName(QStringLiteral("panMiddleKiste"));
    auto* kl = new QVBoxLayout(panMiddleKiste);
    kl->setContentsMargins(0, 0, 0, 0);
    grdLagerPos = new TDBGrid(panMiddleKiste, QStringLiteral("grdLagerPos"));
    grdLagerPos->SetDataSource(&dsLagerPos);
    grdLagerPos->SetReadOnly(true);
    grdLagerPos->setToolTip(QStringLiteral("Das in der Bestellung gewählte Bauteil befindet sich in diesen Kisten"));
    grdLagerPos->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        // The variant comes from the query's own parameter and not from BauteilVarianteID: this
        // grid follows the row the cursor is on, while BauteilVarianteID keeps the preselection
        // until OK is pressed.
        DrawStockGridCell(g, r, col, f, st, cv, qryLagerPos.ParamByName(QStringLiteral("ParBauteilVariante_ID"))->Value().toLongLong());
    };
    auto* kisteRow = new QHBoxLayout;
    kisteRow->addWidget(grdLagerPos, 1);
    panKisteBild = new QWidget(panMiddleKiste);
    panKisteBild->setObjectName(QStringLiteral("panKisteBild"));
    panKisteBild->setMinimumWidth(150);
    kisteRow->addWidget(panKisteBild);
    kl->addLayout(kisteRow, 1);
    BildListKiste = AddBildList(panKisteBild, nullptr, QString(), false, db_);
    dsLagerPos.OnDataChange = [this](TDataSource*, TField* f) {
        // A change that names a single field is ignored; the pictures depend on the row as a
        // whole.
        if (!f) CallGuarded([&] { dsLagerPosDataChange(); });
    };
    panMiddleKiste->hide();
    lists->addWidget(grd);
    lists->addWidget(panMiddleKiste);
    lists->setStretchFactor(0, 3);
    lists->setStretchFactor(1, 1);
    mid->addWidget(lists, 1);

    auto* panRight = new QWidget(Splitter1);
    panRight->setObjectName(QStringLiteral("panRight"));
    auto* rl = new QVBoxLayout(panRight);
    rl->setContentsMargins(4, 0, 0, 0);
    btnOK = new QPushButton(QStringLiteral("&OK"), panRight);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Stays off until dsDataChange finds a row, so an empty list cannot be confirmed.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), panRight);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    rl->addWidget(btnOK);
    rl->addWidget(btnCancel);
    panBild = new QWidget(panRight);
    panBild->setObjectName(QStringLiteral("panBild"));
    panBild->setMinimumSize(100, 120);
    rl->addWidget(panBild, 1);
    BildList = AddBildList(panBild, nullptr, QString(), false, db_);
    connect(btnOK, &QPushButton::clicked, this, [this] { CallGuarded([&] { btnOKClick(); }); });
    SetButtonResult(btnCancel, mrCancel);

    // This order fixes the pane numbers that ApplyLayout and SaveLayout use as indexes: 0 the
    // tree, 1 the lists, 2 the buttons and picture, 3 the technical data added below. Moving a
    // pane would mix up stored widths.
    Splitter1->addWidget(tvTyp);
    Splitter1->addWidget(panMiddleMain);
    Splitter1->addWidget(panRight);
    // The chosen variant's or package's technical data, shown only in modes 1 and 2.
    panTecData = new QWidget(Splitter1);
    panTecData->setObjectName(QStringLiteral("panTecData"));
    panTecData->setMinimumWidth(200);
    Splitter1->addWidget(panTecData);
    // Its splitter handle hides with the panel.
    Splitter1->handle(Splitter1->indexOf(panTecData))->setObjectName(QStringLiteral("spTecData"));
    TecDataShow = TfrmTecDataShowInline::AddTecDataShow(panTecData, QStringLiteral("tcsiListe"), true);
    panTecData->hide();
    // Only the middle pane carries a stretch factor, so extra width from enlarging the form goes
    // to the lists.
    Splitter1->setStretchFactor(1, 1);
    // The list takes most of the width, so the compartments below it show their quantities.
    Splitter1->setSizes({160, 480, 130, 200});
    // Without a main window ScanTarget stays as it was. With its pointers empty, FormUTF8KeyPress
    // refuses every character and typing reaches the controls as usual.
    if (AppContext().MainWindow) {
        TKeyService& keys = PageServices().Keys;
        // The buffer and its time belong to the key service and are only pointed to, so a scan
        // collected here continues in the same buffer the service uses.
        ScanTarget.Buffer = &keys.ScanBuffer;
        ScanTarget.Time = &keys.ScanTime;
        ScanTarget.RequestSearch = [](int request) {
            // The handler is looked up at the moment of the call, so one that is set or replaced
            // after this form was built still takes effect.
            if (const auto& search = PageServices().Parts.RequestSearch) search(request);
        };
        // A user's Ctrl+A goes back to the focused edit as select-all; a burst is a scan.
        ScanTarget.Key = [](const QKeyEvent* key, QWidget* target) {
            const auto& scan = PageServices().Keys.ScanKey;
            return scan && scan(key, target);
        };
    }
    // Keys reach the form before its controls (a scan must not land in the search field).
    qApp->installEventFilter(this);
    FormCreated();
}

// Collects a scan character by character; true means the key was taken and must not reach a
// control. A scan has to begin with character 1, and each further one has to follow within 1000
// ms. After "AB", a "C" that comes 400 ms later is appended; one that comes 1500 ms later clears
// the buffer and is refused, so it is typed normally.
bool TfrmAuswahl::FormUTF8KeyPress(QChar c)
{
    if (!ScanTarget.Buffer || !ScanTarget.Time) return false;
    QString& buffer = *ScanTarget.Buffer;
    const QChar start(1);
    if (buffer.isEmpty() && c != start) return false;
    const QDateTime now = Now();
    if (!ScanTarget.Time->isValid() || ScanTarget.Time->msecsTo(now) > 1000) buffer.clear();
    // The same test as above is needed again, because the timeout may just have emptied the
    // buffer. Without it a late ordinary character would start a scan.
    if (buffer.isEmpty() && c != start) return false;
    buffer += c;
    *ScanTarget.Time = now;
    if (ScanTarget.RequestSearch) ScanTarget.RequestSearch(4);
    return true;
}

// The filter sits on the application and so sees the events of every window. Only key presses for
// this form or a widget inside it, while it is visible, are looked at; the rest go straight to the
// base class. Returning true ends the event there.
bool TfrmAuswahl::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
        auto* ke = static_cast<QKeyEvent*>(e);
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (ScanTarget.Key) {
            // Once, at the receiver; a key passed on to the parents is the same key.
            if (focus ? w != focus : w != this) return TForm::eventFilter(watched, e);
            bool taken = false;
            CallGuarded([&] { taken = ScanTarget.Key(ke, w); });
            if (taken) return true;
        } else if (ke->text().size() == 1) {
            // No focus test is needed on this path. A refused character leaves nothing in the
            // buffer, so when Qt passes the same key on to a parent widget it is simply refused
            // again.
            bool taken = false;
            CallGuarded([&] { taken = FormUTF8KeyPress(ke->text()[0]); });
            if (taken) return true;
        }
    }
    return TForm::eventFilter(watched, e);
}

TfrmAuswahl::~TfrmAuswahl()
{
    // The layout has to be saved here, while the splitter and its panes still exist. Qt drops the
    // application's event filter by itself when the form is destroyed.
    CallGuarded([&] { SaveLayout(); });
    // Unhooks the mode's query before the members are destroyed, so that ds no longer refers to
    // it. dsDataChange copes with a ds that has no query.
    ds.SetDataSet(nullptr);
}

// Gives each mode its own stored layout: a form named frmAuswahl in mode 2 uses the key
// "frmAuswahl_2".
QString TfrmAuswahl::LayoutKey() const { return objectName() + QLatin1Char('_') + QString::number(SelectMode); }

// Modes without a query, such as 0 and 7, give null. Callers have to allow for that: FormShow then
// leaves the grid empty, and dsDataChange keeps OK disabled.
TZReadOnlyQuery* TfrmAuswahl::ModeQuery()
{
    switch (SelectMode) {
    case 1: return &qryB;
    case 2: return &qryC;
    case 3: return &qryD;
    case 4: return &qryE;
    case 5: return &qryF;
    case 6: return &qryG;
    case 8: return &qryH;
    case 9: return &qryI;
    default: return nullptr;
    }
}

// One routine serves all nine queries, so each column is looked up with FindField and passed over
// where the query lacks it. The order matters: text handlers come first, because the number format
// and the status width below depend on whether a handler is set, and the heading widths come last
// as a lower limit.
void TfrmAuswahl::SetFieldTexts(TDataSet* q)
{
    for (const char* memo : {"Beschreibung", "Bemerkung", "LibraryRef", "TecData"})
        if (TField* f = q->FindField(QLatin1String(memo))) {
            f->OnGetText = MemoLineGetText;
            f->SetDisplayWidth(30);
        }
    for (const char* date : {"Termin", "ReserviertD", "Haltbar"})
        if (TField* f = q->FindField(QLatin1String(date))) f->OnGetText = qDatumGetText;
    if (TField* f = q->FindField(QStringLiteral("AendDatum"))) f->OnGetText = qAendDatumGetText;
    if (q == &qryC)
        if (TField* f = q->FindField(QStringLiteral("SMD"))) f->OnGetText = qJaNeinGetText;
    for (const char* manual : {"Handbuch", "HandbuchPDF"})
        if (TField* f = q->FindField(QLatin1String(manual)))
            f->OnGetText = [](TField* field, QString& text, bool) {
                text = field->IsNull() ? QString() : DirMacroToPath(field->AsString());
            };
    // Status numbers read as the pages name them.
    if (TField* f = q->FindField(QStringLiteral("Status"))) {
        if (q == &qryC && AppContext().MainWindow) {
            f->OnGetText = [](TField* field, QString& text, bool) { text = GehauseStatusText(field->Value()); };
        } else if (q == &qryG && AppContext().MainWindow) {
            // The hints are captured when the query opens, so drawing a cell does not search the
            // main window for buttons.
            f->OnGetText = [hints = AuswahlDokuStatusHints()](TField* field, QString& text, bool) {
                text.clear();
                // An empty result still has fields, so it gets no text at all, while a NULL status
                // in a real row counts as status 0.
                if (!field->DataSet()->IsEmpty()) text = DokuStatusText(field->IsNull() ? 0 : field->AsInteger(), hints);
            };
        } else if (q == &qryI || q == &qryLagerPos) {
            f->OnGetText = [](TField* field, QString& text, bool) { text = BKisteStatusText(field->Value()); };
        }
    }
    // A document's options read through their language lists, as the documents page offers them.
    if (q == &qryG)
        for (const auto& [opt, text] : {std::pair{"OptA", 124}, std::pair{"OptB", 125}, std::pair{"OptC", 126}})
            if (TField* f = q->FindField(QLatin1String(opt))) {
                // A tag the field already has is kept; the number from the table above is only a
                // default.
                if (f->Tag < 1) f->Tag = text;
                f->OnGetText = qslLanguageGetText;
            }
    // Keys, picture references and GUIDs mean nothing in a list; long texts get a readable width.
    for (int i = 0; i < q->FieldCount(); ++i) {
        // A plain "ID" column has no underscore before it and stays visible; it is narrowed to 6
        // further down.
        TField* f = q->Fields(i);
        const QString n = f->FieldName();
        if (n.endsWith(QLatin1String("_ID"), Qt::CaseInsensitive) || n.compare(QLatin1String("ID_ID"), Qt::CaseInsensitive) == 0 ||
            n.startsWith(QLatin1String("IDGUID"), Qt::CaseInsensitive) || n.compare(QLatin1String("ID_ID_Version"), Qt::CaseInsensitive) == 0)
            f->SetVisible(false);
        if ((f->IsStringType() && f->Size() > 30) || f->Size() == 0) f->SetDisplayWidth(f->IsNumeric() ? 8 : 20);
        // Fractions in the program's German form ("2,54"), whatever the machine's locale.
        const TFieldType t = f->DataType();
        // Columns with a text handler or a format of their own are left alone. The pattern shows
        // at most four decimals and drops trailing zeros, so 3 stays "3".
        if ((t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD) && !f->OnGetText &&
            f->DisplayFormat.isEmpty())
            f->DisplayFormat = QStringLiteral("0.####");
    }
    // A status in words gets room for the longest ("nicht freigegeben", "undeffiniert").
    if (TField* f = q->FindField(QStringLiteral("Status")); f && f->OnGetText) {
        f->SetDisplayWidth(q == &qryG ? 18 : 13);
        f->SetAlignment(TAlignment::taLeftJustify);
    }
    for (const char* hidden : {"FID", "VFID", "Sort", "KFoto_ID"})
        if (TField* f = q->FindField(QLatin1String(hidden))) f->SetVisible(false);
    if (TField* f = q->FindField(QStringLiteral("VBez"))) f->SetDisplayLabel(QStringLiteral("Variante"));
    if (TField* f = q->FindField(QStringLiteral("Gehause"))) f->SetDisplayLabel(QString::fromUtf8("Gehäuse"));
    for (const char* narrow : {"ID", "VID"})
        if (TField* f = q->FindField(QLatin1String(narrow))) f->SetDisplayWidth(6);
    if (q == &qryI || q == &qryLagerPos) {
        // A stock row is told by its box and place first.
        const struct {
            const char* name;
            const char* label;
        } order[] = {{"KBez", "Kiste"},     {"KNummer", "Kiste Nummer"}, {"Menge", "Menge"}, {"MengeRes", "Reserviert"},
                     {"Lagernr", "LagerNr"}, {"LagerPosX", "PosX"},       {"LagerPosY", "PosY"}, {"KLagerort", "Kiste Lagerort"},
                     {"KPosX", "Kiste PosX"}, {"KPosY", "Kiste PosY"}};
        int at = 0;
        for (const auto& o : order)
            if (TField* f = q->FindField(QLatin1String(o.name))) {
                f->SetDisplayLabel(QString::fromUtf8(o.label));
                // The box name gets at least 16 characters and the others at least 8, or the
                // length of the label if that is more: "Kiste Lagerort" has 14 characters and gets
                // 14.
                f->SetDisplayWidth(std::max(qstrcmp(o.name, "KBez") == 0 ? 16 : 8, int(qstrlen(o.label))));
                // The counter moves on only for columns that were found, so the positions have no
                // gaps. qryLagerPos selects no KNummer, so there Menge follows the box name
                // directly.
                f->SetIndex(at++);
            }
        for (const char* hidden : {"ID", "Bezeichnung", "MengeV", "IDGUIDT", "Einzel", "BWare", "Kennz", "Gewicht", "LagerPosZ",
                                   "Geloescht", "AendDatum"})
            if (TField* f = q->FindField(QLatin1String(hidden))) f->SetVisible(false);
        // With remaining amounts given, the quantity column shows what is left and not what is
        // stored. The handler is attached when the query opens, so LagerRest has to be filled
        // before the form is shown.
        if (q == &qryI && !LagerRest.isEmpty())
            if (TField* f = q->FindField(QStringLiteral("Menge")))
                f->OnGetText = [this](TField* field, QString& text, bool) { text = AmountText(RestOf(field->DataSet())); };
    }
    // Every heading readable in full ("MengeFertig" is wider than its numbers).
    for (int i = 0; i < q->FieldCount(); ++i)
        if (TField* f = q->Fields(i); f->Visible()) f->SetDisplayWidth(std::max(f->DisplayWidth(), int(f->DisplayLabel().size()) + 1));
    q->NotifyLayoutChange();
    // qryLagerPos is left out because it is reopened whenever the cursor reaches another variant.
    // Locating here would then throw the main list back to the preselected row, and the user could
    // not move away from it.
    if (q != &qryLagerPos) LocatePreselected();
}

void TfrmAuswahl::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // FormShow runs on the first show only. Hiding and showing the form again keeps the tree, the
    // list and the cursor.
    if (!shown_) {
        shown_ = true;
        CallGuarded([&] { FormShow(); });
    }
}

// Joins the node texts from the top level down: "0402" below "SMD" gives "SMD/0402", the form in
// which the type is stored. The blank node gives an empty string, and so does a null node.
QString TfrmAuswahl::NodePath(const QTreeWidgetItem* node)
{
    QStringList parts;
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) parts.prepend(n->text(0) == kEmptyNode ? QString() : n->text(0));
    // Never a null string: bound, that would be NULL instead of the empty type.
    const QString path = parts.join(QLatin1Char('/'));
    return path.isNull() ? QStringLiteral("") : path;
}

// Turns stored paths into nested nodes and returns the node whose value equals select, or null if
// none does. "SMD" and "SMD/0402" share one top node; "THT/DIP" creates "THT" as well, even if no
// record has that type alone. Nodes are looked up before they are created, so the order of the
// values does not affect the nesting.
QTreeWidgetItem* TfrmAuswahl::BuildPathTree(QTreeWidget* tree, const QStringList& values, const QString& select)
{
    QTreeWidgetItem* found = nullptr;
    QTreeWidgetItem* empty = nullptr;
    tree->clear();
    for (const QString& value : values) {
        // NULL and the empty text come as two values; both are the one empty node.
        if (value.isEmpty()) {
            if (!empty) {
                empty = new QTreeWidgetItem(QStringList{kEmptyNode});
                tree->insertTopLevelItem(0, empty);
            }
            // An empty selection means the blank node, but it is found only if some record really
            // has an empty value.
            if (select.isEmpty()) found = empty;
            continue;
        }
        QString rest = value;
        while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        QTreeWidgetItem* at = nullptr;
        for (const QString& element : rest.split(QLatin1Char('/'))) {
            QTreeWidgetItem* next = nullptr;
            const int count = at ? at->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = at ? at->child(i) : tree->topLevelItem(i);
                if (c->text(0) == element) next = c;
            }
            if (!next) {
                next = new QTreeWidgetItem(QStringList{element});
                if (at) at->addChild(next);
                else tree->addTopLevelItem(next);
            }
            at = next;
        }
        // Compares the complete value, so a parent that was created only on the way to a deeper
        // path is not selected. A select of "*" normally matches no value, and FormShow then falls
        // back to its own "*" node.
        if (at && value == select) found = at;
    }
    return found;
}

// Runs once, in a fixed order: attach the query, fill the tree with building_ set, restore the
// layout, then select a node, which builds the first list through tvTypChange. Selecting while
// building_ is still set would leave the grid empty.
void TfrmAuswahl::FormShow()
{
    TRACE(QStringLiteral("TfrmAuswahl.FormShow"));
    panTecData->setVisible(SelectMode == 1 || SelectMode == 2);
    // isVisibleTo asks for the panel's own state as set one line above; isVisible would also
    // depend on whether the parents are on screen.
    Splitter1->handle(Splitter1->indexOf(panTecData))->setVisible(panTecData->isVisibleTo(Splitter1));
    TZReadOnlyQuery* q = ModeQuery();
    ds.SetDataSet(q);
    building_ = true;
    // Puts the "*" node on top and chooses it if nothing was preselected. It has to run after the
    // tree is filled, because BuildPathTree begins by clearing the tree.
    auto star = [this](QTreeWidgetItem* selected) {
        auto* all = new QTreeWidgetItem(QStringList{QStringLiteral("*")});
        all->setData(0, Qt::UserRole, qint64(0));
        tvTyp->insertTopLevelItem(0, all);
        return selected ? selected : all;
    };
    auto scalar = [this](const QString& sql, qint64 id) {
        auto r = CreateROQuery(db_);
        r->SQL.SetText(sql);
        r->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        r->Open();
        // No row gives an invalid QVariant, which the callers' conversions turn into 0 or an empty
        // string, the same as nothing preselected.
        return r->IsEmpty() ? QVariant() : r->Fields(0)->Value();
    };
    auto distinct = [this](const QString& sql) {
        auto r = CreateROQuery(db_);
        r->SQL.SetText(sql);
        r->Open();
        QStringList out;
        for (r->First(); !r->Eof(); r->Next()) out << r->Fields(0)->AsString();
        return out;
    };
    QTreeWidgetItem* selected = nullptr;
    bool treeShown = true;
    switch (SelectMode) {
    case 1:
    case 3: {
        // Stands in when the shared type tree is not there. It lives to the end of this case
        // block, so the pointer stays valid while the tree widget is filled.
        TTypTree loaded;
        const TTypTree* types = TypTree;
        if (!types) {
            loaded.Load(db_);
            types = &loaded;
        }
        const qint64 typ = BauteilID > 0 ? scalar(QStringLiteral("SELECT tree_typ_ID FROM bauteil WHERE ID=:ID"), BauteilID).toLongLong() : 0;
        selected = FillTypTree(tvTyp, *types, false, typ);
        selected = star(selected);
        break;
    }
    case 2: {
        // A type set by the caller wins; the package's own type is read only if none was given.
        if (GehauseTyp.isEmpty() && GehauseID > 0)
            GehauseTyp = scalar(QStringLiteral("SELECT Typ FROM gehause WHERE ID=:ID"), GehauseID).toString();
        // With no type known, "*" leads to the node for everything. An empty text would select the
        // blank node instead.
        if (GehauseTyp.isEmpty()) GehauseTyp = QStringLiteral("*");
        selected = star(BuildPathTree(tvTyp, distinct(QStringLiteral("SELECT DISTINCT Typ FROM gehause ORDER BY Typ")), GehauseTyp));
        break;
    }
    case 6: {
        // As with packages, a subject set by the caller wins over the one read from the document.
        // If both are missing, DokuThema stays empty and the blank node is selected where it
        // exists.
        if (DokuThema.isEmpty() && DokuID > 0)
            DokuThema = scalar(QStringLiteral("SELECT Thema FROM doku WHERE ID=:ID AND (Archiv= 0 OR Archiv IS NULL) AND ID_ID_Version IS NULL"),
                               DokuID).toString();
        selected = star(BuildPathTree(
            tvTyp,
            distinct(QStringLiteral("SELECT DISTINCT Thema FROM doku WHERE (Archiv= 0 OR Archiv IS NULL) AND ID_ID_Version IS NULL ORDER BY Thema")),
            DokuThema));
        break;
    }
    case 4:
    case 5:
        treeShown = false;
        break;
    case 8: {
        treeShown = false;
        QString sql = QStringLiteral("SELECT * FROM kiste");
        QList<qint64> boxes;
        // With no box preselected but a variant given, the list is limited to the boxes that hold
        // this variant. Boxes 4 and 7 give "WHERE ID=:K0 OR ID=:K1", with 4 and 7 bound below. If
        // the variant has no stock rows there is no WHERE, and all boxes are offered.
        if (KisteID == 0 && BauteilVarianteID > 0) {
            auto r = CreateROQuery(db_);
            r->SQL.SetText(QStringLiteral("SELECT ID, Kiste_ID FROM bauteilkiste WHERE BauteilVariante_ID=:ID"));
            r->ParamByName(QStringLiteral("ID"))->SetAsInteger(BauteilVarianteID);
            r->Open();
            for (r->First(); !r->Eof(); r->Next()) boxes << r->Fields(1)->AsLargeInt();
        }
        QStringList terms;
        for (int i = 0; i < boxes.size(); ++i) terms << QStringLiteral("ID=:K%1").arg(i);
        if (!terms.isEmpty()) sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR "));
        qryH.SQL.SetText(sql + QStringLiteral(" ORDER BY Bezeichnung"));
        // The parameters K0, K1 and so on come from the SQL text, so they can be bound only after
        // it is set.
        for (int i = 0; i < boxes.size(); ++i) qryH.ParamByName(QStringLiteral("K%1").arg(i))->SetAsInteger(boxes[i]);
        qryH.Open();
        break;
    }
    case 9: {
        treeShown = false;
        lbAnzahl->setVisible(BuchMenge > 0);
        edAnzahl->setVisible(BuchMenge > 0);
        edAnzahl->setText(AmountText(BuchMenge));
        if (!LagerRest.isEmpty()) {
            // Keeps only stock rows listed in LagerRest and, if IsMenge is set, only those with
            // something left. With amounts of 0 for row 12 and 3 for row 15, IsMenge leaves row 15
            // alone. This works on top of the SQL conditions, which know only the stored quantity.
            qryI.OnFilterRecord = [this](TDataSet* d) {
                const auto it = LagerRest.constFind(d->FieldByName(QStringLiteral("ID"))->AsLargeInt());
                return it != LagerRest.constEnd() && (!IsMenge || *it > 0);
            };
            qryI.SetFiltered(true);
        }
        qryI.ParamByName(QStringLiteral("ParBauteilVariante_ID"))->SetAsInteger(BauteilVarianteID);
        qryI.ParamByName(QStringLiteral("ParUseVerwandt"))->SetAsInteger(UseVerwandt ? 1 : 0);
        qryI.ParamByName(QStringLiteral("ParUseAllTyp"))->SetAsInteger(UseAllTyp ? 1 : 0);
        qryI.ParamByName(QStringLiteral("ParIsMenge"))->SetAsInteger(IsMenge ? 1 : 0);
        qryI.Open();
        break;
    }
    default:
        treeShown = false;
        break;
    }
    tvTyp->setVisible(treeShown);
    // Modes without list building have no use for the search field.
    lbSuche->setVisible(SelectMode != 8 && SelectMode != 9);
    edSuch->setVisible(SelectMode != 8 && SelectMode != 9);
    // Has to be cleared before a node is selected or tvTypChange is called below, as tvTypChange
    // returns at once while it is set.
    building_ = false;
    ApplyLayout();
    if (treeShown && selected) {
        tvTyp->setCurrentItem(selected);  // builds the list
        if (selected->childCount() > 0) selected->setExpanded(true);
        tvTyp->scrollToItem(selected);
    } else if (SelectMode == 4 || SelectMode == 5) {
        // These modes have no tree whose selection could start the list, so it is built directly.
        tvTypChange();
    }
    // Brings the OK button, the pictures and the compartments in line even if nothing was opened
    // above.
    dsDataChange();
}

// The Like1 parameter exists only if the caller added search conditions, so its absence is normal
// and the pattern is then ignored.
void TfrmAuswahl::OpenList(TZReadOnlyQuery& q, const QString& sql, const QString& like)
{
    q.Close();
    q.SQL.SetText(sql);
    if (TParam* p = q.Params.FindParam(QStringLiteral("Like1"))) p->SetAsString(like);
    q.Open();
}

// Builds the SQL for the current mode, node and search text, then reopens the query. The tree, the
// search field, FormShow and SetScanFilter all lead here. Values are bound as parameters, and
// since the conditions vary, FindParam decides which of them the finished text contains.
void TfrmAuswahl::tvTypChange()
{
    if (building_) return;
    QTreeWidgetItem* node = tvTyp->currentItem();
    // In modes with a tree nothing is listed until a node is current. Projects and addresses have
    // no tree and go on without one.
    if (!node && SelectMode != 4 && SelectMode != 5) return;
    TRACE(QStringLiteral("TfrmAuswahl.tvTypChange"));
    // "", "*" and "**" mean no search; otherwise "begins with", "*" the wildcard.
    const QString typed = edSuch->text();
    const bool noSearch = typed.isEmpty() || typed == QLatin1String("*") || typed == QLatin1String("**");
    const QString like = noSearch ? QString() : LikeFromSearch(typed, true);
    const bool search = !like.isEmpty();
    // Only a top-level "*" means everything; a "*" deeper in a path is an ordinary element.
    const bool root = node && node->text(0) == QLatin1String("*") && !node->parent();
    // Path nodes carry no id and give 0 here. Packages and documents therefore compare the path
    // text and do not use this number.
    const qint64 typ = node ? node->data(0, Qt::UserRole).toLongLong() : 0;
    switch (SelectMode) {
    case 1: {
        QString sql = QStringLiteral(
            "SELECT b.ID AS ID, v.ID AS VID, b.Foto_ID AS FID, v.Foto_ID AS VFID, b.Bezeichnung AS Bezeichnung,\n"
            "b.Beschreibung, v.Bezeichnung AS VBez, v.Barcode, v.ArtikelNr, v.ArtikelNr2, c.Bezeichnung AS Gehause,\n"
            "v.Bemerkung\n"
            "FROM bauteil b\n");
        // The exclusion stands in the join and not in the WHERE, so a part whose only variant is
        // excluded still forms a row with NULL variant columns. Where a branch below tests
        // v.Status<>7 that row drops out, since a comparison with NULL is not true.
        sql += ExcludeVarianteID > 0 ? QStringLiteral("LEFT JOIN bauteilvariante v ON (b.ID = v.Bauteil_ID AND v.ID <> :ExcludeID)\n")
                                     : QStringLiteral("LEFT JOIN bauteilvariante v ON (b.ID = v.Bauteil_ID)\n");
        sql += QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n");
        const QStringList cols{QStringLiteral("b.Bezeichnung"), QStringLiteral("b.Beschreibung"), QStringLiteral("v.Bezeichnung"),
                               QStringLiteral("v.Barcode"),     QStringLiteral("v.ArtikelNr"),    QStringLiteral("v.ArtikelNr2"),
                               QStringLiteral("c.Bezeichnung"), QStringLiteral("v.Bemerkung")};
        // While one of these ids is above 0, the tree node and the search text have no influence
        // on the list. The variant id only narrows the rows of the part id, so it has to come
        // together with it.
        const bool scan = ScanBauteilID > 0 || ScanBauteilVarianteID > 0;
        if (scan) {
            sql += QStringLiteral("WHERE v.Status<>7 AND b.ID=:ScanB\n");
            if (ScanBauteilVarianteID > 0) sql += QStringLiteral("AND v.ID=:ScanV\n");
        } else if (!root) {
            sql += QStringLiteral("WHERE v.Status<>7 AND b.tree_typ_ID = :Typ\n");
            if (search) sql += Conditions(cols, QStringLiteral(" AND (\n     ")) + QLatin1Char('\n');
        } else if (search) {
            sql += Conditions(cols, QStringLiteral(" WHERE v.Status<>7 AND (\n     ")) + QLatin1Char('\n');
        }
        sql += QStringLiteral("ORDER BY Bezeichnung, VBez, Gehause");
        qryB.Close();
        qryB.SQL.SetText(sql);
        // Each value is set only if the branches above put its parameter into the text.
        if (TParam* p = qryB.Params.FindParam(QStringLiteral("ExcludeID"))) p->SetAsInteger(ExcludeVarianteID);
        if (TParam* p = qryB.Params.FindParam(QStringLiteral("ScanB"))) p->SetAsInteger(ScanBauteilID);
        if (TParam* p = qryB.Params.FindParam(QStringLiteral("ScanV"))) p->SetAsInteger(ScanBauteilVarianteID);
        if (TParam* p = qryB.Params.FindParam(QStringLiteral("Typ"))) p->SetAsInteger(typ);
        if (TParam* p = qryB.Params.FindParam(QStringLiteral("Like1"))) p->SetAsString(like);
        qryB.Open();
        break;
    }
    case 2: {
        QString sql = QStringLiteral("SELECT * FROM gehause");
        const QString path = NodePath(node);
        // The path is compared exactly, so the node "SMD" lists records with the type "SMD" and
        // not those with "SMD/0402". For the blank node NULL counts as well, because BuildPathTree
        // puts both under it.
        if (!root) sql += path.isEmpty() ? QStringLiteral(" WHERE (Typ= :Typ  OR Typ IS NULL)") : QStringLiteral(" WHERE (Typ= :Typ )");
        // PostgreSQL keeps the footprint list as json, which LIKE does not take.
        const QString libraryRef = db_->Kind() == 3 ? QStringLiteral("CAST(LibraryRef AS TEXT)") : QStringLiteral("LibraryRef");
        // At the "*" node there is no WHERE yet, so the search opens one; elsewhere it is added
        // with AND. The bracket keeps the OR terms together, or they would escape the type
        // condition.
        if (search)
            sql += Conditions({QStringLiteral("Bezeichnung"), QStringLiteral("Typ"), QStringLiteral("Normbez"), QStringLiteral("Herstellerbez"),
                               QStringLiteral("Library"), libraryRef, QStringLiteral("Info"), QStringLiteral("Bemerkung")},
                              root ? QStringLiteral(" WHERE (\n  ") : QStringLiteral(" AND (\n  "));
        qryC.Close();
        qryC.SQL.SetText(sql + QStringLiteral("\nORDER BY Bezeichnung"));
        if (TParam* p = qryC.Params.FindParam(QStringLiteral("Typ"))) p->SetAsString(path);
        if (TParam* p = qryC.Params.FindParam(QStringLiteral("Like1"))) p->SetAsString(like);
        qryC.Open();
        break;
    }
    case 3: {
        QString sql = QStringLiteral("SELECT * FROM bauteil");
        if (!root) sql += QStringLiteral("\nWHERE tree_typ_ID = :Typ");
        if (search)
            sql += Conditions({QStringLiteral("Bezeichnung"), QStringLiteral("Beschreibung")},
                              root ? QStringLiteral(" WHERE (\n     ") : QStringLiteral(" AND (\n     "));
        qryD.Close();
        qryD.SQL.SetText(sql + QStringLiteral("\nORDER BY Bezeichnung"));
        if (TParam* p = qryD.Params.FindParam(QStringLiteral("Typ"))) p->SetAsInteger(typ);
        if (TParam* p = qryD.Params.FindParam(QStringLiteral("Like1"))) p->SetAsString(like);
        qryD.Open();
        break;
    }
    case 4: {
        QString sql = QStringLiteral("SELECT * FROM projekt");
        if (search) sql += Conditions({QStringLiteral("Bezeichnung"), QStringLiteral("Beschreibung")}, QStringLiteral(" WHERE (\n     "));
        OpenList(qryE, sql + QStringLiteral("\nORDER BY Bezeichnung"), like);
        break;
    }
    case 5: {
        QString sql;
        // Puts a row "*" with the ID -1 in front of the addresses; choosing it returns AdrID = -1.
        // Sort 0 against 1 keeps it on top. The UNION needs the same columns in the same order on
        // both sides, so a column added to one has to be added to the other.
        if (AdrAllowNone)
            sql = QStringLiteral("SELECT 0 AS Sort, -1 AS ID, NULL AS ID_ID, NULL AS Foto_ID, '*' AS Bezeichnung, ' ' AS Firma, ' ' AS Name") +
                  SQLFromNoTable(db_->Kind()) + QStringLiteral("\nUNION\n");
        sql += QStringLiteral("SELECT 1 AS Sort, ID, ID_ID, Foto_ID, Bezeichnung, Firma, Name FROM adr\n"
                              "WHERE (ID_ID IS NULL OR ID_ID=0)");
        // Belongs to the second SELECT only, so the "*" row stays in the list whatever is searched
        // for.
        if (search) sql += Conditions({QStringLiteral("Bezeichnung")}, QStringLiteral(" AND ("));
        OpenList(qryF, sql + QStringLiteral("\nORDER BY Sort, Bezeichnung"), like);
        break;
    }
    case 6: {
        QString sql = QStringLiteral("SELECT * FROM doku");
        // Remembers whether a WHERE is already in the text, because the node and the search are
        // both optional and the archive condition always follows.
        bool where = false;
        if (!root) {
            // The blank node stands for NULL and the empty text alike, as the tree merges both.
            sql += NodePath(node).isEmpty() ? QStringLiteral(" WHERE (Thema = :Thema OR Thema IS NULL)")
                                            : QStringLiteral(" WHERE (Thema = :Thema )");
            where = true;
        }
        if (search) {
            sql += Conditions({QStringLiteral("Bezeichnung")}, where ? QStringLiteral(" AND (\n  ") : QStringLiteral(" WHERE (\n  "));
            where = true;
        }
        // The brackets are needed because AND binds tighter than OR. Without them every document
        // with a NULL in Archiv would pass, whatever its subject.
        sql += (where ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (")) + QStringLiteral("Archiv=0 OR Archiv IS NULL)");
        qryG.Close();
        qryG.SQL.SetText(sql);
        if (TParam* p = qryG.Params.FindParam(QStringLiteral("Thema"))) p->SetAsString(NodePath(node));
        if (TParam* p = qryG.Params.FindParam(QStringLiteral("Like1"))) p->SetAsString(like);
        qryG.Open();
        break;
    }
    default:
        break;  // boxes and stock rows: no list building
    }
}

// Called at the end of each open, so after a changed search the cursor returns to the preselected
// record if the new list contains it. Ids of 0 or below count as not set.
void TfrmAuswahl::LocatePreselected()
{
    TZReadOnlyQuery* q = ModeQuery();
    if (!q || !q->Active() || q->IsEmpty()) return;
    const QString id = QStringLiteral("ID");
    switch (SelectMode) {
    // Looks for the variant, since a part fills one row per variant. A preselected part without a
    // variant id affects only which tree node is chosen.
    case 1: if (BauteilVarianteID > 0) q->Locate(QStringLiteral("VID"), BauteilVarianteID); break;
    case 2: if (GehauseID > 0) q->Locate(id, GehauseID); break;
    case 3: if (BauteilID > 0) q->Locate(id, BauteilID); break;
    case 4: if (ProjektID > 0) q->Locate(id, ProjektID); break;
    case 5: if (AdrID > 0) q->Locate(id, AdrID); break;
    case 6: if (DokuID > 0) q->Locate(id, DokuID); break;
    case 8: if (KisteID > 0) q->Locate(id, KisteID); break;
    case 9:
        // Tries the exact stock row first. If none is given or it is not in the list, a row of the
        // wanted variant serves instead, which matters when related variants are listed too.
        if (!(BauteilKisteID > 0 && q->Locate(id, BauteilKisteID)) && BauteilVarianteID > 0)
            q->Locate(QStringLiteral("BauteilVariante_ID"), BauteilVarianteID);
        break;
    default: break;
    }
}

// Runs on each change that ds reports and once at the end of FormShow, so it has to cope with a
// missing, closed or empty query.
void TfrmAuswahl::dsDataChange()
{
    TDataSet* q = ds.DataSet();
    const bool rows = q && q->Active() && !q->IsEmpty();
    btnOK->setEnabled(rows);
    ShowRowPictures(rows ? q : nullptr);
    if (SelectMode == 9 && rows) {
        // The field also turns red when the booking would use up the row exactly: with 5 to book,
        // a rest of 5 is marked and a rest of 6 is not.
        const bool short_ = RestOf(q) <= BuchMenge;
        edAnzahl->setStyleSheet(short_ ? QStringLiteral("background-color: #FFC0C0;") : QStringLiteral("background-color: palette(button);"));
    }
    // Mode 1 shows where the current variant is stored.
    TField* variant = q && q->Active() && SelectMode != 9 ? q->FindField(QStringLiteral("VID")) : nullptr;
    // The VID column decides here, not the mode number; of the mode queries only qryB selects it.
    if (variant) {
        // Has to come before the query is opened, because dsLagerPosDataChange returns at once
        // while the panel is not visible and the pictures would stay as they were.
        panMiddleKiste->show();
        const qint64 v = rows ? variant->AsLargeInt() : 0;
        // The key is 64 bits wide: the parameter holds it, not the int tag.
        TParam* shown = qryLagerPos.ParamByName(QStringLiteral("ParBauteilVariante_ID"));
        // Reopens only for another variant, so repeated change events on the same row cost no
        // query. With no rows v is 0, which replaces the previous variant's compartments.
        if (!qryLagerPos.Active() || shown->Value().toLongLong() != v) {
            qryLagerPos.Close();
            shown->SetValue(v);
            qryLagerPos.Open();
        }
    } else {
        qryLagerPos.Close();
        panMiddleKiste->hide();
    }
}

// Gives the amount still available in a stock row: the entry in LagerRest, or the stored quantity
// if there is none. A row 12 with 10 stored and an entry of 4 counts as 4. The quantity column and
// the booking colour both use it, so they agree.
double TfrmAuswahl::RestOf(TDataSet* q) const
{
    const double stored = q->FieldByName(QStringLiteral("Menge"))->AsFloat();
    return LagerRest.isEmpty() ? stored : LagerRest.value(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), stored);
}

void TfrmAuswahl::btnOKClick()
{
    // A double click in the grid also leads here, even while the button is disabled, so the state
    // has to be tested again.
    if (!btnOK->isEnabled()) return;
    TRACE(QStringLiteral("TfrmAuswahl.btnOKClick"));
    TZReadOnlyQuery* q = ModeQuery();
    if (!q || !q->Active()) {
        SetModalResult(mrCancel);
        return;
    }
    // Reads from the current row, so the ids belong to the row under the cursor. Only the fields
    // of the current mode are overwritten; the others keep what the caller put in.
    auto id = [q](const char* f) { return q->FieldByName(QLatin1String(f))->AsLargeInt(); };
    switch (SelectMode) {
    case 1:
        BauteilID = id("ID");
        BauteilVarianteID = id("VID");
        break;
    case 2: GehauseID = id("ID"); break;
    case 3: BauteilID = id("ID"); break;
    case 4: ProjektID = id("ID"); break;
    case 5: AdrID = id("ID"); break;
    case 6: DokuID = id("ID"); break;
    case 8: KisteID = id("ID"); break;
    case 9:
        BauteilKisteID = id("ID");
        KisteID = id("Kiste_ID");
        break;
    default: break;
    }
    // Comes last, so the ids are in place when the caller sees mrOK.
    SetModalResult(mrOK);
}

// The ids are stored in every mode, but only mode 1 uses them. Called before the first show, no
// node is current and tvTypChange returns early; the ids then apply to the first list. Two zeros
// lift the filter without rebuilding, so the change shows with the next node or search text.
void TfrmAuswahl::SetScanFilter(qint64 partId, qint64 variantId, qint64, qint64, qint64)
{
    ScanBauteilID = partId;
    ScanBauteilVarianteID = variantId;
    if (SelectMode == 1 && (partId > 0 || variantId > 0)) CallGuarded([&] { tvTypChange(); });
}

// ---- geometry ---------------------------------------------------------------

void TfrmAuswahl::ApplyLayout()
{
    // Reads "width;height;tree;lists" with an optional fifth number for the technical data.
    // "980;560;160;480;200" gives a form of 980 by 560 with panes of 160 and 480 and a data panel
    // of 200.
    const QString file = GridContext().TableFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    TStringList list;
    LoadStringsUTF8(list, file);
    const QStringList v = list.Values(LayoutKey()).split(QLatin1Char(';'));
    // A key that is not in the file gives an empty text and so a single piece. The sizes from the
    // constructor then stay.
    if (v.size() < 4) return;
    auto num = [&](int i, int current) {
        bool ok = false;
        const int n = v[i].trimmed().toInt(&ok);
        // A piece that is not a number leaves that one size as it is and does not spoil the
        // others.
        return ok ? n : current;
    };
    resize(num(0, width()), num(1, height()));
    QList<int> sizes = Splitter1->sizes();
    sizes[0] = num(2, sizes[0]);
    const int middle = num(3, sizes[1]);
    // The lists' stored width counts only if it is more than half the present one. At 480 now, a
    // stored 300 is taken and a stored 200 is ignored, so the grid cannot come back too narrow to
    // use.
    if (middle > sizes[1] / 2) sizes[1] = middle;
    if (v.size() > 4 && sizes.size() > 3) sizes[3] = num(4, sizes[3]);  // the technical-data panel
    Splitter1->setSizes(sizes);
    // A form larger than its screen's work area is brought inside it.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect r = frameGeometry();
    if (!area.contains(r)) {
        // The form is cut to the work area less 10 and 32, then centred. In an area of 1366 by 728
        // starting at 0,0, a form of 1400 by 560 becomes 1356 by 560 and moves to 5,84. The test
        // above also catches a form that would fit but lies partly outside.
        const int w = std::min(width(), area.width() - 10), h = std::min(height(), area.height() - 32);
        resize(w, h);
        move(std::max(area.x() + (area.width() - w) / 2, 5), std::max(area.y() + (area.height() - h) / 2, 5));
    }
}

void TfrmAuswahl::SaveLayout()
{
    const QString file = GridContext().TableFile;
    // Mode 0 means that no mode was ever set, so there is no layout worth keeping.
    if (file.isEmpty() || SelectMode == 0) return;
    TStringList list;
    // The file is written back whole, so its present lines are loaded first; otherwise the entries
    // of other modes and forms would be lost.
    if (QFileInfo::exists(file)) LoadStringsUTF8(list, file);
    const QList<int> sizes = Splitter1->sizes();
    QString value = QStringLiteral("%1;%2;%3;%4").arg(width()).arg(height()).arg(sizes[0]).arg(sizes[1]);
    // The fifth number is written for mode 1 only. In the other modes ApplyLayout finds four
    // pieces and leaves that pane alone.
    if (SelectMode == 1 && sizes.size() > 3) value += QLatin1Char(';') + QString::number(sizes[3]);
    // An unchanged layout does not touch the file.
    if (list.Values(LayoutKey()) == value) return;
    list.SetValues(LayoutKey(), value);
    SaveStringsUTF8(list, file);
}

void TfrmAuswahl::ShowRowPictures(TDataSet* q)
{
    if (!BildList) return;
    // A column that is absent or NULL gives 0, so the calls below need no test of their own for
    // each mode.
    auto id = [q](const char* n) {
        TField* f = q ? q->FindField(QLatin1String(n)) : nullptr;
        return f && !f->IsNull() ? f->AsLargeInt() : qint64(0);
    };
    if (!q) {
        // Clears the compartment mark as well as the pictures, so nothing of the previous row
        // remains on the strip.
        BildList->SetPosBauteil(-1, 0, 0, 0);
        BildList->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    switch (SelectMode) {
    case 1: {
        const qint64 v = id("VID");
        // Shows the variant's own picture together with that of its package, which is looked up
        // only if the row has a variant.
        BildList->SetFotoID(true, id("VFID"), id("ID"), 0, v > 0 ? BildList->GetGehauseFotoID(v) : 0, 0, 0, QString());
        if (TecDataShow) TecDataShow->SetTecDataI(v);
        break;
    }
    case 2:
        BildList->SetFotoID(true, id("Foto_ID"), 0, 0, 0, 0, 0, QString());
        if (TecDataShow) {
            TField* t = q->FindField(QStringLiteral("TecData"));
            // AsString gives the complete text. The shortening to one line by MemoLineGetText
            // affects the grid display only.
            TecDataShow->SetTecDataS(t ? t->AsString() : QString());
        }
        break;
    case 3: BildList->SetFotoID(true, id("Foto_ID"), id("ID"), 0, 0, 0, 0, QString()); break;
    case 9:
        // The box picture comes with the row as KFoto_ID, a column that SetFieldTexts hides but
        // keeps for this use.
        BildList->SetFotoID(true, id("Foto_ID"), 0, 0, id("KFoto_ID"), 0, 0, QString());
        MarkCompartment(BildList, q);
        break;
    default: BildList->SetFotoID(true, id("Foto_ID"), 0, 0, 0, 0, 0, QString()); break;
    }
}

void TfrmAuswahl::MarkCompartment(TBildList* strip, TDataSet* q)
{
    TField* x = q->FindField(QStringLiteral("LagerPosX"));
    TField* y = q->FindField(QStringLiteral("LagerPosY"));
    // A position needs both coordinates; if one is missing or NULL the mark is removed. Stored
    // positions count from 1 and the strip counts from 0, so 3 and 2 become 2 and 1. A stored 0
    // also becomes 0, because negative results are raised to 0.
    if (!x || !y || x->IsNull() || y->IsNull()) strip->SetPosBauteil(-1, 0, 0, 0);
    else strip->SetPosBauteil(1, std::max(0, x->AsInteger() - 1), std::max(0, y->AsInteger() - 1), 0);
}

void TfrmAuswahl::dsLagerPosDataChange()
{
    // Change events can arrive while the panel is hidden; there is nothing to show then, and the
    // look-up of the box picture is saved.
    if (!BildListKiste || !panMiddleKiste->isVisible()) return;
    if (!qryLagerPos.Active() || qryLagerPos.IsEmpty()) {
        BildListKiste->SetPosBauteil(-1, 0, 0, 0);
        BildListKiste->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    const qint64 box = qryLagerPos.FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt();
    // Unlike qryI, qryLagerPos does not select the box picture, so it is looked up by box id, and
    // only if the row has a box.
    BildListKiste->SetFotoID(true, qryLagerPos.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), 0, 0,
                             box > 0 ? BildListKiste->GetKisteFotoID(box) : 0, 0, 0, QString());
    MarkCompartment(BildListKiste, &qryLagerPos);
}

/*
 * Lets the user move stock rows between boxes and their compartments with buttons, menus or the
 * mouse. A tree of boxes and places drives the middle grid: a change of the current node runs
 * tvKisteChange, which reloads the contents and works out which buttons are enabled. The right
 * grid lists the parts with their stock rows. Buttons and drops end in the same writing methods,
 * which update bauteilkiste and then reread both grids. The tree is not rebuilt after a change, so
 * a method that alters a place must keep the node, its text and its FachList entry in step itself.
 */
#include "stock/fKisteTausch.h"

#include "common/FieldTexts.h"
#include "common/GridContext.h"
#include "db/Navigate.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"
#include "stock/fKisteTauschDlg.h"
#include "stock/fKisteTauschFach.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Points to the window last constructed, without owning it; null when that window is gone.
TfrmKisteTausch* frmKisteTausch = nullptr;

namespace {

// A drag carries just the name of the view it started from. The rows or the compartment are taken
// from that view's current state at the moment of the drop.
const char* const kMime = "application/x-vanto-kistetausch";
constexpr int kDataRole = Qt::UserRole;

// The number means different things by level: -1 on the "*" node, the box ID on another top-level
// node, and an index into FachList on a child. A 5 on a child is therefore not box 5; test with
// IsFachNode before using it as an index. A null node gives 0.
qint64 NodeData(const QTreeWidgetItem* n) { return n ? n->data(0, kDataRole).toLongLong() : 0; }

// An invalid QVariant is what gets stored as NULL, so a place value marked as null must not go out
// as 0 or an empty text.
QVariant Nullable(bool null, const QVariant& v) { return null ? QVariant() : v; }

// An empty text bound as '' (a null QString would be bound as NULL).
QString Text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The place columns of a new place as bound values: :LagerNr1, :X1, :Y1, :Z1.
const char* const kSetPlace = "SET LagerNr = :LagerNr1, LagerPosX = :X1, LagerPosY = :Y1, LagerPosZ = :Z1";

// The suffix 1 marks the new place and 2 the old one, so both fit into a single UPDATE. An empty
// store number is written as NULL here, whatever its null flag says.
void BindNewPlace(TZAbstractQuery& q, const TKisteFach& f)
{
    q.ParamByName(QStringLiteral("LagerNr1"))->SetValue(Nullable(f.LagerNrNull || f.LagerNr.isEmpty(), f.LagerNr));
    q.ParamByName(QStringLiteral("X1"))->SetValue(Nullable(f.LagerPosXNull, f.LagerPosX));
    q.ParamByName(QStringLiteral("Y1"))->SetValue(Nullable(f.LagerPosYNull, f.LagerPosY));
    q.ParamByName(QStringLiteral("Z1"))->SetValue(Nullable(f.LagerPosZNull, f.LagerPosZ));
}

// The rows of an old place: the box (rows without a box for 0), the store
// number (an empty one also matching NULL when asked) and the positions.
QString OldPlaceWhere(const TKisteFach& f, bool emptyNrMatchesNull)
{
    // Box 0 stands for stock without a box, which may be stored as 0 or as NULL; this branch has
    // no :Kiste2 parameter.
    QString w = f.Kiste_ID > 0 ? QStringLiteral("\nWHERE Kiste_ID = :Kiste2")
                               : QStringLiteral("\nWHERE (Kiste_ID = 0 OR Kiste_ID IS NULL)");
    // An empty number has three outcomes. When the caller asks for it, '' and NULL both match;
    // otherwise a null number matches only NULL, and an empty but non-null one matches only ''.
    const bool emptyNr = f.LagerNrNull || f.LagerNr.isEmpty();
    if (emptyNrMatchesNull && emptyNr) w += QStringLiteral("\nAND (LagerNr = :LagerNr2 OR LagerNr IS NULL)");
    else if (f.LagerNrNull) w += QStringLiteral("\nAND LagerNr IS NULL");
    else w += QStringLiteral("\nAND LagerNr = :LagerNr2");
    // A comparison with NULL is not true in SQL, so a missing position has to be tested with IS
    // NULL. A place with X 3 and no Y gives LagerPosX = :X2 and LagerPosY IS NULL.
    w += f.LagerPosXNull ? QStringLiteral("\nAND LagerPosX IS NULL") : QStringLiteral("\nAND LagerPosX = :X2");
    w += f.LagerPosYNull ? QStringLiteral("\nAND LagerPosY IS NULL") : QStringLiteral("\nAND LagerPosY = :Y2");
    w += f.LagerPosZNull ? QStringLiteral("\nAND LagerPosZ IS NULL") : QStringLiteral("\nAND LagerPosZ = :Z2");
    return w;
}

// Must get the same place that built the WHERE text. Parameters which OldPlaceWhere left out, such
// as :X2 for a missing position, are not found and are skipped.
void BindOldPlace(TZAbstractQuery& q, const TKisteFach& f)
{
    auto set = [&q](const char* name, const QVariant& v) {
        if (TParam* p = q.Params.FindParam(QLatin1String(name))) p->SetValue(v);
    };
    set("Kiste2", f.Kiste_ID);
    set("LagerNr2", f.LagerNrNull ? QStringLiteral("") : Text(f.LagerNr));
    set("X2", f.LagerPosX);
    set("Y2", f.LagerPosY);
    set("Z2", f.LagerPosZ);
}

// The UPDATE statements of this window set AendDatum themselves, from this computer's clock, so a
// new one needs the column in its SQL as well as this call.
void BindStamp(TZAbstractQuery& q)
{
    q.ParamByName(QStringLiteral("AendDatum"))->SetValue(QDateTime::currentDateTime());
}

// Turns both 0 and the -1 of the "*" node into NULL, so stock without a box is written in one
// form.
QVariant BoxValue(qint64 box) { return box > 0 ? QVariant(box) : QVariant(); }

// Defines a field before the dataset is opened, which fixes the grid's columns, titles and widths
// independently of the SQL. The names must match the aliases in the query. A width of 0 keeps the
// default.
TField* KisteDef(TDataSet* ds, const char* name, TFieldType type, int size, int width = 0, bool visible = true,
            const char* label = nullptr)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    return f;
}

// Buttons start disabled and wait for tvKisteChange or DoSetReadOnly to enable them. Without
// autoDefault, Enter in a dialog does not press one by accident.
QPushButton* Push(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(false);
    b->setAutoDefault(false);
    return b;
}

QLabel* Title(QWidget* parent, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// The order matters: the fields are defined before the grids are attached to their datasets, and
// the controls exist before BuildTree and OpenBauteil fill them.
TfrmKisteTausch::TfrmKisteTausch(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmKisteTausch")), dsInhalt(&qInhalt, QStringLiteral("dsInhalt")),
      dsBauteil(&qBauteil, QStringLiteral("dsBauteil")), db_(db)
{
    TRACE(QStringLiteral("TfrmKisteTausch.FormCreate"));
    SetCaption(QStringLiteral("Lager-Nr/Fach tauschen"));
    setProperty("HelpContext", 1160);
    qInhalt.Name = QStringLiteral("qInhalt");
    qBauteil.Name = QStringLiteral("qBauteil");
    for (TZReadOnlyQuery* q : {&qInhalt, &qBauteil}) {
        q->Connection = db_;
        q->BeforeOpen = qryBeforeOpen;
    }
    // Hidden key of the contents: the ID of the bauteilkiste row, which the updates and the return
    // to the former row depend on.
    KisteDef(&qInhalt, "ID", TFieldType::ftInteger, 0, 0, false);
    KisteDef(&qInhalt, "BauteilBez", TFieldType::ftString, 100, 14, true, "Bauteil");
    KisteDef(&qInhalt, "VBez", TFieldType::ftString, 100, 12, true, "VarianteBez");
    KisteDef(&qInhalt, "CBez", TFieldType::ftString, 100, 9, true, "Gehäuse");
    KisteDef(&qInhalt, "ArtikelNr", TFieldType::ftString, 40, 10);
    KisteDef(&qInhalt, "ArtikelNr2", TFieldType::ftString, 40, 10);
    KisteDef(&qInhalt, "Menge", TFieldType::ftFloat, 0, 7)->DisplayFormat = QStringLiteral("0.####");
    // The hidden IDs of part, variant and stock row. VID and KID are empty, and read as 0, when
    // the left joins find no variant or no stock row.
    KisteDef(&qBauteil, "BID", TFieldType::ftInteger, 0, 0, false);
    KisteDef(&qBauteil, "VID", TFieldType::ftInteger, 0, 0, false);
    KisteDef(&qBauteil, "KID", TFieldType::ftInteger, 0, 0, false);
    KisteDef(&qBauteil, "BauteilBez", TFieldType::ftString, 100, 12, true, "Bauteil");
    KisteDef(&qBauteil, "VariBez", TFieldType::ftString, 100, 11, true, "Variante");
    KisteDef(&qBauteil, "ArtikelNr", TFieldType::ftString, 40, 0, false);
    KisteDef(&qBauteil, "ArtikelNr2", TFieldType::ftString, 40, 0, false);
    KisteDef(&qBauteil, "CBez", TFieldType::ftString, 100, 8, true, "Gehäuse");
    KisteDef(&qBauteil, "Kiste", TFieldType::ftString, 100, 10);
    KisteDef(&qBauteil, "KBez", TFieldType::ftString, 100, 10, false);
    KisteDef(&qBauteil, "LagerNr", TFieldType::ftString, 30, 7, true, "Lager-Nr");
    // Adding 5 to the pointer skips "Lager", so LagerPosX gets the title PosX.
    for (const char* n : {"LagerPosX", "LagerPosY", "LagerPosZ"})
        KisteDef(&qBauteil, n, TFieldType::ftInteger, 0, 4, true, n + 5)->SetAlignment(TAlignment::taCenter);
    KisteDef(&qBauteil, "Menge", TFieldType::ftFloat, 0, 7)->DisplayFormat = QStringLiteral("0.####");
    BuildControls();
    BuildTree();
    OpenBauteil();
    SetFormFontHeight(this);
    resize(kDesignWidth, kDesignHeight);
    // A splitter not yet shown loses its sizes when it is laid out: the first show applies these.
    splMain->setProperty("panLeft", kDesignLeft);
    splMain->setProperty("panRight", kDesignRight);
    LoadLayout(GridContext().TableFile);
    FormCreated();
    frmKisteTausch = this;
}

// The layout is saved first, while the splitter and the grids still exist.
TfrmKisteTausch::~TfrmKisteTausch()
{
    if (frmKisteTausch == this) frmKisteTausch = nullptr;
    CallGuarded([this] { SaveLayout(GridContext().TableFile); });
    // The change handler reads qBauteil and BildList, so it is detached before closing the
    // datasets could call it.
    dsInhalt.OnDataChange = nullptr;
    dsBauteil.OnDataChange = nullptr;
    qInhalt.Close();
    qBauteil.Close();
}

// Builds the three panels first and the menus after them, because the menus take their texts from
// the buttons. Signals and event filters come last, when every control they refer to exists.
void TfrmKisteTausch::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setObjectName(QStringLiteral("splKisteTausch"));
    splMain->setChildrenCollapsible(false);
    outer->addWidget(splMain, 1);

    panLeft = new QWidget(splMain);
    panLeft->setObjectName(QStringLiteral("panLeft"));
    panLeft->setMinimumWidth(50);
    auto* left = new QVBoxLayout(panLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(Title(panLeft, "Kiste / Lager-Nr/Fach"));
    tvKiste = new QTreeWidget(panLeft);
    tvKiste->setObjectName(QStringLiteral("tvKiste"));
    tvKiste->setHeaderHidden(true);
    tvKiste->setMinimumWidth(200);
    tvKiste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvKiste->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(tvKiste, 1);
    btnFachAdd = Push(panLeft, "btnFachAdd", "Lagerfach hinzufügen");
    btnFachRen = Push(panLeft, "btnFachRen", "Lagerfach umbenennen");
    left->addWidget(btnFachAdd);
    left->addWidget(btnFachRen);

    panMitte = new QWidget(splMain);
    panMitte->setObjectName(QStringLiteral("panMitte"));
    auto* mid = new QVBoxLayout(panMitte);
    mid->setContentsMargins(0, 0, 0, 0);
    mid->addWidget(Title(panMitte, "Inhalt von Kiste / Lager-Nr/Fach"));
    grdInhalt = new TDBGrid(panMitte, QStringLiteral("grdInhalt"));
    grdInhalt->SetDataSource(&dsInhalt);
    grdInhalt->SetReadOnly(true);
    // Several rows may be marked; HandledRows collects them together with the current one.
    grdInhalt->SetOptions((grdInhalt->Options() & ~dgEditing) | dgRowSelect | dgMultiselect | dgAlwaysShowSelection);
    mid->addWidget(grdInhalt, 1);
    btnBauteilKisteEntf = Push(panMitte, "btnBauteilKisteEntf", "Bauteil aus Kiste entfernen");
    btnBauteilFachEntf = Push(panMitte, "btnBauteilFachEntf", "Bauteil aus Lagerfach entfernen");
    btnFachMove = Push(panMitte, "btnFachMove", "Inhalt nach Kiste / Lager-Nr verschieben");
    // Two rows, so the middle keeps its width narrow enough for the side panels' stored widths.
    auto* midButtons = new QGridLayout;
    midButtons->addWidget(btnBauteilKisteEntf, 0, 0);
    midButtons->addWidget(btnBauteilFachEntf, 0, 1);
    midButtons->addWidget(btnFachMove, 1, 0, 1, 2, Qt::AlignLeft);
    midButtons->setColumnStretch(2, 1);
    mid->addLayout(midButtons);

    panRight = new QWidget(splMain);
    panRight->setObjectName(QStringLiteral("panRight"));
    panRight->setMinimumWidth(221);
    auto* right = new QVBoxLayout(panRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(Title(panRight, "Bauteil-Liste"));
    auto* search = new QHBoxLayout;
    edSuch = new QLineEdit(panRight);
    edSuch->setObjectName(QStringLiteral("edSuch"));
    edSuch->setPlaceholderText(QStringLiteral("Schnellsuche"));
    auto* lbSuch = new QLabel(QStringLiteral("&Schnellsuche"), panRight);
    lbSuch->setBuddy(edSuch);
    search->addWidget(lbSuch);
    search->addWidget(edSuch, 1);
    right->addLayout(search);
    grdBauteil = new TDBGrid(panRight, QStringLiteral("grdBauteil"));
    grdBauteil->SetDataSource(&dsBauteil);
    grdBauteil->SetReadOnly(true);
    grdBauteil->SetOptions((grdBauteil->Options() & ~dgEditing) | dgRowSelect | dgMultiselect | dgAlwaysShowSelection);
    right->addWidget(grdBauteil, 1);
    btnBauteilInFach = Push(panRight, "btnBauteilInFach", "Bauteil in Lagerfach hinzufügen");
    right->addWidget(btnBauteilInFach);
    panImg = new QWidget(panRight);
    panImg->setObjectName(QStringLiteral("panImg"));
    panImg->setMinimumHeight(72);
    right->addWidget(panImg);
    BildList = AddBildList(panImg, &qBauteil, QStringLiteral("BildList"), false, db_);

    splMain->addWidget(panLeft);
    splMain->addWidget(panMitte);
    splMain->addWidget(panRight);
    // With stretch in the middle alone, resizing the window changes the contents grid and leaves
    // the widths of the side panels.
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setStretchFactor(2, 0);

    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);
    SetButtonResult(btnClose, mrCancel);

    popTV = new QMenu(this);
    popTV->setObjectName(QStringLiteral("popTV"));
    mnTVAdd = popTV->addAction(btnFachAdd->text());
    mnTVRen = popTV->addAction(btnFachRen->text());
    popInh = new QMenu(this);
    popInh->setObjectName(QStringLiteral("popInh"));
    mnInhaltEntfKiste = popInh->addAction(btnBauteilKisteEntf->text());
    mnInhaltEntfFach = popInh->addAction(btnBauteilFachEntf->text());
    mnGotoBauteil2 = popInh->addAction(QStringLiteral("Gehezu Bauteil Gehäuse/Variante"));
    popBaut = new QMenu(this);
    popBaut->setObjectName(QStringLiteral("popBaut"));
    mnBauteilInFach = popBaut->addAction(btnBauteilInFach->text());
    mnOpenKiste = popBaut->addAction(QStringLiteral("Öffne Baumansicht Kiste"));
    mnGotoBauteil = popBaut->addAction(QStringLiteral("Gehezu Bauteil Gehäuse/Variante"));

    // Wraps a method of this form so that it runs inside CallGuarded. The inner lambda takes no
    // arguments, so signals that pass some, like currentItemChanged, can use it too.
    auto guarded = [this](auto fn) { return [this, fn] { CallGuarded([&] { (this->*fn)(); }); }; };
    connect(btnBauteilInFach, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnBauteilInFachClick));
    connect(btnBauteilKisteEntf, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnBauteilKisteEntfClick));
    connect(btnBauteilFachEntf, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnBauteilFachEntfClick));
    connect(btnFachAdd, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnFachAddClick));
    connect(btnFachRen, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnFachRenClick));
    connect(btnFachMove, &QPushButton::clicked, this, guarded(&TfrmKisteTausch::btnFachMoveClick));
    // These entries press the button instead of calling its method. A disabled button ignores the
    // click, so an entry cannot do what its button refuses.
    connect(mnTVAdd, &QAction::triggered, btnFachAdd, &QPushButton::click);
    connect(mnTVRen, &QAction::triggered, btnFachRen, &QPushButton::click);
    connect(mnInhaltEntfKiste, &QAction::triggered, btnBauteilKisteEntf, &QPushButton::click);
    connect(mnInhaltEntfFach, &QAction::triggered, btnBauteilFachEntf, &QPushButton::click);
    connect(mnBauteilInFach, &QAction::triggered, btnBauteilInFach, &QPushButton::click);
    connect(mnGotoBauteil2, &QAction::triggered, this, guarded(&TfrmKisteTausch::mnGotoBauteil2Click));
    connect(mnGotoBauteil, &QAction::triggered, this, guarded(&TfrmKisteTausch::mnGotoBauteilClick));
    connect(mnOpenKiste, &QAction::triggered, this, guarded(&TfrmKisteTausch::mnOpenKisteClick));
    // The signal also fires when code moves the current item, so setCurrentItem reloads the
    // contents. It stays silent when the item is current already, and methods that changed data
    // then have to call tvKisteChange themselves.
    connect(tvKiste, &QTreeWidget::currentItemChanged, this, guarded(&TfrmKisteTausch::tvKisteChange));
    connect(tvKiste, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        SetPopups();
        popTV->popup(tvKiste->viewport()->mapToGlobal(p));
    });
    connect(edSuch, &QLineEdit::textChanged, this, guarded(&TfrmKisteTausch::edSuchChange));
    grdInhalt->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { grdInhaltDblClick(); }); };
    for (TDBGrid* g : {grdInhalt, grdBauteil}) {
        // The handler found on the grid is kept and still gets right clicks on the title row;
        // clicks on data rows open this window's own menus.
        const auto shared = g->OnMouseUp;  // the shared title-row handler of the main window
        g->OnMouseUp = [this, g, shared](TDBGrid* grid, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p) {
            if (b != Qt::RightButton) return;
            if (grid->MouseCoord(p).row < 0) {
                if (shared) shared(grid, b, m, p);
                return;
            }
            TDataSet* ds = g->DataSet();
            // A right click with Shift, Ctrl or Alt held opens no menu, nor does one on a grid
            // without an open dataset.
            if (m != Qt::NoModifier || !ds || !ds->Active() || ds->FieldCount() == 0) return;
            SetPopups();
            (g == grdInhalt ? popInh : popBaut)->popup(grid->viewport()->mapToGlobal(p));
        };
    }
    // A field is passed when a single value changed; only a change of row, reported without one,
    // loads other pictures. An empty list passes part 0 and variant 0.
    dsBauteil.OnDataChange = [this](TDataSource*, TField* f) {
        if (f || !BildList) return;
        const bool rows = qBauteil.Active() && !qBauteil.IsEmpty();
        const qint64 part = rows ? qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt() : 0;
        const qint64 variant = rows ? qBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt() : 0;
        CallGuarded([&] { BildList->SetFotoID(true, 0, part, 0, BildList->GetGehauseFotoID(variant), 0, 0, QString()); });
    };
    // In Qt's scroll areas the mouse and drag events arrive at the viewport, not at the view, so
    // the filter has to sit there. eventFilter compares against these same viewports.
    for (QWidget* w : {static_cast<QWidget*>(tvKiste), static_cast<QWidget*>(grdInhalt),
                       static_cast<QWidget*>(grdBauteil)}) {
        auto* view = static_cast<QAbstractScrollArea*>(w)->viewport();
        w->setAcceptDrops(true);
        view->setAcceptDrops(true);
        view->installEventFilter(this);
    }
    // The form and the search box are watched for the sake of Ctrl+F, which eventFilter handles
    // for whichever watched object receives the key.
    installEventFilter(this);
    edSuch->installEventFilter(this);
}

// Fills tree and list from the database. Nodes and indices obtained before this call are no longer
// valid afterwards, and compartments that were added but hold no stock vanish.
void TfrmKisteTausch::BuildTree()
{
    TRACE(QStringLiteral("TfrmKisteTausch.BuildTree"));
    tvKiste->clear();
    // The children carry indices into this list, so both are emptied together.
    FachList.clear();
    // The "*" node stands for stock without a box; -1 cannot collide with a box ID.
    auto* star = new QTreeWidgetItem(QStringList{QStringLiteral("*")});
    star->setData(0, kDataRole, qint64(-1));
    tvKiste->addTopLevelItem(star);
    auto boxes = CreateROQuery(db_);
    boxes->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste\nORDER BY Bezeichnung"));
    boxes->Open();
    auto places = CreateROQuery(db_);
    // One row per distinct place: the grouping folds ten stock rows in the same compartment into
    // one node. Rows without number and positions are left out, because they are shown at the box
    // node itself.
    places->SQL.SetText(QStringLiteral(
        "SELECT LagerNr, LagerPosX, LagerPosY, LagerPosZ FROM bauteilkiste\n"
        "WHERE Kiste_ID = :ID\n"
        "AND ((NOT(LagerNr IS NULL) AND NOT(LagerNr = :Empty ))\n"
        " OR NOT LagerPosX IS NULL OR NOT LagerPosY IS NULL OR NOT LagerPosZ IS NULL) \n"
        "GROUP BY LagerNr, LagerPosX, LagerPosY, LagerPosZ \n"
        "ORDER BY LagerNr, LagerPosY, LagerPosX, LagerPosZ"));
    for (; !boxes->Eof(); boxes->Next()) {
        const qint64 id = boxes->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        auto* node = new QTreeWidgetItem(QStringList{boxes->FieldByName(QStringLiteral("Bezeichnung"))->AsString()});
        node->setData(0, kDataRole, id);
        tvKiste->addTopLevelItem(node);
        // The same query is reused for each box; it is closed before the next ID is bound.
        places->Close();
        places->ParamByName(QStringLiteral("ID"))->SetValue(id);
        places->ParamByName(QStringLiteral("Empty"))->SetValue(QStringLiteral(""));
        places->Open();
        for (; !places->Eof(); places->Next()) {
            TKisteFach f = KisteFachFromRow(places.get());
            // The query returns the place columns alone, so the box has to be added here. Later
            // updates rely on Kiste_ID to find the rows of the place.
            f.Kiste_ID = int(id);
            f.KisteBez = node->text(0);
            AddFachNode(node, f);
        }
    }
    tvKiste->expandAll();  // the places are what the user came for
}

// Adds a place to both the tree and FachList. It does not look for an existing one; callers that
// must avoid a double check first.
QTreeWidgetItem* TfrmKisteTausch::AddFachNode(QTreeWidgetItem* box, const TKisteFach& fach)
{
    QString text;
    BuildFachText2(text, fach);
    auto* node = new QTreeWidgetItem(QStringList{text});
    // The size before push_back is the index the entry will get: with three entries the node
    // stores 3 and the entry lands at 3. Entries must not be erased singly, or the indices of
    // later nodes would point to the wrong place.
    node->setData(0, kDataRole, qint64(FachList.size()));
    box->addChild(node);
    FachList.push_back(fach);
    FachList.back().Node = node;
    return node;
}

// The parent test keeps a box ID from being taken for an index; the range test covers a number
// that has no entry.
bool TfrmKisteTausch::IsFachNode(QTreeWidgetItem* node) const
{
    if (!node || !node->parent()) return false;
    const qint64 i = NodeData(node);
    return i >= 0 && i < qint64(FachList.size());
}

// Returns a copy. For a box node just the box is filled in, and for "*" that box is -1, which
// btnFachMoveClick turns into 0 before using it.
TKisteFach TfrmKisteTausch::PlaceOfNode(QTreeWidgetItem* node) const
{
    if (IsFachNode(node)) return FachList[size_t(NodeData(node))];
    TKisteFach f;
    if (node) {
        f.Kiste_ID = int(NodeData(node));
        f.KisteBez = node->text(0);
    }
    return f;
}

// Walks the nodes rather than FachList, because the list can hold entries whose node is gone, for
// example after MoveFachTo joined two places.
QTreeWidgetItem* TfrmKisteTausch::FindFachNode(const TKisteFach& place) const
{
    for (int i = 0; i < tvKiste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* box = tvKiste->topLevelItem(i);
        for (int c = 0; c < box->childCount(); ++c)
            if (IsFachNode(box->child(c)) && FachList[size_t(NodeData(box->child(c)))].SamePlace(place))
                return box->child(c);
    }
    return nullptr;
}

// Compares the shown text, so the text to look for must come from the same formatting as the
// labels. A null box gives no result.
QTreeWidgetItem* TfrmKisteTausch::FindChild(QTreeWidgetItem* box, const QString& text) const
{
    for (int c = 0; box && c < box->childCount(); ++c)
        if (box->child(c)->text(0) == text) return box->child(c);
    return nullptr;
}

// Looks at the top level only, where the numbers are box IDs; -1 finds the "*" node.
QTreeWidgetItem* TfrmKisteTausch::BoxNodeOf(qint64 boxId) const
{
    for (int i = 0; i < tvKiste->topLevelItemCount(); ++i)
        if (NodeData(tvKiste->topLevelItem(i)) == boxId) return tvKiste->topLevelItem(i);
    return nullptr;
}

// The loop sets a rough state, which tvKisteChange then narrows to what the selected node allows.
// IsReadOnly has to be set before that call, since it is read there.
void TfrmKisteTausch::DoSetReadOnly(bool readOnly)
{
    for (QPushButton* b : {btnBauteilKisteEntf, btnBauteilInFach, btnFachAdd, btnBauteilFachEntf, btnFachRen})
        b->setEnabled(!readOnly);
    // The two grid datasets stay read-only in both modes, because changes are written through
    // separate queries.
    qInhalt.SetReadOnly(true);
    qBauteil.SetReadOnly(true);
    IsReadOnly = readOnly;
    tvKisteChange();
}

// Rereads the part list and returns to the part, or better the variant, that was current. The left
// joins keep parts without a variant or without stock in the list, and a variant with two stock
// rows appears twice.
void TfrmKisteTausch::OpenBauteil()
{
    TRACE(QStringLiteral("TfrmKisteTausch.OpenBauteil"));
    // The IDs must be read before the dataset is closed below.
    const bool rows = qBauteil.Active() && !qBauteil.IsEmpty();
    const qint64 bid = rows ? qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt() : 0;
    const qint64 vid = rows ? qBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt() : 0;
    // Keeps the grid from following the close and reopen; the guard enables it again even if the
    // query fails.
    qBauteil.DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{&qBauteil};
    qBauteil.Close();
    qBauteil.SQL.SetText(QStringLiteral(
        "SELECT b.ID AS BID, v.ID AS VID, l.ID AS KID, b.Bezeichnung AS BauteilBez,\n"
        "v.Bezeichnung AS VariBez, v.ArtikelNr, v.ArtikelNr2,\n"
        "c.Bezeichnung AS CBez,\n"
        "k.Bezeichnung AS Kiste,\n"
        "l.Bezeichnung AS KBez, l.LagerNr AS LagerNr, l.LagerPosX, l.LagerPosY, l.LagerPosZ, l.Menge\n"
        "FROM bauteil b\n"
        "LEFT JOIN bauteilvariante v ON (b.ID = v.Bauteil_ID)\n"
        "LEFT JOIN bauteilkiste l ON (v.ID = l.BauteilVariante_ID)\n"
        "LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n"
        "LEFT JOIN kiste k ON (k.ID = l.Kiste_ID)\n"
        "ORDER BY BauteilBez, VariBez, CBez, Kiste"));
    qBauteil.Open();
    if (bid > 0) {
        if (vid > 0 ? LocateVariant(vid) : LocatePart(bid)) CentreRow(grdBauteil);
    }
}

bool TfrmKisteTausch::LocatePart(qint64 partId) { return qBauteil.Locate(QStringLiteral("BID"), partId); }
bool TfrmKisteTausch::LocateVariant(qint64 variantId) { return qBauteil.Locate(QStringLiteral("VID"), variantId); }
bool TfrmKisteTausch::LocateInhalt(qint64 id) { return qInhalt.Active() && qInhalt.Locate(QStringLiteral("ID"), id); }

// An unknown ID leaves the selection as it is; a found box loads its contents through the change
// signal.
void TfrmKisteTausch::SelectBox(qint64 boxId)
{
    if (QTreeWidgetItem* n = BoxNodeOf(boxId)) tvKiste->setCurrentItem(n);
}

void TfrmKisteTausch::SelectPlace(const TKisteFach& place)
{
    QTreeWidgetItem* node = FindFachNode(place);
    if (!node) return;
    tvKiste->setCurrentItem(node);
    QString text;
    BuildFachText2(text, place);
    if (text.isEmpty()) return;
    if (QTreeWidgetItem* child = FindChild(node, text)) tvKiste->setCurrentItem(child);
}

// The centre of the window: builds the contents query for the current node, returns to the former
// row if it is still there, and sets the buttons. It depends on the node's FachList entry being up
// to date, so a method that edits a place has to update that entry before calling this.
void TfrmKisteTausch::tvKisteChange()
{
    TRACE(QStringLiteral("TfrmKisteTausch.tvKisteChange"));
    QTreeWidgetItem* node = tvKiste->currentItem();
    if (!node) {
        for (QPushButton* b : {btnBauteilKisteEntf, btnBauteilInFach, btnFachAdd, btnBauteilFachEntf, btnFachRen})
            b->setEnabled(false);
        btnFachMove->setEnabled(false);
        return;
    }
    // The tree has two levels, so a node's parent, or the node itself, is the box.
    QTreeWidgetItem* box = node->parent() ? node->parent() : node;
    const bool star = NodeData(box) == -1;
    const bool fach = IsFachNode(node);
    btnFachAdd->setEnabled(!IsReadOnly && !star);
    btnFachRen->setEnabled(!IsReadOnly && !star && fach);
    // Read before closing, so that a reload of the same node keeps the user's row.
    const qint64 remembered =
        qInhalt.Active() && !qInhalt.IsEmpty() ? qInhalt.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;

    ErrMsgStep(QStringLiteral("TfrmKisteTausch.tvKisteChange.1"));
    qInhalt.Close();
    QString sql = QStringLiteral(
        "SELECT k.ID, b.Bezeichnung AS BauteilBez,\n"
        "v.Bezeichnung AS VBez,\n"
        "c.Bezeichnung AS CBez, v.ArtikelNr, v.ArtikelNr2, k.Menge\n"
        "FROM bauteilkiste k\n"
        "LEFT JOIN bauteilvariante v ON (v.ID = k.BauteilVariante_ID)\n"
        "LEFT JOIN bauteil b ON (b.ID = k.Bauteil_ID)\n"
        "LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n");
    // For "*" the condition has no parameter and accepts both ways of storing no box.
    sql += star ? QStringLiteral("WHERE (k.Kiste_ID IS NULL OR k.Kiste_ID=0) ") : QStringLiteral("WHERE k.Kiste_ID = :Kiste_ID ");
    TKisteFach place;
    if (fach) {
        place = FachList[size_t(NodeData(node))];
        // An empty number matches '' and NULL alike. A place with no number and X 3 becomes
        // (LagerNr = '' OR LagerNr IS NULL) AND LagerPosX = 3, with IS NULL for the missing Y and
        // Z.
        sql += QStringLiteral("\nAND (k.LagerNr = :LagerNr ") +
               (place.LagerNr.isEmpty() ? QStringLiteral(" OR k.LagerNr IS NULL)") : QStringLiteral(" )"));
        sql += place.LagerPosXNull ? QStringLiteral("\nAND (k.LagerPosX IS NULL) ") : QStringLiteral("\nAND (k.LagerPosX = :X) ");
        sql += place.LagerPosYNull ? QStringLiteral("\nAND (k.LagerPosY IS NULL) ") : QStringLiteral("\nAND (k.LagerPosY = :Y) ");
        sql += place.LagerPosZNull ? QStringLiteral("\nAND (k.LagerPosZ IS NULL) ") : QStringLiteral("\nAND (k.LagerPosZ = :Z) ");
    } else {
        // A box node lists the rows that lie in the box without a compartment; the others appear
        // when their own child node is selected.
        sql += QStringLiteral("\nAND (k.LagerNr IS NULL OR k.LagerNr = :LagerNr )"
                              "\nAND (k.LagerPosX IS NULL) \nAND (k.LagerPosY IS NULL) \nAND (k.LagerPosZ IS NULL) ");
    }
    sql += QStringLiteral("\nORDER BY BauteilBez, VBez, CBez");
    qInhalt.SQL.SetText(sql);
    // The SQL differs by node, so a value is bound only if its parameter occurs: :Kiste_ID is
    // absent for "*", and :X is absent for a box node.
    auto set = [this](const char* name, const QVariant& v) {
        if (TParam* p = qInhalt.Params.FindParam(QLatin1String(name))) p->SetValue(v);
    };
    set("Kiste_ID", NodeData(box));
    set("LagerNr", Text(place.LagerNr));
    set("X", place.LagerPosX);
    set("Y", place.LagerPosY);
    set("Z", place.LagerPosZ);
    ErrMsgStep(QStringLiteral("TfrmKisteTausch.tvKisteChange.2"));
    qInhalt.Open();
    ErrMsgStep(QStringLiteral("TfrmKisteTausch.tvKisteChange.3"));
    if (remembered > 0) qInhalt.Locate(QStringLiteral("ID"), remembered);

    const bool contents = !qInhalt.IsEmpty();
    // Taking out needs contents, a real box and write access; clearing the compartment also needs
    // a compartment node. Moving follows the first of these. Putting a part in does not need
    // contents, just a current part on the right.
    btnBauteilKisteEntf->setEnabled(contents && !star && !IsReadOnly);
    btnBauteilFachEntf->setEnabled(contents && !star && !IsReadOnly && fach);
    btnBauteilInFach->setEnabled(qBauteil.Active() && !qBauteil.IsEmpty() && !star && !IsReadOnly);
    btnFachMove->setEnabled(btnBauteilKisteEntf->isEnabled());
}

// Lists the current row first and then the marked ones from the last to the first. With row 7
// current and 5, 7 and 9 marked the result is 7, 9, 7, 5. A repeated ID is harmless to the callers
// here, whose updates write the same values again, but not to code that would add amounts.
QVector<qint64> TfrmKisteTausch::HandledRows(TDBGrid* grid, TDataSet* ds, const char* key) const
{
    QVector<qint64> rows;
    if (!ds->Active() || ds->IsEmpty()) return rows;
    rows << ds->FieldByName(QLatin1String(key))->AsLargeInt();
    const QVector<TBookmark> marks = grid->SelectedRows();
    // Visiting the marked rows moves the dataset's cursor, so the user's row is kept and restored
    // below.
    const TBookmark here = ds->GetBookmark();
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        ds->GotoBookmark(marks[i]);
        rows << ds->FieldByName(QLatin1String(key))->AsLargeInt();
    }
    ds->GotoBookmark(here);
    return rows;
}

// Common end of a change. The markings are dropped before the queries reopen, since they refer to
// rows of the old result. The part list comes first because tvKisteChange looks at it to decide on
// btnBauteilInFach.
void TfrmKisteTausch::AfterChange()
{
    grdBauteil->clearSelection();
    grdInhalt->clearSelection();
    OpenBauteil();
    tvKisteChange();
}

// ---- putting parts into a place ----------------------------------------------

void TfrmKisteTausch::btnBauteilInFachClick() { PutParts(tvKiste->currentItem()); }

// Puts the current and the marked parts into the node's place. The rows are collected first, then
// written in one transaction, in which a missing variant or stock row is created on the way.
void TfrmKisteTausch::PutParts(QTreeWidgetItem* node)
{
    TRACE(QStringLiteral("TfrmKisteTausch.btnBauteilInFachClick"));
    if (IsReadOnly || !node || !qBauteil.Active() || qBauteil.IsEmpty()) return;
    if (qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt() == 0) return;
    QTreeWidgetItem* box = node->parent() ? node->parent() : node;
    // For "*" this is -1, which BoxValue writes as NULL: the part then has no box.
    const qint64 target = NodeData(box);
    const TKisteFach place = IsFachNode(node) ? FachList[size_t(NodeData(node))] : TKisteFach();

    // The rows to handle: the current one, then the selected ones from the last.
    struct Row {
        qint64 bid, vid, kid;
    };
    // Collected in full before anything is written, so the later loop does not depend on the
    // grid's cursor.
    QVector<Row> rows;
    {
        const TBookmark here = qBauteil.GetBookmark();
        auto take = [&] {
            rows << Row{qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt(),
                        qBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt(),
                        qBauteil.FieldByName(QStringLiteral("KID"))->AsLargeInt()};
        };
        take();
        const QVector<TBookmark> marks = grdBauteil->SelectedRows();
        for (qsizetype i = marks.size() - 1; i >= 0; --i) {
            qBauteil.GotoBookmark(marks[i]);
            const qint64 bid = qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt();
            const qint64 vid = qBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt();
            // A row with the same part and variant as the one just taken is passed over, even if
            // its KID differs. Only neighbours in the collecting order are compared.
            if (bid == rows.last().bid && vid == rows.last().vid) continue;
            // The current row may be selected as well.
            if (i == marks.size() - 1 && rows.size() == 1 && qBauteil.GetBookmark() == here) continue;
            take();
        }
        qBauteil.GotoBookmark(here);
    }

    // The commit stands after the last row, so the parts go in together and a new variant is not
    // committed without its stock row.
    TTransactionGuard tx(db_);
    auto variants = CreateQuery(db_);
    auto stock = CreateQuery(db_);
    for (const Row& r : rows) {
        if (r.bid == 0) continue;
        variants->Close();
        variants->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE Bauteil_ID = :ID"));
        variants->ParamByName(QStringLiteral("ID"))->SetValue(r.bid);
        variants->Open();
        qint64 vid = r.vid;
        // The variant is looked up among those of the part as they are now; one deleted since the
        // list was read counts as unknown.
        const bool known = vid > 0 && variants->Locate(QStringLiteral("ID"), vid);
        if (!known) {
            // A part without a variant gets an empty one to hold its stock row.
            variants->Append();
            variants->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(r.bid);
            // The new variant's ID exists only after posting, and the stock row below needs it.
            variants->Post();
            vid = variants->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        }
        stock->Close();
        stock->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE BauteilVariante_ID = :VID"));
        stock->ParamByName(QStringLiteral("VID"))->SetValue(vid);
        stock->Open();
        // For a known variant only the exact stock row of the list is reused, so KID 0 leads to a
        // new row. For a newly made variant a stock row found under its ID would be taken.
        const bool found = known ? (r.kid > 0 && stock->Locate(QStringLiteral("ID"), r.kid)) : !stock->IsEmpty();
        // Editing moves an existing stock row: only its part, variant, box and place are set, and
        // its Menge is kept.
        if (found) stock->Edit();
        else stock->Append();
        auto set = [&stock](const char* name, const QVariant& v) { stock->FieldByName(QLatin1String(name))->SetValue(v); };
        set("Bauteil_ID", r.bid);
        set("BauteilVariante_ID", vid);
        set("Kiste_ID", BoxValue(target));
        set("LagerNr", Nullable(place.LagerNrNull, place.LagerNr));
        set("LagerPosX", Nullable(place.LagerPosXNull, place.LagerPosX));
        set("LagerPosY", Nullable(place.LagerPosYNull, place.LagerPosY));
        set("LagerPosZ", Nullable(place.LagerPosZNull, place.LagerPosZ));
        stock->Post();
    }
    tx.Commit();
    AfterChange();
}

// ---- taking contents out -------------------------------------------------------

void TfrmKisteTausch::btnBauteilKisteEntfClick() { TakeOut(true); }
void TfrmKisteTausch::btnBauteilFachEntfClick() { TakeOut(false); }

// Clears the place of the handled rows, and with wholeBox the box as well. The stock rows
// themselves remain with their amounts: without wholeBox they show up at the box node, otherwise
// under "*".
void TfrmKisteTausch::TakeOut(bool wholeBox)
{
    TRACE(wholeBox ? QStringLiteral("TfrmKisteTausch.btnBauteilKisteEntfClick")
                   : QStringLiteral("TfrmKisteTausch.btnBauteilFachEntfClick"));
    if (IsReadOnly || !qInhalt.Active() || qInhalt.IsEmpty()) return;
    if (qInhalt.FieldByName(QStringLiteral("ID"))->AsLargeInt() == 0) return;
    // The IDs are taken before the writing starts, since AfterChange reopens the contents.
    const QVector<qint64> rows = HandledRows(grdInhalt, &qInhalt, "ID");
    TTransactionGuard tx(db_);
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET LagerNr=NULL, LagerPosX=NULL, LagerPosY=NULL, LagerPosZ=NULL") +
                   (wholeBox ? QStringLiteral(", Kiste_ID=NULL") : QString()) +
                   QStringLiteral(", AendDatum = :AendDatum\nWHERE ID = :ID"));
    // The statement is the same for all rows; only the stamp and the ID are bound anew.
    for (qint64 id : rows) {
        BindStamp(*q);
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->ExecSQL();
    }
    tx.Commit();
    AfterChange();
}

// ---- compartments --------------------------------------------------------------

void TfrmKisteTausch::btnFachAddClick()
{
    TRACE(QStringLiteral("TfrmKisteTausch.btnFachAddClick"));
    QTreeWidgetItem* node = tvKiste->currentItem();
    if (IsReadOnly || !node) return;
    // With a compartment selected, the new one goes next to it, into the same box.
    QTreeWidgetItem* box = node->parent() ? node->parent() : node;
    // The "*" node has no box to hold a compartment.
    if (NodeData(box) < 0) return;
    TfrmKisteTauschFach dlg(this);
    TKisteFach f;
    f.Kiste_ID = int(NodeData(box));
    f.KisteBez = box->text(0);
    dlg.SetFach(f);
    if (dlg.ShowModal() != mrOK) return;
    dlg.ReadFach();
    // A place that is already in the tree is selected instead of being added twice.
    if (QTreeWidgetItem* existing = FindFachNode(dlg.Fach)) {
        tvKiste->setCurrentItem(existing);
        return;
    }
    // Only in the tree until something is put into it.
    tvKiste->setCurrentItem(AddFachNode(box, dlg.Fach));
}

// Renames a compartment by rewriting the place of the stock rows that match its old values; no
// list of row IDs is involved. A compartment that holds nothing yet matches no row, and then just
// its node changes.
void TfrmKisteTausch::btnFachRenClick()
{
    TRACE(QStringLiteral("TfrmKisteTausch.btnFachRenClick"));
    QTreeWidgetItem* node = tvKiste->currentItem();
    if (IsReadOnly || !IsFachNode(node)) return;
    // A reference into the vector: nothing may be added to FachList while it is in use. The copy
    // beside it keeps the old values, which the WHERE still needs.
    TKisteFach& element = FachList[size_t(NodeData(node))];
    const TKisteFach old = element;
    TfrmKisteTauschFach dlg(this);
    dlg.SetFach(old);
    if (dlg.ShowModal() != mrOK) return;
    dlg.ReadFach();
    TKisteFach renamed = dlg.Fach;
    // A rename stays in its box, so box and node are restored from the old entry whatever the
    // dialog returned.
    renamed.Kiste_ID = old.Kiste_ID;
    renamed.KisteBez = old.KisteBez;
    renamed.Node = node;
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste ") + QLatin1String(kSetPlace) +
                   QStringLiteral(", AendDatum = :AendDatum") + OldPlaceWhere(old, false));
    BindNewPlace(*q, renamed);
    BindOldPlace(*q, old);
    BindStamp(*q);
    q->ExecSQL();
    // Changed only after the update has succeeded, so a failed one leaves the tree as it was. It
    // must precede AfterChange, which loads the contents by the values in this entry.
    element = renamed;
    QString text;
    BuildFachText2(text, renamed);
    node->setText(0, text);
    AfterChange();
}

// Moves what lies at the selected place to the box and place chosen in the dialog, with one UPDATE
// on the matching rows.
void TfrmKisteTausch::btnFachMoveClick()
{
    TRACE(QStringLiteral("TfrmKisteTausch.btnFachMoveClick"));
    QTreeWidgetItem* node = tvKiste->currentItem();
    if (IsReadOnly) return;
    TKisteFach source = node ? PlaceOfNode(node) : TKisteFach();
    // The "*" node's -1 becomes 0, the value the dialog and the conditions below use for no box.
    if (source.Kiste_ID < 0) {
        source.Kiste_ID = 0;
        source.KisteBez.clear();
    }
    TfrmKisteTauschDlg dlg(this, db_);
    dlg.SetFach(source);
    if (dlg.ShowModal() != mrOK) return;
    dlg.ReadFach();
    const TKisteFach target = dlg.Fach;
    auto q = CreateQuery(db_);
    // From a box only the rows of the selected place are moved. Without a box the place is
    // ignored, and every stock row that has none is taken.
    const QString where = source.Kiste_ID > 0 ? OldPlaceWhere(source, false)
                                              : QStringLiteral("\nWHERE (Kiste_ID = 0 OR Kiste_ID IS NULL)");
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste ") + QLatin1String(kSetPlace) +
                   QStringLiteral(", Kiste_ID = :Kiste1, AendDatum = :AendDatum") + where);
    BindNewPlace(*q, target);
    q->ParamByName(QStringLiteral("Kiste1"))->SetValue(BoxValue(target.Kiste_ID));
    if (source.Kiste_ID > 0) BindOldPlace(*q, source);
    BindStamp(*q);
    q->ExecSQL();

    QTreeWidgetItem* select = nullptr;
    // Brings the tree in line with the target: an empty place text selects the box itself, a known
    // compartment its node, and an unknown one gets a new node. A target without a box leaves the
    // selection where it was.
    if (QTreeWidgetItem* box = target.Kiste_ID > 0 ? BoxNodeOf(target.Kiste_ID) : nullptr) {
        select = box;
        QString text;
        BuildFachText2(text, target);
        if (!text.isEmpty()) {
            select = FindChild(box, text);
            if (!select) {
                TKisteFach f = target;
                f.KisteBez = box->text(0);
                select = AddFachNode(box, f);
                // The new node was appended at the end of its box, so the order by name has to be
                // restored.
                tvKiste->sortItems(0, Qt::AscendingOrder);
            }
        }
    }
    if (select) tvKiste->setCurrentItem(select);
    // Also needed when setCurrentItem has just reloaded the contents, because the part list still
    // shows the old places.
    AfterChange();
}

// ---- drag and drop ---------------------------------------------------------------

bool TfrmKisteTausch::CanDrop(const QString& source, QWidget* target, QTreeWidgetItem* node) const
{
    // Decides which source may fall on which target. It is asked while the mouse moves and again
    // in Drop, so it must not change anything.
    if (IsReadOnly) return false;
    const bool parts = qBauteil.Active() && !qBauteil.IsEmpty();
    const bool contents = qInhalt.Active() && !qInhalt.IsEmpty();
    // The contents may be empty here, since putting a first part into an empty place is a normal
    // case; the query just has to be open.
    if (target == grdInhalt) return source == QLatin1String("grdBauteil") && parts && qInhalt.Active();
    if (target == grdBauteil) return source == QLatin1String("grdInhalt") && contents;
    if (target != tvKiste || !node) return false;
    if (source == QLatin1String("grdBauteil")) return parts;
    // The rows shown belong to the current node already, so dropping them there would move
    // nothing.
    if (source == QLatin1String("grdInhalt")) return contents && node != tvKiste->currentItem();
    if (source == QLatin1String("tvKiste")) {
        QTreeWidgetItem* dragged = tvKiste->currentItem();
        // Only a compartment can be dragged within the tree, and only onto a top-level box other
        // than its own; "*" is excluded by its -1.
        return IsFachNode(dragged) && !node->parent() && NodeData(node) > 0 && node != dragged->parent();
    }
    return false;
}

// Sends an accepted drop to the method that the matching button would use, or to one of the two
// tree moves. The check is repeated because entering a view is accepted without it.
void TfrmKisteTausch::Drop(const QString& source, QWidget* target, QTreeWidgetItem* node)
{
    if (!CanDrop(source, target, node)) return;
    if (target == grdInhalt) return PutParts(tvKiste->currentItem());
    if (target == grdBauteil) return TakeOut(true);
    if (source == QLatin1String("grdBauteil")) {
        // Selected first, so that the reload at the end of PutParts shows the place the part went
        // to.
        tvKiste->setCurrentItem(node);
        return PutParts(node);
    }
    if (source == QLatin1String("grdInhalt")) return MoveRowsTo(node);
    MoveFachTo(tvKiste->currentItem(), node);
}

// Moves the handled content rows to the node they were dropped on. The target has three forms: a
// compartment gives box and place, a box gives its ID, and "*" leaves box 0, which is stored as
// NULL.
void TfrmKisteTausch::MoveRowsTo(QTreeWidgetItem* node)
{
    TRACE(QStringLiteral("TfrmKisteTausch.tvKisteDragDrop"));
    TKisteFach place;
    qint64 box = 0;
    if (IsFachNode(node)) {
        place = FachList[size_t(NodeData(node))];
        box = place.Kiste_ID;
    } else if (NodeData(node) > 0) {
        // Into another box at the place of the selected compartment.
        box = NodeData(node);
        // Rows dragged from compartment A1 of box 3 onto box 5 get box 5 and keep A1. From a box
        // node there is no compartment to carry over.
        QTreeWidgetItem* selected = tvKiste->currentItem();
        if (IsFachNode(selected)) place = FachList[size_t(NodeData(selected))];
    }
    // Must be read before the current node changes below, because that reloads qInhalt with other
    // rows.
    const QVector<qint64> rows = HandledRows(grdInhalt, &qInhalt, "ID");
    TTransactionGuard tx(db_);
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste ") + QLatin1String(kSetPlace) +
                   QStringLiteral(", Kiste_ID = :Kiste1, AendDatum = :AendDatum\nWHERE ID = :ID"));
    for (qint64 id : rows) {
        BindNewPlace(*q, place);
        q->ParamByName(QStringLiteral("Kiste1"))->SetValue(BoxValue(box));
        BindStamp(*q);
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->ExecSQL();
    }
    tx.Commit();
    grdInhalt->clearSelection();
    // This reload runs before the part list is reread; the explicit tvKisteChange at the end sets
    // the buttons by the new list.
    tvKiste->setCurrentItem(node);
    OpenBauteil();
    tvKisteChange();
}

// Moves a compartment with its stock rows to another box. The database is updated first; then the
// old node is replaced by one under the target box, or merged into a node with the same text.
void TfrmKisteTausch::MoveFachTo(QTreeWidgetItem* fachNode, QTreeWidgetItem* boxNode)
{
    TRACE(QStringLiteral("TfrmKisteTausch.tvKisteDragDrop"));
    const size_t index = size_t(NodeData(fachNode));
    // Copied, because the entry is overwritten at the end while the WHERE needs the old box and
    // place.
    const TKisteFach old = FachList[index];
    TKisteFach moved = old;
    moved.Kiste_ID = int(NodeData(boxNode));
    moved.KisteBez = boxNode->text(0);
    // Every answer is in before anything is written.
    if (FindChild(boxNode, fachNode->text(0))) {
        // The target box already has a place with this text. Yes lets the user give another place,
        // No goes on and joins the two, and Cancel leaves everything as it was, as does closing
        // the dialog without OK.
        const TModalResult answer = MessageDlg(LangConstRaw(42), LangConstText(43), mtWarning, mbYesNoCancel);
        if (answer == mrCancel) return;
        if (answer == mrYes) {
            TfrmKisteTauschFach dlg(this);
            dlg.SetFach(moved);
            if (dlg.ShowModal() != mrOK) return;
            dlg.ReadFach();
            const TKisteFach edited = dlg.Fach;
            // Only the place is taken over from the dialog; box and box name stay those of the
            // drop target.
            moved.LagerNr = edited.LagerNr;
            moved.LagerNrNull = edited.LagerNrNull;
            moved.LagerPosX = edited.LagerPosX, moved.LagerPosXNull = edited.LagerPosXNull;
            moved.LagerPosY = edited.LagerPosY, moved.LagerPosYNull = edited.LagerPosYNull;
            moved.LagerPosZ = edited.LagerPosZ, moved.LagerPosZNull = edited.LagerPosZNull;
        }
    }
    auto q = CreateQuery(db_);
    // Here an empty store number also matches NULL, like the condition by which tvKisteChange
    // lists a compartment.
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste ") + QLatin1String(kSetPlace) +
                   QStringLiteral(", Kiste_ID = :Kiste1, AendDatum = :AendDatum") + OldPlaceWhere(old, true));
    BindNewPlace(*q, moved);
    q->ParamByName(QStringLiteral("Kiste1"))->SetValue(BoxValue(moved.Kiste_ID));
    BindOldPlace(*q, old);
    BindStamp(*q);
    q->ExecSQL();

    QString text;
    BuildFachText2(text, moved);
    // Deleting the item takes it out of the tree as well; fachNode must not be used after this
    // line.
    delete fachNode;
    QTreeWidgetItem* select = FindChild(boxNode, text);
    // A new node takes over the old index, so FachList does not grow. If the place exists in the
    // target box, its own entry is used and the old one stays behind without a node.
    if (!select) {
        select = new QTreeWidgetItem(QStringList{text});
        select->setData(0, kDataRole, qint64(index));
        boxNode->addChild(select);
        moved.Node = select;
        FachList[index] = moved;
        tvKiste->sortItems(0, Qt::AscendingOrder);
    }
    tvKiste->setCurrentItem(select);
    OpenBauteil();
    tvKisteChange();
}

// ---- jumps, search, popups -------------------------------------------------------------

void TfrmKisteTausch::grdInhaltDblClick()
{
    // A contents row and the KID of the part list are the same bauteilkiste ID, so the double
    // click finds the exact stock row, not just the part.
    if (!qInhalt.Active() || qInhalt.IsEmpty()) return;
    const qint64 id = qInhalt.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id > 0 && qBauteil.Locate(QStringLiteral("KID"), id)) CentreRow(grdBauteil);
}

void TfrmKisteTausch::mnGotoBauteil2Click()
{
    if (!qInhalt.Active() || qInhalt.IsEmpty()) return;
    const qint64 id = qInhalt.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id == 0) return;
    // The contents grid has no part or variant ID, so both are read from the stock row. If that
    // row has been deleted meanwhile, nothing happens.
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bauteil_ID, BauteilVariante_ID FROM bauteilkiste WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    if (q->IsEmpty()) return;
    if (qBauteil.Locate(QStringLiteral("KID"), id)) CentreRow(grdBauteil);
    GotoPartOrVariant(q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(),
                      q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt());
}

// Works from the IDs in the list itself; VID is 0 for a part without a variant.
void TfrmKisteTausch::mnGotoBauteilClick()
{
    if (!qBauteil.Active() || qBauteil.IsEmpty()) return;
    const qint64 bid = qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt();
    if (bid == 0) return;
    GotoPartOrVariant(bid, qBauteil.FieldByName(QStringLiteral("VID"))->AsLargeInt());
}

void TfrmKisteTausch::mnOpenKisteClick()
{
    if (!qBauteil.Active() || qBauteil.IsEmpty()) return;
    // The list holds the box's name but not its ID, so the node is found by text. The loop stops
    // at the first match, which decides between boxes of the same name.
    const QString box = qBauteil.FieldByName(QStringLiteral("Kiste"))->AsString();
    if (box.isEmpty()) return;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tvKiste->topLevelItemCount() && !node; ++i)
        if (tvKiste->topLevelItem(i)->text(0) == box) node = tvKiste->topLevelItem(i);
    if (!node) return;
    QString text;
    BuildFachText1(text, &qBauteil);
    // If the row has no compartment, or the tree has no node with its text, the box itself is
    // opened.
    if (QTreeWidgetItem* child = text.isEmpty() ? nullptr : FindChild(node, text)) node = child;
    tvKiste->setCurrentItem(node);
    tvKiste->scrollToItem(node);
    grdInhalt->clearSelection();
}

// Jumps to the first part whose name begins with the text, ignoring case: "res" finds "Resistor".
// An empty text goes to the top, and a text without a match leaves the current row.
void TfrmKisteTausch::edSuchChange()
{
    if (!qBauteil.Active()) return;
    const QString text = edSuch->text();
    if (text.isEmpty()) qBauteil.First();
    else if (qBauteil.Locate(QStringLiteral("BauteilBez"), text, loCaseInsensitive | loPartialKey)) CentreRow(grdBauteil);
}

// Called right before a menu opens. Entries with a button copy its state; the three jump entries
// have none and are judged by the current rows.
void TfrmKisteTausch::SetPopups()
{
    mnTVAdd->setEnabled(btnFachAdd->isEnabled());
    mnTVRen->setEnabled(btnFachRen->isEnabled());
    mnInhaltEntfKiste->setEnabled(btnBauteilKisteEntf->isEnabled());
    mnInhaltEntfFach->setEnabled(btnBauteilFachEntf->isEnabled());
    mnBauteilInFach->setEnabled(btnBauteilInFach->isEnabled());
    const bool parts = qBauteil.Active() && !qBauteil.IsEmpty();
    mnOpenKiste->setEnabled(parts && !qBauteil.FieldByName(QStringLiteral("Kiste"))->AsString().isEmpty());
    mnGotoBauteil->setEnabled(parts && qBauteil.FieldByName(QStringLiteral("BID"))->AsLargeInt() != 0);
    mnGotoBauteil2->setEnabled(qInhalt.Active() && !qInhalt.IsEmpty() &&
                               qInhalt.FieldByName(QStringLiteral("ID"))->AsLargeInt() != 0);
}

void TfrmKisteTausch::CentreRow(TDBGrid* grid)
{
    grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TfrmKisteTausch::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Once the window is laid out: widths given earlier are scaled away by the first layout.
    QMetaObject::invokeMethod(this, [this] { CallGuarded([this] { FitPanels(); }); }, Qt::QueuedConnection);
}

// Shares the splitter's width among the panels. The sizes are in the order left, middle, right.
void TfrmKisteTausch::FitPanels()
{
    QList<int> sizes = splMain->sizes();
    if (sizes.size() != 3) return;
    // Pending widths are applied once and then removed, so showing the window again keeps what the
    // user has dragged since.
    if (splMain->property("panLeft").isValid()) {
        sizes[0] = splMain->property("panLeft").toInt();
        sizes[2] = splMain->property("panRight").toInt();
        splMain->setProperty("panLeft", QVariant());
        splMain->setProperty("panRight", QVariant());
    }
    // The splitter's own width less its handles, not the window's: what the panels share.
    int room = splMain->contentsRect().width();
    // Starts at 1 because Qt's handle 0 is hidden and takes no room.
    for (int i = 1; i < splMain->count(); ++i)
        if (!splMain->handle(i)->isHidden()) room -= splMain->handleWidth();
    // Qt does not go below the larger of the two, so a smaller size would be changed again by the
    // splitter.
    auto least = [](QWidget* w) { return std::max(w->minimumWidth(), w->minimumSizeHint().width()); };
    const int minLeft = least(panLeft), minMid = least(panMitte), minRight = least(panRight);
    sizes[0] = std::max(sizes[0], minLeft);
    sizes[2] = std::max(sizes[2], minRight);
    // Too narrow for both stored widths: the right panel gives way first, then the left.
    if (room - sizes[0] - minMid < sizes[2]) sizes[2] = std::max(minRight, room - sizes[0] - minMid);
    // Example with room 760, minimums 200, 300 and 221, and wishes of 300 left and 500 right. The
    // right panel drops to 221, as 760 - 300 - 300 leaves just 160. The left then gets 760 - 221 -
    // 300 = 239, and 300 remain for the middle.
    if (room - sizes[2] - minMid < sizes[0]) sizes[0] = std::max(minLeft, room - sizes[2] - minMid);
    sizes[1] = std::max(minMid, room - sizes[0] - sizes[2]);
    splMain->setSizes(sizes);
}

// Turns mouse events on the three viewports into drags, checks and carries out drops, and catches
// Ctrl+F. Events it does not consume go on to the base class, so clicking and selecting work as
// usual.
bool TfrmKisteTausch::eventFilter(QObject* watched, QEvent* e)
{
    // An empty name marks an object that is no drag source, such as the form or the search box,
    // which share this filter.
    auto sourceName = [this](QObject* view) -> QString {
        if (view == tvKiste->viewport()) return QStringLiteral("tvKiste");
        if (view == grdInhalt->viewport()) return QStringLiteral("grdInhalt");
        if (view == grdBauteil->viewport()) return QStringLiteral("grdBauteil");
        return {};
    };
    auto targetOf = [this](QObject* view) -> QWidget* {
        if (view == tvKiste->viewport()) return tvKiste;
        if (view == grdInhalt->viewport()) return grdInhalt;
        if (view == grdBauteil->viewport()) return grdBauteil;
        return nullptr;
    };
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Shift+click extends the selection instead of starting a drag.
        pressSource_ = m->button() == Qt::LeftButton && !(m->modifiers() & Qt::ShiftModifier) && !IsReadOnly &&
                               !sourceName(watched).isEmpty()
                           ? watched
                           : nullptr;
        // The press itself is passed on, so the view still makes the clicked row or node current;
        // the drop later relies on that.
        pressPos_ = m->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A drag begins only in the view where the button went down, and only while it is still
        // held.
        if (pressSource_ != watched || !(m->buttons() & Qt::LeftButton)) break;
        if ((m->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) break;
        const QString source = sourceName(watched);
        // Cleared before the drag starts, so one press leads to one drag at most.
        pressSource_ = nullptr;
        // Boxes and "*" cannot be dragged, only compartments.
        if (source == QLatin1String("tvKiste") && !IsFachNode(tvKiste->currentItem())) break;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(kMime), source.toUtf8());
        drag->setMimeData(mime);
        // Blocks until the mouse is released. The result is not needed, because the Drop event has
        // done the writing by then.
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt derives the enter and move events from QDropEvent, so one cast serves both.
        auto* d = static_cast<QDropEvent*>(e);
        QWidget* target = targetOf(watched);
        QTreeWidgetItem* node = target == tvKiste ? tvKiste->itemAt(d->position().toPoint()) : nullptr;
        const QString source = QString::fromUtf8(d->mimeData()->data(QLatin1String(kMime)));
        // Qt sends no move events to a widget that refused the enter event. Entering is therefore
        // accepted for any drag of this window's type, and the position decides with each move.
        if (!source.isEmpty() && (e->type() == QEvent::DragEnter || CanDrop(source, target, node))) d->acceptProposedAction();
        else d->ignore();
        return target != nullptr;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        QWidget* target = targetOf(watched);
        if (!target) break;
        QTreeWidgetItem* node = target == tvKiste ? tvKiste->itemAt(d->position().toPoint()) : nullptr;
        // A drag of another kind yields an empty name here, which CanDrop refuses for every
        // target.
        const QString source = QString::fromUtf8(d->mimeData()->data(QLatin1String(kMime)));
        d->acceptProposedAction();
        CallGuarded([&] { Drop(source, target, node); });
        return true;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier) {
            edSuch->setFocus();
            edSuch->selectAll();
            return true;
        }
        break;
    }
    default: break;
    }
    return TForm::eventFilter(watched, e);
}

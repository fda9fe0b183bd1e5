// The positions sheet of a project or device: the position grid with its
// search, filters, status buttons and sums, the detail area below it with the
// position's fields and version records, and the record buttons.
#include "projects/ProjPage.h"
#include "projects/ProjPageBuild.h"
#include "common/GridSort.h"
#include "print/templates/PrintButton.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjVersDet.h"

#include "common/FormBuild.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "parts/uBauteil.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHash>
#include <memory>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <tuple>

namespace {

using projpage::BindRecordButtons;
using projpage::Btn;
using projpage::Edit;
using projpage::kOwnerStatus;
using projpage::kPosStatus;
using projpage::OnClick;
using projpage::TPosDetFirstShow;

}  // namespace

// Builds the sheet in posTab from top to bottom and ties its controls to the query Pos->q through
// the one data source dsPos, so the grid, edits, check boxes and memo all follow the same current
// record. User actions run through lambdas that write to the query, or change Pos->Filter and then
// call FilterClicked. In the other direction, OnDataChange, OnStateChange and AfterOpen bring the
// controls up to date. Many lambdas read members only when they run, so those members may be
// assigned further down, but they must exist before the query opens.
void TProjPage::BuildPositions()
{
    // The first character of the twin's name gives way to "ds": a name like "qXyz" would produce
    // "dsXyz".
    dsPos = new TDataSource(Pos->q.get(), QStringLiteral("ds") + Twin.Pos.mid(1));
    dsVB = new TDataSource(Pos->qVB.get(), QStringLiteral("ds") + Twin.PosVB.mid(1));
    // The names of the linked part and variant, so the list and its print show them.
    if (!Pos->q->Active() && !Pos->q->FindField(QStringLiteral("Bauteil"))) {
        // Both fields are added only while the query is closed and has no Bauteil field yet, so a
        // query that already carries them does not get a second pair or a second set of handlers.
        Pos->q->AddCalculatedField(QStringLiteral("Bauteil"), TFieldType::ftString, 100);
        Pos->q->AddCalculatedField(QStringLiteral("BauteilVariante"), TFieldType::ftString, 200)->SetDisplayLabel(QStringLiteral("Variante"));
        // The name cache is shared by the two handlers set below, which keep it alive after this
        // method has returned.
        auto names = std::make_shared<QHash<QString, QString>>();
        // Looks up a name by table and ID, asking the database once per pair until the next open.
        // The key joins both, so part 7 is "bauteil7" and variant 7 is "bauteilvariante7", and
        // they cannot collide. An ID of 0 or below, which includes an unset link, returns an empty
        // name without a query. A row that is not found is cached as empty too, so it is not asked
        // for again.
        auto nameOf = [names](const char* table, qint64 id) -> QString {
            if (id <= 0) return {};
            const QString key = QLatin1String(table) + QString::number(id);
            if (auto it = names->constFind(key); it != names->constEnd()) return *it;
            auto r = CreateROQuery(AppContext().DB);
            // A table name cannot be bound as a parameter, so it is put into the text. Callers
            // must pass fixed table names only, as the two calls below do; the ID stays a bound
            // parameter.
            r->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM %1 WHERE ID=:ID").arg(QLatin1String(table)));
            r->ParamByName(QStringLiteral("ID"))->SetValue(id);
            r->Open();
            const QString t = r->IsEmpty() ? QString() : r->Fields(0)->AsString();
            names->insert(key, t);
            return t;
        };
        Pos->q->OnCalcFields = [nameOf](TDataSet* d) {
            // An empty name is stored as null, not as an empty string.
            auto text = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
            d->FieldByName(QStringLiteral("Bauteil"))->SetValue(text(nameOf("bauteil", d->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt())));
            d->FieldByName(QStringLiteral("BauteilVariante"))
                ->SetValue(text(nameOf("bauteilvariante", d->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt())));
        };
        // A renamed part shows its new name after the list is read again.
        Pos->q->BeforeOpen = [names, inner = Pos->q->BeforeOpen](TDataSet* d) {
            names->clear();
            // The capture is evaluated before the assignment, so inner is the handler that was set
            // earlier and not this lambda itself. Dropping the call would silently switch that
            // earlier handler off.
            if (inner) inner(d);
        };
    }
    QWidget* w = posTab;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    spPosNew = Btn(w, N.posNew, QStringLiteral("Neu"));
    spPosSave = Btn(w, N.posSave, QStringLiteral("Speichern"));
    spPosAbort = Btn(w, N.posAbort, QStringLiteral("Abbruch"));
    spPosDelete = Btn(w, N.posDelete, QStringLiteral("Löschen"));
    spPosPrint = Btn(w, Twin.Typ == 1 ? "spPGPrint1" : "spPPrint1", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spPosPrint->setEnabled(false);
    WirePrintButton(spPosPrint, Pos->q.get());
    for (QToolButton* b : {spPosNew, spPosSave, spPosAbort, spPosDelete, spPosPrint}) bar->addWidget(b);
    bar->addSpacing(8);
    spVersZeig = Btn(w, N.versZeig, QStringLiteral("Version Zeigen"));
    popVersZeig = new QMenu(spVersZeig);
    spVersZeig->setMenu(popVersZeig);
    // With InstantPopup a click opens the menu at once, so the button needs no click handler of
    // its own.
    spVersZeig->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(spVersZeig);
    const bool device = Twin.Typ == 1;
    auto* spExpPos = Btn(w, device ? "spPGPExp" : "spPPExp", QStringLiteral("Import/Export"));
    auto* popExpPos = new QMenu(spExpPos);
    popExpPos->setObjectName(device ? QStringLiteral("popPGPExp") : QStringLiteral("popPPExp"));
    QMenu* price = popExpPos->addMenu(QStringLiteral("aktualisiere EPreis"));
    price->setObjectName(device ? QStringLiteral("mnPGPEPreis") : QStringLiteral("mnPPEPreis"));
    mnPriceVon = price->addAction(QStringLiteral("von Bauteil"));
    mnPriceVon->setObjectName(device ? QStringLiteral("mnPGPEPreisVon") : QStringLiteral("mnPPEPreisVon"));
    spExpPos->setMenu(popExpPos);
    spExpPos->setPopupMode(QToolButton::InstantPopup);
    connect(popExpPos, &QMenu::aboutToShow, this, [this] {
        // Worked out each time the menu opens, because the read-only mode, the list's content and
        // the owner's frozen state can all change after the page is built.
        mnPriceVon->setEnabled(!AppContext().ReadOnlyMode && Pos->q->Active() && !Pos->q->IsEmpty() && !Pos->OwnerFrozen());
    });
    connect(mnPriceVon, &QAction::triggered, this, [this] { CallGuarded([this] { RefreshPrices(); }); });
    BuildPosExportMenu(popExpPos);
    bar->addWidget(spExpPos);
    bar->addSpacing(8);
    edPosSearch = new QLineEdit(w);
    edPosSearch->setObjectName(QLatin1String(N.posSearch));
    edPosSearch->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edPosSearch->setMinimumWidth(120);
    lbSuchIn = new QLabel(QStringLiteral("(Bezeichnung)"), w);
    lbSuchIn->setObjectName(QLatin1String(N.posSuchIn));
    bar->addWidget(edPosSearch);
    bar->addWidget(lbSuchIn);
    bar->addSpacing(8);
    spFilterVariante = Btn(w, N.fVariante, QStringLiteral("Y"), QStringLiteral("Filter auf Bestückungsvariante"), true);
    spFilterStatus = Btn(w, N.fStatus, QStringLiteral("Y"), QStringLiteral("Filter auf Status"), true);
    spFilterGeh = Btn(w, N.fGeh, QStringLiteral("Y"), QStringLiteral("Filter auf Variante und verwandte Varianten"), true);
    for (QToolButton* b : {spFilterVariante, spFilterStatus, spFilterGeh}) bar->addWidget(b);
    // Only a twin with SmdTopFilters gets these two buttons. For the others the pointers have to
    // be null, as the loop that wires them further down tests for that.
    if (Twin.SmdTopFilters) {
        spFilterSmd = Btn(w, N.fSmd, QStringLiteral("SMD"), QStringLiteral("Filter auf SMD"), true);
        spFilterTop = Btn(w, N.fTop, QStringLiteral("Top"), QStringLiteral("Filter auf Seite"), true);
        bar->addWidget(spFilterSmd);
        bar->addWidget(spFilterTop);
    }
    bar->addStretch(1);
    // Folded, the detail area leaves its room to the positions.
    spPosDet = Btn(w, device ? "spPGPosDet" : "spPPosDet", QStringLiteral("▼"), QString(), true);
    spPosDet->setFont(QFont(QStringLiteral("Arial"), spPosDet->font().pointSize()));
    bar->addWidget(spPosDet);
    // The two sums are created here but placed in the status line of the detail area below, whose
    // layout takes them over from w.
    lbSumme = new QLabel(QStringLiteral("0"), w);
    lbSumme->setObjectName(QLatin1String(N.sum));
    lbSummeM = new QLabel(QStringLiteral("0"), w);
    lbSummeM->setObjectName(QLatin1String(N.sumM));
    lbSumme->setMinimumWidth(60);
    lbSummeM->setMinimumWidth(40);
    lbSumme->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbSummeM->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lay->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, w);
    posGrid = new TDBGrid(split, QLatin1String(N.posGrid));
    posGrid->SetDataSource(dsPos);
    auto* det = new QWidget(split);
    det->setObjectName(device ? QStringLiteral("panPGPos") : QStringLiteral("panPPos"));
    // Never taller than its content: the grid takes the rest.
    det->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    panPosDet = det;
    auto* g = new QGridLayout(det);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(0);
    Edit(g, 0, 0, QStringLiteral("Bezeichnung"), det, N.posBez, dsPos, "Bezeichnung");
    posMengeEdit = Edit(g, 0, 2, QStringLiteral("Menge"), det, N.posMenge, dsPos, "Menge");
    // The default quantity of a new position is selected, so typing replaces it.
    posMengeEdit->installEventFilter(this);
    // The position's texts and, for a board, its placement.
    auto* texts = new QHBoxLayout;
    // Adds a caption and a bound edit to a row. A width above 0 caps the edit and gives it no
    // stretch; 0 lets it share the spare room with the other stretching edits. Each edit is also
    // collected in posDetEdits, so a field created without this helper is not in that list.
    auto field = [&](QBoxLayout* row, const QString& caption, const char* name, const char* f, int width) {
        auto* l = new QLabel(caption, det);
        auto* e = new TDBEdit(det, QLatin1String(name));
        e->SetDataSource(dsPos);
        e->SetDataField(QLatin1String(f));
        if (width > 0) e->setMaximumWidth(width);
        // A few characters stay readable however narrow the window.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 10);
        l->setBuddy(e);
        // A caption keeps its distance from the edit before it.
        if (row->count() > 0) row->addSpacing(6);
        row->addWidget(l);
        row->addWidget(e, width > 0 ? 0 : 1);
        posDetEdits << e;
    };
    if (!device) field(texts, QStringLiteral("Symbol"), "DBEdit47", "Symbol", 0);
    field(texts, QStringLiteral("Wert"), device ? "DBEdit146" : "DBEdit48", "Wert", 0);
    field(texts, QStringLiteral("Gehäuse"), device ? "DBEdit104" : "DBEdit49", "Gehause", 0);
    field(texts, QStringLiteral("SNr"), device ? "DBEdit105" : "DBEdit74", "SNr", 0);
    // The texts share their line with the manual; a board's placement takes a line of its own,
    // as one line cannot hold both at 1280 pixels.
    g->addLayout(texts, 3, 0, 1, 4);
    if (!device) {
        auto* place = new QHBoxLayout;
        g->addLayout(place, 4, 0, 1, 4);
        // Room for a coordinate as ECAD programs write it ("-156.022970"), sign included.
        const int placeWidth = det->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000000")) + 16;
        field(place, QStringLiteral("PosX"), "DBEdit51", "PosX", placeWidth);
        field(place, QStringLiteral("PosY"), "DBEdit52", "PosY", placeWidth);
        field(place, QStringLiteral("PosR"), "DBEdit81", "PosR", placeWidth);
        for (const auto& [name, f, caption] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"lbPPosSMD", "SMD", "SMD"}, {"lbPPosTop", "Top", "Top"}}) {
            auto* c = new TDBCheckBox(det, QLatin1String(name));
            c->setText(QLatin1String(caption));
            c->SetDataSource(dsPos);
            c->SetDataField(QLatin1String(f));
            place->addSpacing(8);
            place->addWidget(c);
            posDetChecks << c;
        }
        place->addStretch(1);
    }
    // Number of grid rows taken by fields. Rows 0 to 3 hold name and quantity, part and variant,
    // status, and texts, which makes 4; a board's placement line in row 4 makes it 5. The version
    // records go into row fieldRows and the spacer into the one after, so a new line of fields
    // must raise this number.
    const int fieldRows = device ? 4 : 5;
    // The position's remark beside its lines: it takes their height, never adds to it.
    {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        posMemo = new TDBMemo(det, device ? QStringLiteral("DBMemoProjektGPos") : QStringLiteral("DBMemoProjektPos"));
        posMemo->SetDataSource(dsPos);
        posMemo->SetDataField(QStringLiteral("Bemerkung"));
        // Ignored makes the layout disregard the memo's own height hint. Its box starts in row 2
        // and spans fieldRows - 2 rows: 2 for a device, 3 for a board.
        posMemo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        posMemo->setMinimumWidth(160);
        auto* l = new QLabel(QStringLiteral("Bemerkung"), det);
        l->setBuddy(posMemo);
        box->addWidget(l);
        box->addWidget(posMemo, 1);
        // Above it in the same column: the assembly variant and the part buttons.
        g->addLayout(box, 2, 4, fieldRows - 2, 1);
        g->setColumnStretch(4, 1);
    }
    auto* lbPart = new QLabel(QStringLiteral("Bauteil"), det);
    cboPart = new QComboBox(det);
    cboPart->setObjectName(device ? QStringLiteral("cboPGPosBauteil") : QStringLiteral("cboPPosBauteil"));
    cboPart->setMaxVisibleItems(20);
    lbPart->setBuddy(cboPart);
    auto* lbCase = new QLabel(QStringLiteral("Variante"), det);
    cboCase = new QComboBox(det);
    cboCase->setObjectName(device ? QStringLiteral("cboPGPosCase") : QStringLiteral("cboPPosCase"));
    lbCase->setBuddy(cboCase);
    g->addWidget(lbPart, 1, 0);
    g->addWidget(cboPart, 1, 1);
    g->addWidget(lbCase, 1, 2);
    g->addWidget(cboCase, 1, 3);
    // The activated signal comes only from a choice by the user, not from code that sets the
    // current entry, so filling the box while moving through the records does not write to the
    // position.
    connect(cboPart, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        CallGuarded([this, i] {
            // The part's ID travels as item data. Entry 0 passes an empty name instead of its
            // caption, so that caption is never handed on as the name of a part.
            PosSetPart(Pos->q.get(), cboPart->itemData(i).toLongLong(), i > 0 ? cboPart->itemText(i) : QString());
            lastPart_ = -1;
            PosDataChange();
        });
    });
    connect(cboCase, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { CallGuarded([this, i] { PosSetVariant(Pos->q.get(), cboCase->itemData(i).toLongLong()); }); });
    auto* stat = new QHBoxLayout;
    stat->addWidget(new QLabel(QStringLiteral("Status"), det));
    // A button group is exclusive by default, so the clicked button is already shown as pressed
    // when its handler runs. That is why a refused click has to call PosDataChange to bring the
    // display back.
    auto* group = new QButtonGroup(det);
    // The index i is the Status value that gets stored, so the order of the first six kPosStatus
    // rows must not change. In each row, column 0 ends the object name, column 1 is the caption
    // and column 2 the hint, which also serves as the text of the status in the filter menu and
    // the list.
    for (int i = 0; i < 6; ++i) {
        const QByteArray n = QByteArray(N.posStatusPrefix) + kPosStatus[i][0];
        spPosStatus[i] = Btn(det, n.constData(), QLatin1String(kPosStatus[i][1]), QString::fromUtf8(kPosStatus[i][2]), true);
        spPosStatus[i]->setFixedWidth(24);
        group->addButton(spPosStatus[i], i);
        stat->addWidget(spPosStatus[i]);
        OnClick(spPosStatus[i], this, [this, i] {
            TDataSet* q = Pos->q.get();
            // A read-only list, or a frozen device, shows the stored status again.
            if (!q->Active() || q->IsEmpty() || q->ReadOnly() || AppContext().ReadOnlyMode || (Twin.Typ == 1 && Pos->OwnerFrozen())) {
                PosDataChange();
                return;
            }
            TField* st = q->FieldByName(QStringLiteral("Status"));
            // Clicking the status that is already stored does not put the record into edit mode. A
            // null status goes on, so the first button can still write a real 0.
            if (!st->IsNull() && st->AsInteger() == i) return;
            if (!q->IsEditing()) q->Edit();
            CheckActiveControlToDB();
            // The field is unlocked just for this one assignment and locked again afterwards, so
            // other code has to unlock it as well before writing. The record stays in edit mode;
            // the handler does not post it.
            st->SetReadOnly(false);
            st->SetAsInteger(i);
            st->SetReadOnly(true);
        });
    }
    // Has to come before the stretch, so that whatever it appends to the line stays next to the
    // status buttons.
    BuildPosBooking(det, stat);
    stat->addStretch(1);
    // The sums of the listed positions that count.
    stat->addWidget(new QLabel(QStringLiteral("Summe:"), det));
    stat->addWidget(lbSumme);
    stat->addSpacing(12);
    stat->addWidget(new QLabel(QStringLiteral("Menge:"), det));
    stat->addWidget(lbSummeM);
    g->addLayout(stat, 2, 0, 1, 4);
    panPosDet2 = new QWidget(det);
    panPosDet2->setObjectName(device ? QStringLiteral("panPGPosDet2") : QStringLiteral("panPPosDet2"));
    auto* g2 = new QHBoxLayout(panPosDet2);
    g2->setContentsMargins(0, 0, 0, 0);
    auto* vbLabel = new QLabel(QStringLiteral("Version"), panPosDet2);
    vbGrid = new TDBGrid(panPosDet2, QLatin1String(N.vbGrid));
    vbGrid->SetDataSource(dsVB);
    vbGrid->SetReadOnly(true);
    vbGrid->setMaximumHeight(66);
    g2->addWidget(vbLabel, 0, Qt::AlignTop);
    g2->addWidget(vbGrid, 1);
    g->addWidget(panPosDet2, fieldRows, 0, 1, 5);
    // Height beyond what the version records take goes below them: the lines of fields keep theirs.
    g->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), fieldRows + 1, 0);
    g->setRowStretch(fieldRows + 1, 1);
    // Starts hidden to match spPosDet, which begins unpressed with the ▼ caption.
    panPosDet2->hide();
    // The details take the height of their content; the positions give or take the room.
    auto fitDetails = [this] {
        auto* split = qobject_cast<QSplitter*>(panPosDet->parentWidget());
        // A splitter that is not visible has no real sizes to share out yet, so there is nothing
        // to fit.
        if (!split || !split->isVisible()) return;
        // Showing or hiding panPosDet2 changes the needed height. Without this the size hint could
        // still be the cached one from before.
        panPosDet->layout()->invalidate();
        QList<int> sizes = split->sizes();
        const int i = split->indexOf(panPosDet);
        const int want = panPosDet->sizeHint().height();
        // The grid pays for what the details gain, so the total stays the same. With sizes 300 and
        // 150 and a wanted height of 210, the grid gets 300 - 60 = 240 and the details 210. The
        // grid's share stops at 0; if the sum then no longer matches, the splitter scales the
        // sizes to its own height.
        sizes[0] = std::max(0, sizes[0] - (want - sizes[i]));
        sizes[i] = want;
        split->setSizes(sizes);
    };
    // Reacts to toggled rather than clicked, so pressing the button from code folds the area as
    // well. The visibility must change before fitDetails runs, since that measures the content as
    // it is then.
    connect(spPosDet, &QToolButton::toggled, this, [this, fitDetails](bool down) {
        CallGuarded([this, down, fitDetails] {
            TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGPosDetClick") : QStringLiteral("TfrmMain.spPPosDetClick"));
            spPosDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
            panPosDet2->setVisible(down);
            fitDetails();
        });
    });
    // During the build the splitter is not visible and fitDetails would return without doing
    // anything, so the first fit has to wait.
    new TPosDetFirstShow(det, [this, fitDetails] { CallGuarded(fitDetails); });
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    // Adding both again in this order fixes their places: index 0 is the grid and index 1 the
    // details. The stretch factors and fitDetails, which takes the room from sizes[0], depend on
    // it.
    split->addWidget(posGrid);
    split->addWidget(det);
    split->setStretchFactor(0, 3);
    // Stretching too, the details grow only up to their content (their size policy).
    split->setStretchFactor(1, 1);
    split->setSizes({300, 150});
    lay->addWidget(split, 1);

    // Run-time filter menus: assembly variants, statuses.
    popV = new QMenu(w);
    popV->setObjectName(QLatin1String(N.popV));
    popStat = new QMenu(w);
    popStat->setObjectName(QLatin1String(N.popStat));
    // Each entry's place in statItems equals its status value, and the list's Status text relies
    // on that for 6 and 7. All entries start ticked, which means no status is filtered out.
    for (int i = 0; i < 8; ++i) {
        const QString caption = i < 6 ? QString::fromUtf8(kPosStatus[i][2])
                                      : (i == 6 ? QStringLiteral("n.v. CSV Import") : QStringLiteral("n.v. Vanto"));
        QAction* a = popStat->addAction(caption);
        a->setCheckable(true);
        a->setChecked(true);
        a->setData(i);
        statItems << a;
        connect(a, &QAction::triggered, this, [this](bool) {
            CallGuarded([this] {
                // The button shows as pressed as soon as one entry is unticked, and is released
                // when all are ticked again.
                bool all = true;
                for (QAction* x : statItems) all = all && x->isChecked();
                spFilterStatus->setChecked(!all);
                FilterClicked();
            });
        });
    }
    OnClick(spFilterVariante, this, [this] {
        // The click has already toggled the button, so its state is set back to what it stands
        // for: pressed only while at least one variant is chosen. The menu entries do the actual
        // filtering.
        spFilterVariante->setChecked(!Pos->Filter.Variants.isEmpty());
        popV->popup(spFilterVariante->mapToGlobal(QPoint(0, spFilterVariante->height())));
    });
    connect(popV, &QMenu::aboutToShow, this, [this] {
        // The entries are rebuilt at each opening, so they follow the current VariantNames.
        // Clearing deletes the old actions together with their connections.
        popV->clear();
        for (const QString& n : Pos->VariantNames) {
            QAction* a = popV->addAction(n);
            a->setCheckable(true);
            a->setChecked(Pos->Filter.Variants.contains(n));
            connect(a, &QAction::triggered, this, [this, n](bool on) {
                CallGuarded([this, n, on] {
                    // A name is added only if it is missing and removed in all its occurrences, so
                    // the filter holds no duplicates through this menu.
                    if (on && !Pos->Filter.Variants.contains(n)) Pos->Filter.Variants << n;
                    if (!on) Pos->Filter.Variants.removeAll(n);
                    FilterClicked();
                });
            });
        }
    });
    OnClick(spFilterStatus, this, [this] {
        const int st = Pos->q->Active() && !Pos->q->IsEmpty() ? Pos->q->FieldByName(QStringLiteral("Status"))->AsInteger() : 0;
        // The button has already toggled. Pressed, only the current position's status stays
        // ticked: on a position with status 3 that is entry 3 alone. Released, all are ticked
        // again. An empty or closed list counts as status 0. Ticking from code does not raise
        // triggered, so the filter runs once, after the loop.
        for (QAction* a : statItems) a->setChecked(!spFilterStatus->isChecked() || a->data().toInt() == st);
        FilterClicked();
    });
    spFilterStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click opens the status menu, where several statuses can be combined; the left click
    // only switches between the current status and all.
    connect(spFilterStatus, &QToolButton::customContextMenuRequested, this,
            [this](const QPoint&) { popStat->popup(spFilterStatus->mapToGlobal(QPoint(0, spFilterStatus->height()))); });
    OnClick(spFilterGeh, this, [this] {
        const qint64 v = Pos->q->Active() && !Pos->q->IsEmpty()
                             ? Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt()
                             : 0;
        // The variant is stored on every click, also when the button is released, so
        // RelatedVariant alone does not tell whether the filter is on. A position without a
        // variant gives 0, and the button springs back.
        Pos->Filter.RelatedVariant = v;
        if (v <= 0) spFilterGeh->setChecked(false);
        FilterClicked();
    });
    for (QToolButton* b : {spFilterSmd, spFilterTop})
        if (b) OnClick(b, this, [this, b] {
                const char* field = b == spFilterSmd ? "SMD" : "Top";
                // The value to filter by comes from the current position: any value other than 0
                // gives true, while 0 or an empty list gives false.
                const bool on = Pos->q->Active() && !Pos->q->IsEmpty() && Pos->q->FieldByName(QLatin1String(field))->AsInteger() != 0;
                (b == spFilterSmd ? Pos->Filter.Smd : Pos->Filter.Top) = on;
                FilterClicked();
            });
    connect(popVersZeig, &QMenu::aboutToShow, this, [this] {
        popVersZeig->clear();
        // Version 0 stands for the current state, so this entry is offered even when the project
        // has no stored versions.
        QAction* cur = popVersZeig->addAction(QStringLiteral("Aktuell"));
        cur->setCheckable(true);
        cur->setChecked(List->Version == 0);
        connect(cur, &QAction::triggered, this, [this] { CallGuarded([this] { ShowVersion(0); }); });
        // Without a valid project ID there can be no versions to read, and the menu keeps its
        // single entry.
        if (List->ID() <= 0) return;
        auto r = CreateROQuery(AppContext().DB);
        r->SQL.SetText(QStringLiteral("SELECT ID FROM projektversion\nWHERE Projekt_ID=:P\nORDER BY ID DESC"));
        r->ParamByName(QStringLiteral("P"))->SetValue(List->ID());
        r->Open();
        for (r->First(); !r->Eof(); r->Next()) {
            const int id = r->Fields(0)->AsInteger();
            QAction* a = popVersZeig->addAction(List->VersionText(id));
            a->setCheckable(true);
            a->setChecked(List->Version == id);
            connect(a, &QAction::triggered, this, [this, id] { CallGuarded([this, id] { ShowVersion(id); }); });
        }
    });
    BindRecordButtons(Pos->q.get(), spPosNew, spPosSave, spPosAbort, spPosDelete, this);
    // textEdited reports only typing by the user, so setting the text from code does not move the
    // current record.
    connect(edPosSearch, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            if (!Pos->q->Active()) return;
            if (t.isEmpty()) {
                Pos->q->First();
                return;
            }
            // Takes the first sort column and drops what follows the blank: "Wert DESC;Menge"
            // gives "Wert". An unsorted list is searched by Bezeichnung, the column the label
            // names at the start.
            QString column = Pos->q->SortedFields().section(QLatin1Char(';'), 0, 0).section(QLatin1Char(' '), 0, 0);
            if (column.isEmpty()) column = QStringLiteral("Bezeichnung");
            Pos->q->Locate(column, t, loCaseInsensitive | loPartialKey);
        });
    });
    dsPos->OnDataChange = [this](TDataSource*, TField* f) {
        // A field is passed when just that one changed. The work below concerns the whole record,
        // so it is left out while single values are edited.
        if (f) return;
        // A new sort is a data change: the quick search names the column it now searches.
        UpdateSuchInLabel(Pos->q.get(), lbSuchIn);
        PosStatusState();
        CallGuarded([this] { PosDataChange(); });
    };
    dsPos->OnStateChange = [this](TDataSource*) { PosButtonStates(); };
    BuildPosPictures();
    Pos->q->AfterOpen = [this, inner = Pos->q->AfterOpen](TDataSet* d) {
        // The handler set earlier runs first. Everything after it is applied at each open and uses
        // FindField, so a column the query does not deliver is simply skipped.
        if (inner) inner(d);
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                // The hints of the status buttons, so a language file translates both.
                const int v = fl->AsInteger();
                // Null is tested first, or an unset status could pass for the first one. Values 0
                // to 5 take the button hints, 6 and 7 the menu captions at the same index, and
                // others appear as their number.
                if (fl->IsNull()) text.clear();
                else if (v >= 0 && v <= 5) text = spPosStatus[v]->toolTip();
                else if (v == 6 || v == 7) text = statItems[v]->text();
                else text = QString::number(v);
            };
        if (TField* f = d->FindField(QStringLiteral("Art")))
            f->OnGetText = [](TField* fl, QString& text, bool) {
                // The position in this list is the stored value: 1 shows "Arbeitszeit", while 4
                // lies beyond the end and shows as "4".
                static const QStringList arts = QStringLiteral("Bauteil|Arbeitszeit|Kleinmaterial|Messpunkt").split(QLatin1Char('|'));
                if (fl->IsNull()) text.clear();
                else text = fl->AsInteger() >= 0 && fl->AsInteger() < arts.size() ? arts[fl->AsInteger()] : QString::number(fl->AsInteger());
            };
        int at = 0;
        // The counter moves on only for columns that exist, so the order has no gaps: without
        // Symbol, Bezeichnung takes place 0. Columns not named here follow behind.
        for (const char* n : {"Symbol", "Bezeichnung", "Wert", "Gehause", "Menge", "Status", "EPreis", "Rabatt", "GPreis",
                              "Variante", "LMenge", "GBez", "ProjektVersion_ID", "Bauteil", "BauteilVariante"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        if (TField* f = d->FindField(QStringLiteral("ProjektVersion_ID"))) {
            f->SetDisplayLabel(QStringLiteral("Version"));
            // Uses the same VersionText as the version menu, so both name a version alike.
            f->OnGetText = [this](TField* fl, QString& text, bool) { text = List->VersionText(fl->AsLargeInt()); };
        }
        for (const auto& [n, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"LMenge", "Lager Menge"}, {"GBez", "LagerGehäuse"}, {"Variante", "Best.Variante"}, {"Gehause", "Gehäuse"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(label));
        for (const char* n : {"Bezeichnung", "Symbol", "Wert", "Gehause", "ArtikelNr", "Bauteil", "BauteilVariante"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(16);
        for (const char* n : {"Bemerkung", "Handbuch", "Info", "Barcode", "SNr"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(12);
        // Sent once, after order, labels and widths are all set. The search for the Druck column
        // comes later, so it works on the grid's columns as they are after this notice.
        d->NotifyLayoutChange();
        // The print flag shows as a check box the user ticks in the list.
        if (posGrid)
            for (int i = 0; i < posGrid->Columns().Count(); ++i)
                if (posGrid->Columns()[i]->FieldName().compare(QLatin1String("Druck"), Qt::CaseInsensitive) == 0) {
                    posGrid->Columns()[i]->SetButtonStyle(cbsCheckboxColumn);
                    break;
                }
        // Opening can change what the buttons may do, so their states are brought up to date last.
        PosButtonStates();
    };
}

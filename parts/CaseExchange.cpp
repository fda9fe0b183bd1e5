/*
 * Shows the packages of a separate SQLite exchange file beside the main package list and copies
 * single packages between the two databases by drag and drop. A menu entry picks the file and
 * swaps the variant panel for the exchange panel; choosing it again closes both query and
 * connection. Quick search and filter rebuild the exchange query's SQL, and each row change there
 * reloads the picture. Drags start and end in one event filter on the two grid viewports, which
 * hands a drop to the import or export handler. Nearly everything depends on the menu tick and the
 * open query together, so both must be changed in the right order.
 */
#include "parts/CaseExchange.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/SqlLike.h"
#include "documents/TBildList.h"
#include "parts/CasePage.h"
#include "parts/uGehauseExp.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QFileInfo>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The payload under this type is only "case" or "exp", the grid where the drag began. It carries
// no package ID.
const char* const kMime = "application/x-vanto-gehause";
}  // namespace

// Both connections are kept as plain pointers and are not deleted here. The query gets its SQL and
// fields now but is not opened; that waits until a file has been chosen.
TCaseExchange::TCaseExchange(TCasePage* page, TZConnection* main, TZConnection* exp)
    : QObject(page), dsGehauseExp(&qGehauseExp, QStringLiteral("dsGehauseExp")), page_(page), main_(main), exp_(exp)
{
    setObjectName(QStringLiteral("CaseExchange"));
    qGehauseExp.Name = QStringLiteral("qGehauseExp");
    qGehauseExp.Connection = exp_;
    qGehauseExp.SQL.SetText(QStringLiteral("SELECT * FROM gehause\nORDER BY Bezeichnung"));
    qGehauseExp.BeforeOpen = qryBeforeOpen;
    qGehauseExp.BeforeRefresh = qryBeforeRefresh;
    using FT = TFieldType;
    // A width of 0 leaves the field's display width untouched; size is the text length and stays 0
    // for numbers, memo and dates.
    auto def = [this](const char* name, FT type, int size, int width, bool visible = true, bool readOnly = false) {
        TField* f = qGehauseExp.AddField(QLatin1String(name), type, size);
        if (width > 0) f->SetDisplayWidth(width);
        f->SetVisible(visible);
        f->SetReadOnly(readOnly);
        return f;
    };
    // ID and Foto_ID are hidden from the grid but must stay in the field list: copying and
    // relocating read ID, the picture display reads Foto_ID.
    def("ID", FT::ftInteger, 0, 0, false, true);
    def("Foto_ID", FT::ftInteger, 0, 0, false, true);
    def("Bezeichnung", FT::ftString, 100, 24);
    def("Typ", FT::ftString, 50, 16);
    def("Normbez", FT::ftString, 50, 12);
    def("Herstellerbez", FT::ftString, 50, 12);
    def("Library", FT::ftString, 70, 12);
    def("Pins", FT::ftInteger, 0, 6)->SetAlignment(TAlignment::taCenter);
    TField* raster = def("Raster", FT::ftFloat, 0, 6);
    raster->DisplayFormat = QStringLiteral("0.00");
    raster->SetAlignment(TAlignment::taCenter);
    TField* smd = def("SMD", FT::ftInteger, 0, 6);
    smd->SetAlignment(TAlignment::taCenter);
    smd->OnGetText = qJaNeinGetText;
    def("Bemerkung", FT::ftMemo, 0, 20)->OnGetText = qBeschreibungGetText;
    def("Handbuch", FT::ftString, 250, 12);
    def("Info", FT::ftString, 255, 12);
    def("AendDatum", FT::ftDateTime, 0, 14, true, true)->OnGetText = qAendDatumGetText;
    Build();
    // The page knows only this callback. It opens the menu directly below the button, at the
    // button's own height.
    page_->CaseExchange = [this] { popCExp->popup(page_->spCExp->mapToGlobal(QPoint(0, page_->spCExp->height()))); };
    page_->spCExp->setEnabled(page_->qGehause.Active());
}

TCaseExchange::~TCaseExchange()
{
    // The packages page (the parent) is partly gone by now: only own members are touched.
    dsGehauseExp.OnDataChange = nullptr;
    // With the data-change handler removed first, closing can no longer reach ShowExpPictures and
    // the picture widget, which may already be destroyed.
    qGehauseExp.Close();
}

void TCaseExchange::Build()
{
    popCExp = new QMenu(page_->spCExp);
    popCExp->setObjectName(QStringLiteral("popCExp"));
    mnCaseImpExport = popCExp->addAction(QStringLiteral("Import Export Gehäuse"));
    mnCaseImpExport->setObjectName(QStringLiteral("mnCaseImpExport"));
    mnCaseImpExport->setCheckable(true);
    connect(mnCaseImpExport, &QAction::triggered, this, [this] { CallGuarded([&] { mnCaseImpExportClick(); }); });

    // Beside the package list, in place of its variant list.
    auto* split = page_->tabCase->findChild<QSplitter*>(QStringLiteral("splCase"));
    // May be null when the page has no variant grid, so opening and closing test it before showing
    // or hiding the panel.
    variantPanel_ = page_->grdCaseBaut ? page_->grdCaseBaut->parentWidget() : nullptr;
    panCaseImport = new QWidget(split ? static_cast<QWidget*>(split) : page_->tabCase);
    panCaseImport->setObjectName(QStringLiteral("panCaseImport"));
    if (split) split->addWidget(panCaseImport);
    auto* l = new QVBoxLayout(panCaseImport);
    l->setContentsMargins(0, 2, 0, 0);
    auto* bar = new QHBoxLayout;
    auto* header = new QLabel(QStringLiteral("Import/Export Gehäuse"), panCaseImport);
    header->setStyleSheet(QStringLiteral("font-weight: bold;"));
    bar->addWidget(header);
    bar->addSpacing(12);
    edSchnellsucheCaseExp = new QLineEdit(panCaseImport);
    edSchnellsucheCaseExp->setObjectName(QStringLiteral("edSchnellsucheCaseExp"));
    edSchnellsucheCaseExp->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsucheCaseExp->setToolTip(QStringLiteral("Schnellsuche"));
    edSchnellsucheCaseExp->setMinimumWidth(200);
    edSchnellsucheCaseExp->installEventFilter(this);
    spFilterCaseExp = formbuild::Button(panCaseImport, "spFilterCaseExp", QStringLiteral("Y"), QStringLiteral("Filter auf Gehäuse"));
    spFilterCaseExp->setCheckable(true);
    chkSchnellsucheCaseExpSMD = new QCheckBox(QStringLiteral("SMD"), panCaseImport);
    chkSchnellsucheCaseExpSMD->setObjectName(QStringLiteral("chkSchnellsucheCaseExpSMD"));
    chkSchnellsucheCaseExpSMD->setTristate(true);
    // The middle state means no restriction on SMD; checked asks for SMD=1, unchecked for SMD=0.
    chkSchnellsucheCaseExpSMD->setCheckState(Qt::PartiallyChecked);
    chkSchnellsucheCaseExpSMD->hide();
    bar->addWidget(edSchnellsucheCaseExp);
    bar->addWidget(spFilterCaseExp);
    bar->addWidget(chkSchnellsucheCaseExpSMD);
    bar->addStretch(1);
    l->addLayout(bar);
    auto* body = new QHBoxLayout;
    grdCaseExp = new TDBGrid(panCaseImport, QStringLiteral("grdCaseExp"));
    grdCaseExp->SetDataSource(&dsGehauseExp);
    grdCaseExp->SetReadOnly(true);
    grdCaseExp->SetOptions(grdCaseExp->Options() | dgRowSelect);
    body->addWidget(grdCaseExp, 1);
    panCaseExpBild = new QWidget(panCaseImport);
    panCaseExpBild->setObjectName(QStringLiteral("panCaseExpBild"));
    panCaseExpBild->setFixedWidth(160);
    body->addWidget(panCaseExpBild);
    l->addLayout(body, 1);
    // The picture list is given the exchange connection, because the Foto_ID values shown there
    // belong to that database and not to the main one.
    BildCaseExp = AddBildList(panCaseExpBild, nullptr, QStringLiteral("BildCaseExp"), false, exp_);
    panCaseImport->hide();

    connect(spFilterCaseExp, &QToolButton::clicked, this, [this] { CallGuarded([&] { spFilterCaseExpClick(true); }); });
    connect(chkSchnellsucheCaseExpSMD, &QCheckBox::clicked, this, [this] { CallGuarded([&] { spFilterCaseExpClick(true); }); });
    connect(edSchnellsucheCaseExp, &QLineEdit::textChanged, this, [this] { CallGuarded([&] { edSchnellsucheCaseExpChange(); }); });
    dsGehauseExp.OnDataChange = [this](TDataSource*, TField*) { CallGuarded([&] { ShowExpPictures(); }); };
    caseViewport_ = page_->grdCase->viewport();
    expViewport_ = grdCaseExp->viewport();
    // Mouse and drop events of an item view arrive at its viewport, so the filter and the drop
    // permission are needed there and not just on the grid.
    for (TDBGrid* g : {page_->grdCase, grdCaseExp}) {
        g->setAcceptDrops(true);
        g->viewport()->installEventFilter(this);
        g->viewport()->setAcceptDrops(true);
    }
}

// The tick alone is not enough: while the filter rebuilds the query, it is closed for a moment and
// this returns false.
bool TCaseExchange::IsOpen() const { return mnCaseImpExport->isChecked() && qGehauseExp.Active(); }

void TCaseExchange::mnCaseImpExportClick()
{
    TRACE(QStringLiteral("mnCaseImpExportClick"));
    // The checkable action has already flipped its tick when this runs, so query and connection
    // decide whether the click means open or close.
    if (qGehauseExp.Active() || exp_->Connected()) {
        Close();
        return;
    }
    // Takes back the tick set by the click itself, so that cancelling the file dialog leaves the
    // entry unticked. OpenFile sets it once the query is open.
    mnCaseImpExport->setChecked(false);
    QString file = QStringLiteral("Vanto_ImpExp.sq3");
    // Beside the main database file when there is one.
    const QString dir = main_->Kind() == 0 ? QFileInfo(main_->Database).absolutePath() : QString();
    if (!SelectFile(TFileMode::Save, QStringLiteral("Datenbank-Datei auswählen"),
                    QStringLiteral("SQLite-Datenbank (*.SQ3)|*.sq3"), file, dir, QStringLiteral(".sq3")))
        return;
    OpenFile(file);
}

void TCaseExchange::OpenFile(const QString& file)
{
    mnCaseImpExport->setChecked(false);
    // The main database's own file, by whatever path, is no exchange file.
    if (!ExchangeFileAllowed(main_, file)) return;
    // The query is closed before its connection is pointed at another file. The tick returns only
    // after Open, so an exception on the way leaves IsOpen false.
    qGehauseExp.Close();
    OpenExchangeFile(exp_, file);
    qGehauseExp.SQL.SetText(QStringLiteral("SELECT * FROM gehause\nORDER BY Bezeichnung"));
    qGehauseExp.Open();
    mnCaseImpExport->setChecked(true);
    panCaseImport->show();
    if (variantPanel_) variantPanel_->hide();
    chkSchnellsucheCaseExpSMD->setVisible(spFilterCaseExp->isChecked());
}

void TCaseExchange::Close()
{
    // Clearing the tick first makes IsOpen false, so a data change raised by closing the query
    // finds photo 0 instead of reading a row.
    mnCaseImpExport->setChecked(false);
    panCaseImport->hide();
    if (variantPanel_) variantPanel_->show();
    qGehauseExp.Close();
    exp_->Disconnect();
    if (BildCaseExp) BildCaseExp->SetFotoID(false, 0, 0, 0, 0, 0, 0, QString());
}

bool TCaseExchange::CanImport() const
{
    // Importing writes to the main database and is therefore barred in read-only mode. CanExport
    // has no such test, as it writes to the exchange file.
    return IsOpen() && !const_cast<TZQuery&>(qGehauseExp).IsEmpty() && !AppContext().ReadOnlyMode;
}

bool TCaseExchange::CanExport() const
{
    return IsOpen() && page_->qGehause.Active() && !page_->qGehause.IsEmpty();
}

void TCaseExchange::grdCaseDragDrop()
{
    if (!CanImport()) return;
    TRACE(QStringLiteral("grdCaseDragDrop"));
    page_->qGehause.CheckBrowseMode();
    // The copy returns the package's ID in the target database, which can differ from the source
    // ID. Refresh has to come before Locate, or a newly added row would not be found.
    const qint64 id = GehauseCopy(exp_, qGehauseExp.FieldByName(QStringLiteral("ID"))->AsLargeInt(), main_, true);
    page_->qGehause.Refresh();
    page_->GehauseShownID = -1;
    page_->qGehause.Locate(QStringLiteral("ID"), id);
    page_->dsGehauseDataChange();
}

void TCaseExchange::grdCaseExpDragDrop()
{
    if (!CanExport()) return;
    TRACE(QStringLiteral("grdCaseExpDragDrop"));
    qGehauseExp.CheckBrowseMode();
    const qint64 id = GehauseCopy(main_, page_->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), exp_, false);
    qGehauseExp.Refresh();
    qGehauseExp.Locate(QStringLiteral("ID"), id);
    ShowExpPictures();
}

void TCaseExchange::ShowExpPictures()
{
    if (!BildCaseExp) return;
    // Photo 0 stands for no picture and is used when the exchange is closed or the list is empty,
    // where no field may be read.
    const qint64 foto = IsOpen() && !qGehauseExp.IsEmpty() ? qGehauseExp.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt() : 0;
    BildCaseExp->SetFotoID(false, foto, 0, 0, 0, 0, 0, QString());
}

void TCaseExchange::spFilterCaseExpClick(bool keepRow)
{
    if (!exp_->Connected()) return;
    chkSchnellsucheCaseExpSMD->setVisible(spFilterCaseExp->isChecked());
    // The row's ID has to be read before Close. 0 means nothing to return to; a row that the new
    // filter excludes is simply not found again.
    const qint64 remembered =
        keepRow && qGehauseExp.Active() && !qGehauseExp.IsEmpty() ? qGehauseExp.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qGehauseExp.Close();
    QString sql = QStringLiteral("SELECT * FROM gehause");
    const QString pattern = spFilterCaseExp->isChecked() ? GehauseFilterPattern(edSchnellsucheCaseExp->text()) : QString();
    // The first condition is joined with WHERE, a later one with AND. With a pattern and SMD
    // checked the text becomes WHERE (Bezeichnung LIKE … ) AND (SMD=1); without a pattern it is
    // just WHERE (SMD=1).
    QString glue = QStringLiteral("\nWHERE ");
    if (!pattern.isEmpty()) {
        // All five columns share the one parameter Like1, so the pattern is set once and the typed
        // text never becomes part of the SQL.
        const QString like = QStringLiteral(" LIKE :Like1") + LikeEscapeClause(0);
        sql += glue + QStringLiteral("(Bezeichnung") + like + QStringLiteral(" OR Normbez") + like +
               QStringLiteral(" OR Herstellerbez") + like + QStringLiteral(" OR Library") + like +
               QStringLiteral(" OR Bemerkung") + like + QStringLiteral(" )");
        glue = QStringLiteral("\nAND ");
    }
    const Qt::CheckState smd = chkSchnellsucheCaseExpSMD->checkState();
    // The box counts only while visible, that is with the filter on. Rows whose SMD is NULL match
    // neither SMD=1 nor SMD=0 and appear only in the middle state.
    if (chkSchnellsucheCaseExpSMD->isVisible() && smd != Qt::PartiallyChecked)
        sql += glue + (smd == Qt::Checked ? QStringLiteral("(SMD=1)") : QStringLiteral("(SMD=0)"));
    qGehauseExp.SQL.SetText(sql + QStringLiteral("\nORDER BY Bezeichnung"));
    if (!pattern.isEmpty()) qGehauseExp.ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
    qGehauseExp.Open();
    if (remembered > 0) qGehauseExp.Locate(QStringLiteral("ID"), remembered);
}

void TCaseExchange::edSchnellsucheCaseExpChange()
{
    if (!qGehauseExp.Active() && !exp_->Connected()) return;
    // With the filter on, each keystroke runs the query again; with it off, the text only moves
    // the cursor to the first name beginning with it, ignoring case.
    if (spFilterCaseExp->isChecked()) return spFilterCaseExpClick(true);
    const QString text = edSchnellsucheCaseExp->text();
    if (text.isEmpty()) qGehauseExp.First();
    else if (qGehauseExp.Locate(QStringLiteral("Bezeichnung"), text, loCaseInsensitive | loPartialKey))
        grdCaseExp->scrollTo(grdCaseExp->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool TCaseExchange::eventFilter(QObject* watched, QEvent* e)
{
    // The viewports as they were when the filter was installed: during the
    // window's teardown the grids must not be asked for them.
    const bool fromCase = watched == caseViewport_;
    const bool fromExp = watched == expViewport_;
    if (watched == edSchnellsucheCaseExp && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter on the numeric keypad carries the keypad modifier, which must not count as a
        // modifier here.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter toggles the filter and is swallowed. A star only switches it on and is passed on
        // to the field: after "SO", the star first filters by "SO", then the text change to "SO*"
        // filters again. setChecked emits no clicked signal, hence the direct call.
        if ((plain && enter) || (k->text() == QLatin1String("*") && !spFilterCaseExp->isChecked())) {
            spFilterCaseExp->setChecked(enter ? !spFilterCaseExp->isChecked() : true);
            CallGuarded([&] { spFilterCaseExpClick(true); });
            return enter;
        }
        return false;
    }
    if (!fromCase && !fromExp) return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Only a left press while the exchange is open can begin a drag. The event still goes on
        // to the grid, so the pressed row gets selected as usual.
        pressedOn_ = m->button() == Qt::LeftButton && IsOpen() ? watched : nullptr;
        pressAt_ = m->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 right and
        // 4 down is enough.
        if (pressedOn_ != watched || !(m->buttons() & Qt::LeftButton) ||
            (m->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            break;
        // Cleared before exec, which runs its own event loop until the drop, so that later moves
        // cannot start a second drag from the same press.
        pressedOn_ = nullptr;
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(kMime), fromCase ? "case" : "exp");
        auto* drag = new QDrag(static_cast<QWidget*>(watched));
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        const QByteArray from = d->mimeData() ? d->mimeData()->data(QLatin1String(kMime)) : QByteArray();
        // Each grid takes only the other one's drag, so a package cannot be dropped onto its own
        // list.
        const bool ok = (fromCase && from == "exp" && CanImport()) || (fromExp && from == "case" && CanExport());
        if (ok) d->acceptProposedAction();
        else d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const QByteArray from = d->mimeData() ? d->mimeData()->data(QLatin1String(kMime)) : QByteArray();
        // The handlers check CanImport or CanExport again themselves and copy the row that is
        // current at the time of the drop.
        if (fromCase && from == "exp") CallGuarded([&] { grdCaseDragDrop(); });
        else if (fromExp && from == "case") CallGuarded([&] { grdCaseExpDragDrop(); });
        d->acceptProposedAction();
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, e);
}

// The stock list of the orders tab: the stock rows of the current line's
// variant below the list, with the place of the chosen row; its row is the
// compartment a delivery is booked into while "Kiste von Bauteil" is down.
#include "orders/OrdersPage.h"

#include "db/AppContext.h"
#include "db/Navigate.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Has to run before BuildStockList, which hands the query and its data source to the grid and the
// picture list. The handlers work together to carry the chosen row over a close and reopen.
void TOrdersPage::CreateStockList()
{
    qLagerBestell = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qLagerBestell"));
    dsLagerBestell = std::make_unique<TDataSource>(qLagerBestell.get(), QStringLiteral("dsLagerBestell"));
    qLagerBestell->Connection = Db();
    qLagerBestell->SQL.SetText(LagerListSQL(TLagerListKind::Variant));
    qLagerBestell->BeforeOpen = qryBeforeOpen;
    DefLagerListFields(qLagerBestell.get());
    qLagerBestell->BeforeClose = [this](TDataSet* ds) {
        // The ID is read before closing, while the row can still be reached. Row 57 stores 57,
        // which AfterOpen looks up again; 0 means there was no row to remember.
        lagerBestellKeep_ = ds->IsEmpty() ? 0 : ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    };
    qLagerBestell->AfterOpen = [this](TDataSet* ds) {
        // The label is tested because it is created later, in BuildStockList, and the query can
        // open before that.
        if (lbBestInKiste) lbBestInKiste->clear();
        // -1 means nothing shown yet. It differs from 0, the value for an empty list, so that an
        // empty list also updates label and pictures once.
        lagerBestellShown_ = -1;
        if (lagerBestellKeep_ > 0) ds->Locate(QStringLiteral("ID"), lagerBestellKeep_);
        dsLagerBestellDataChange();  // the first row too, which no scroll announces
    };
    qLagerBestell->AfterClose = [this](TDataSet*) {
        lagerBestellShown_ = -1;
        if (lbBestInKiste) lbBestInKiste->clear();
        // Without a dataset there is no row to show pictures of, so the ones of the closed list do
        // not stay behind.
        ShowStockListPictures(BildBestellKiste, nullptr);
    };
    dsLagerBestell->OnDataChange = [this](TDataSource*, TField*) { dsLagerBestellDataChange(); };
    RegisterLagerListe(qLagerBestell.get());
    if (window_) AppContext().RegisterQuery(qLagerBestell.get());
}

// Builds the panel from top to bottom: place text, then the grid beside the pictures. `host` owns
// the returned panel; the caller puts it into a layout.
QWidget* TOrdersPage::BuildStockList(QWidget* host)
{
    panBestellKiste = new QWidget(host);
    panBestellKiste->setObjectName(QStringLiteral("panBestellKiste"));
    auto* l = new QVBoxLayout(panBestellKiste);
    l->setContentsMargins(0, 2, 0, 0);
    l->setSpacing(2);
    lbBestInKiste = new QLabel(panBestellKiste);
    lbBestInKiste->setObjectName(QStringLiteral("lbBestInKiste"));
    lbBestInKiste->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grdLagerBestell = new TDBGrid(panBestellKiste, QStringLiteral("grdLagerBestell"));
    grdLagerBestell->SetDataSource(dsLagerBestell.get());
    grdLagerBestell->SetOptions(grdLagerBestell->Options() | dgRowSelect);
    grdLagerBestell->SetReadOnly(true);
    grdLagerBestell->setToolTip(QStringLiteral("Das in der Bestellung gewählte Bauteil befindet sich in diesen Kisten"));
    grdLagerBestell->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st,
                                               TGridCanvas& cv) {
        // The variant of the order line is read at each drawing, so the cells are drawn against
        // the line that is current then. Without a line the reference is 0.
        const qint64 reference = qBestell->Active() && !qBestell->IsEmpty() ? F("BauteilVariante_ID")->AsLargeInt() : 0;
        DrawStockGridCell(g, r, col, f, st, cv, reference);
    };
    grdLagerBestell->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdLagerKisteDblClick(); }); };
    l->addWidget(lbBestInKiste);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(grdLagerBestell, 1);
    panBestellKisteBild = new QWidget(panBestellKiste);
    panBestellKisteBild->setObjectName(QStringLiteral("panBestellKisteBild"));
    panBestellKisteBild->setMinimumWidth(160);
    row->addWidget(panBestellKisteBild);
    l->addLayout(row, 1);
    BildBestellKiste = AddBildList(panBestellKisteBild, qLagerBestell.get(), QStringLiteral("BildBestellKiste"));
    // toggled also reports a state set by code, so the panel follows the button when it was not
    // clicked.
    connect(spBestelltKiste, &QToolButton::toggled, this, [this] { CallGuarded([this] { spBestelltKisteClick(); }); });
    return panBestellKiste;
}

void TOrdersPage::qLagerBestellSetVID(qint64 variantId)
{
    TRACE(QStringLiteral("qLagerBestellSetVID"));
    TZReadOnlyQuery* q = qLagerBestell.get();
    // The old list is closed before the parameter changes. Closing also fires BeforeClose, so the
    // row is remembered and found again if the new result still has it.
    if (q->Active()) q->Close();  // remembers the current row
    lagerBestellVID_ = variantId;
    q->ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    // Without a variant the list opens empty, so its columns still show.
    if (variantId > 0 || (qBestell->Active() && Db() && Db()->Connected())) q->Open();
}

void TOrdersPage::dsLagerBestellDataChange()
{
    TDataSet* q = qLagerBestell.get();
    const qint64 id = q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // Data changes are reported more often than the row changes. Comparing the ID avoids loading
    // the same pictures again and again.
    if (id == lagerBestellShown_) return;
    lagerBestellShown_ = id;
    if (lbBestInKiste) lbBestInKiste->setText(LagerPlaceText(q));
    ShowStockListPictures(BildBestellKiste, q);
}

void TOrdersPage::FollowLineVariant()
{
    // A new line in an otherwise empty list counts as a line while it is being edited, so its
    // variant is followed too. With no line the variant is 0.
    const qint64 v = qBestell->Active() && !(qBestell->IsEmpty() && !qBestell->IsEditing())
                         ? F("BauteilVariante_ID")->AsLargeInt()
                         : 0;
    // The list is fetched again when the variant differs, and also when it is unchanged but the
    // stock query has been closed, for instance 12 before and 12 now.
    if (v != lagerBestellVID_ || (!qLagerBestell->Active() && qBestell->Active())) qLagerBestellSetVID(v);
}

void TOrdersPage::spBestelltKisteClick()
{
    if (!panBestellKiste) return;
    panBestellKiste->setVisible(spBestelltKiste->isChecked());
}

// Gives the ID of the chosen compartment, or 0 when the Kiste button is up or the list has no row.
// Callers have to treat 0 as no choice.
qint64 TOrdersPage::PreferredStockRow() const
{
    TDataSet* q = qLagerBestell.get();
    if (!spBestelltKiste || !spBestelltKiste->isChecked() || !q->Active() || q->IsEmpty()) return 0;
    return q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

void TOrdersPage::grdLagerKisteDblClick()
{
    TDataSet* q = qLagerBestell.get();
    if (!q->Active() || q->IsEmpty()) return;
    const qint64 variant = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 part = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    // A row that names no variant or no part gives no target to go to, so the double click does
    // nothing.
    if (variant == 0 || part <= 0) return;
    TRACE(QStringLiteral("grdLagerKisteDblClick.grdLagerBestell"));
    Navigator().Go(TNavTarget::StockRow, q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), variant);
}

/*
 * Connects the online functions to widgets that already exist in the main window, found by object
 * name; a missing widget just leaves its function out. The constructor fills the info tab,
 * installs two static look-up hooks and connects the Nexar button, but only when the parent is the
 * main window. A set window_ marks that case, and the destructor relies on it. The Nexar click
 * reads the current variant, part and supplier datasets, prepares one reused dialog and refreshes
 * the suppliers after OK.
 */
#include "online/OnlinePage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "online/fNexarQuery.h"
#include "online/fTecDataOnline.h"
#include "parts/fTecDataShowInline.h"
#include "online/fVersion.h"
#include "online/uBrowserLinks.h"
#include "online/uOnlineSettings.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TOnlinePage::TOnlinePage(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("OnlinePage"));
    // Built by the shell as a child of the main window; elsewhere the page does nothing.
    if (!parent || parent != AppContext().MainWindow) return;
    window_ = AppContext().MainWindow;
    if (auto* info = window_->findChild<QWidget*>(QStringLiteral("tabExtraInfo"))) {
        btnInfoVersion = new QPushButton(QStringLiteral("Versionsabfrage"), info);
        btnInfoVersion->setObjectName(QStringLiteral("btnInfoVersion"));
        lbQx1 = new QLabel(info);
        lbQx1->setObjectName(QStringLiteral("lbQx1"));
        lbQx1->setText(QStringLiteral("<a href=\"x\">Neueste Builds: ") + OnlineSettings().NewestBuildsURL.toHtmlEscaped() +
                       QStringLiteral("</a>"));
        lbQx1->setTextFormat(Qt::RichText);
        // Without a box layout on the tab, both widgets still exist and stay connected but are not
        // placed by a layout.
        if (auto* box = qobject_cast<QBoxLayout*>(info->layout())) {
            box->addWidget(btnInfoVersion, 0, Qt::AlignLeft);
            box->addWidget(lbQx1, 0, Qt::AlignLeft);
        }
        connect(btnInfoVersion, &QPushButton::clicked, this,
                [this] { CallGuarded([this] { btnInfoVersionClick(window_, Db()); }); });
        connect(lbQx1, &QLabel::linkActivated, this, [this] { lbQx1Click(); });
    }
    // These hooks are static, so they outlive this object unless cleared; the second one captures
    // this and must not be called after destruction.
    TfrmTecDataShowInline::WebLookupRow = [](qint64 variant) { return TecDataWebRow(AppContext().DB, variant); };
    TfrmTecDataShowInline::WebLookup = [this](QWidget*, qint64 variant, qint64 row) {
        return TecDataWebLookup(window_, AppContext().DB, variant, row);
    };
    if (auto* nexar = window_->findChild<QToolButton*>(QStringLiteral("spBLiefNexar")))
        connect(nexar, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLiefNexarClick(); }); });
}

TOnlinePage::~TOnlinePage()
{
    // An instance that stopped early in the constructor set no hooks and must not clear those of
    // the real page.
    if (!window_) return;
    TfrmTecDataShowInline::WebLookupRow = nullptr;
    TfrmTecDataShowInline::WebLookup = nullptr;
}

TZConnection* TOnlinePage::Db() const { return AppContext().DB; }

void TOnlinePage::lbQx1Click() { OpenWebLink(OnlineSettings().NewestBuildsURL); }

void TOnlinePage::spBLiefNexarClick()
{
    TRACE(QStringLiteral("TfrmMain.spBLiefNexarClick"));
    const TPartsService& parts = PageServices().Parts;
    if (!window_ || !parts.VariantList || !parts.PartList) return;
    // Yields 0 for a missing, closed or empty dataset, so the ID comparison below works without a
    // current record.
    auto id = [](TDataSet* ds) {
        return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    };
    auto text = [](TDataSet* ds, const char* f) {
        if (!ds || !ds->Active() || ds->IsEmpty()) return QString();
        TField* fld = ds->FindField(QLatin1String(f));
        return fld ? fld->AsString() : QString();
    };
    // The new form is not assigned here; the code below relies on its constructor to set
    // frmNexarQuery.
    if (!frmNexarQuery) {
        auto* d = new TfrmNexarQuery(window_, Db());
        // New suppliers: the address list and every address combo read again.
        d->AddressesChanged = [] {
            if (!PageServices().Contacts.RefreshAdr) return;
            if (TDataSet* a = AppContext().Query(QStringLiteral("qAdr")); a && a->Active()) {
                // A pending edit is posted first, so that it is stored before the records are read
                // again.
                if (a->IsEditing()) a->Post();
                RefreshQuery(a);
            }
            PageServices().Contacts.RefreshAdr(false);
        };
    }
    TfrmNexarQuery* d = frmNexarQuery;
    TDataSet* v = parts.VariantList();
    TDataSet* part = parts.PartList();
    TDataSet* suppliers = AppContext().Query(QStringLiteral("qBAdr"));
    // For the same variant the dialog keeps its search terms; only another ID resets and refills
    // it.
    if (id(v) != d->VariantID) {
        d->Clear();
        d->cboSuche->clear();
        d->PartID = id(part);
        d->VariantID = id(v);
        // The order matters, because the first entry of the combo box becomes the selected search
        // term.
        for (const char* f : {"ArtikelNr", "ArtikelNr2", "Bezeichnung", "BezKurz", "Barcode"}) d->AddSuchString(text(v, f));
        d->AddSuchString(text(part, "Bezeichnung"));
        d->AddSuchString(text(suppliers, "BestellNr"));
        d->cboSuche->setCurrentIndex(d->cboSuche->count() > 0 ? 0 : -1);
        if (d->cboSuche->count() == 0) d->cboSuche->setEditText(QString());
    }
    if (d->ShowModal() == mrOK && suppliers && suppliers->Active()) RefreshQuery(suppliers);
}

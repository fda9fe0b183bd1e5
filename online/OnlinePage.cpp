#include "online/OnlinePage.h"

#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "contacts/ContactsPage.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "online/fNexarQuery.h"
#include "online/fTecDataOnline.h"
#include "parts/fTecDataShowInline.h"
#include "online/fVersion.h"
#include "online/uBrowserLinks.h"
#include "online/uOnlineSettings.h"
#include "parts/PartsPage.h"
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
    main_ = dynamic_cast<TfrmMain*>(parent);
    if (!main_) return;
    if (auto* info = main_->findChild<QWidget*>(QStringLiteral("tabExtraInfo"))) {
        btnInfoVersion = new QPushButton(QStringLiteral("Versionsabfrage"), info);
        btnInfoVersion->setObjectName(QStringLiteral("btnInfoVersion"));
        lbQx1 = new QLabel(info);
        lbQx1->setObjectName(QStringLiteral("lbQx1"));
        lbQx1->setText(QStringLiteral("<a href=\"x\">Neueste Builds: ") + OnlineSettings().NewestBuildsURL.toHtmlEscaped() +
                       QStringLiteral("</a>"));
        lbQx1->setTextFormat(Qt::RichText);
        if (auto* box = qobject_cast<QBoxLayout*>(info->layout())) {
            box->addWidget(btnInfoVersion, 0, Qt::AlignLeft);
            box->addWidget(lbQx1, 0, Qt::AlignLeft);
        }
        connect(btnInfoVersion, &QPushButton::clicked, this,
                [this] { CallGuarded([this] { btnInfoVersionClick(main_, Db()); }); });
        connect(lbQx1, &QLabel::linkActivated, this, [this] { lbQx1Click(); });
    }
    TfrmTecDataShowInline::WebLookupRow = [](qint64 variant) { return TecDataWebRow(AppContext().DB, variant); };
    TfrmTecDataShowInline::WebLookup = [this](QWidget*, qint64 variant, qint64 row) {
        return TecDataWebLookup(main_, AppContext().DB, variant, row);
    };
    if (auto* nexar = main_->findChild<QToolButton*>(QStringLiteral("spBLiefNexar")))
        connect(nexar, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLiefNexarClick(); }); });
}

TOnlinePage::~TOnlinePage()
{
    if (!main_) return;
    TfrmTecDataShowInline::WebLookupRow = nullptr;
    TfrmTecDataShowInline::WebLookup = nullptr;
}

TZConnection* TOnlinePage::Db() const { return AppContext().DB; }

void TOnlinePage::lbQx1Click() { OpenWebLink(OnlineSettings().NewestBuildsURL); }

void TOnlinePage::spBLiefNexarClick()
{
    TRACE(QStringLiteral("TfrmMain.spBLiefNexarClick"));
    TPartsPage* parts = main_ ? main_->Parts : nullptr;
    if (!parts) return;
    auto id = [](TDataSet* ds) {
        return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    };
    auto text = [](TDataSet* ds, const char* f) {
        if (!ds || !ds->Active() || ds->IsEmpty()) return QString();
        TField* fld = ds->FindField(QLatin1String(f));
        return fld ? fld->AsString() : QString();
    };
    if (!frmNexarQuery) {
        auto* d = new TfrmNexarQuery(main_, Db());
        d->AddressesChanged = [this] {
            if (main_ && main_->Contacts) {
                if (TZQuery* a = main_->Contacts->qAdr; a && a->Active()) {
                    if (a->IsEditing()) a->Post();
                    RefreshQuery(a);
                }
                main_->Contacts->RefreshAdr(false);
            }
        };
    }
    TfrmNexarQuery* d = frmNexarQuery;
    TDataSet* v = parts->qBVari.get();
    if (id(v) != d->VariantID) {
        d->Clear();
        d->cboSuche->clear();
        d->PartID = id(parts->qBauteil.get());
        d->VariantID = id(v);
        for (const char* f : {"ArtikelNr", "ArtikelNr2", "Bezeichnung", "BezKurz", "Barcode"}) d->AddSuchString(text(v, f));
        d->AddSuchString(text(parts->qBauteil.get(), "Bezeichnung"));
        d->AddSuchString(text(parts->qBAdr.get(), "BestellNr"));
        d->cboSuche->setCurrentIndex(d->cboSuche->count() > 0 ? 0 : -1);
        if (d->cboSuche->count() == 0) d->cboSuche->setEditText(QString());
    }
    if (d->ShowModal() == mrOK && parts->qBAdr->Active()) RefreshQuery(parts->qBAdr.get());
}

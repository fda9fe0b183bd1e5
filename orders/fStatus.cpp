/*
 * Collects the settings of a basket import in a small tool window and hands them over as one
 * TBasketImportOptions. The check boxes switch the control beside them on and off, and OK stays
 * disabled until a state is picked. The handlers run once in the constructor to set the starting
 * state and later from the signals. The supplier box is left empty here, so whoever opens the
 * window fills it, with the supplier ID as item data, before Options() is read.
 */
#include "orders/fStatus.h"

#include "common/HelpContext.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Non-null only between the end of the constructor and the destructor; a second window takes over
// the pointer.
TfrmStatus* frmStatus = nullptr;

TfrmStatus::TfrmStatus(QWidget* parent) : TForm(parent, QStringLiteral("frmStatus"))
{
    TRACE(QStringLiteral("TfrmStatus.FormCreate"));
    SetCaption(QStringLiteral("Status"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpContext(this, 3000);
    auto* g = new QGridLayout(this);
    g->setVerticalSpacing(5);
    cboAdrLief = new QComboBox(this);
    cboAdrLief->setObjectName(QStringLiteral("cboAdrLief"));
    cboAdrLief->setMinimumWidth(220);
    lbAdrLief = new QLabel(QStringLiteral("Lieferant:"), this);
    lbAdrLief->setObjectName(QStringLiteral("lbAdrLief"));
    lbAdrLief->setBuddy(cboAdrLief);
    int r = 0;
    g->addWidget(lbAdrLief, r, 0);
    g->addWidget(cboAdrLief, r++, 1);
    Panel1 = new QLabel(QStringLiteral("Status während Import ändern"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::StyledPanel);
    g->addWidget(Panel1, r++, 0, 1, 2);
    rGrp = new QGroupBox(this);
    rGrp->setObjectName(QStringLiteral("rGrp"));
    auto* rl = new QVBoxLayout(rGrp);
    rGrpButtons = new QButtonGroup(this);
    int i = 0;
    // The button ID is the position in this list and goes out unchanged as StatusItem, so
    // "Geliefert" is 3. Reordering the texts changes what the importer receives.
    for (const char* t : {"Nicht ändern", "Offen", "Bestellt", "Geliefert", "Eingelagert", "Später"}) {
        auto* b = new QRadioButton(QString::fromUtf8(t), rGrp);
        b->setObjectName(QStringLiteral("rGrp%1").arg(i));
        rGrpButtons->addButton(b, i++);
        rl->addWidget(b);
    }
    g->addWidget(rGrp, r++, 0, 1, 2);
    auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    chkAendArchiv = check("chkAendArchiv", QStringLiteral("Archiv"));
    chkArchiv = check("chkArchiv", QStringLiteral("Archivieren"));
    g->addWidget(chkAendArchiv, r, 0);
    g->addWidget(chkArchiv, r++, 1);
    chkAuftrag = check("chkAuftrag", QStringLiteral("Änderung Auftrag"));
    edAuftrag = new QLineEdit(this);
    edAuftrag->setObjectName(QStringLiteral("edAuftrag"));
    edAuftrag->setMaxLength(50);
    g->addWidget(chkAuftrag, r, 0);
    g->addWidget(edAuftrag, r++, 1);
    chkAuftragF = check("chkAuftragF", QStringLiteral("Filter auf Auftrag"));
    edAuftragF = new QLineEdit(this);
    edAuftragF->setObjectName(QStringLiteral("edAuftragF"));
    edAuftragF->setMaxLength(50);
    g->addWidget(chkAuftragF, r, 0);
    g->addWidget(edAuftragF, r++, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    g->addLayout(buttons, r++, 0, 1, 2);
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    g->setSizeConstraint(QLayout::SetFixedSize);
    SetButtonResult(btnOK, mrOK);
    // idClicked comes from clicks alone, which is why SetItemIndex() calls rGrpClick() itself.
    connect(rGrpButtons, &QButtonGroup::idClicked, this, [this](int) { rGrpClick(); });
    connect(chkAendArchiv, &QCheckBox::toggled, this, [this] { chkAendArchivClick(); });
    connect(chkAuftrag, &QCheckBox::toggled, this, [this] { chkAuftragClick(); });
    connect(chkAuftragF, &QCheckBox::toggled, this, [this] { chkAuftragFClick(); });
    // No signal has fired for the unchecked starting state, so these calls are what disable OK,
    // the archive box and both edits at first.
    rGrpClick();
    chkAendArchivClick();
    chkAuftragClick();
    chkAuftragFClick();
    SetFormFontHeight(this);
    frmStatus = this;
    FormCreated();
}

TfrmStatus::~TfrmStatus()
{
    // A newer window may have registered itself meanwhile; its pointer must survive the end of
    // this one.
    if (frmStatus == this) frmStatus = nullptr;
}

int TfrmStatus::ItemIndex() const { return rGrpButtons->checkedId(); }

void TfrmStatus::SetItemIndex(int i)
{
    // An index without a button, such as -1, leaves the present choice alone; it does not clear
    // it.
    if (QAbstractButton* b = rGrpButtons->button(i)) b->setChecked(true);
    rGrpClick();
}

void TfrmStatus::rGrpClick() { btnOK->setEnabled(ItemIndex() >= 0); }

namespace {
// Gives a disabled edit the button colour as background. The colours come from the form, because
// the edit's own Base has been overwritten once it was disabled and could not bring the normal
// colour back.
void EnableEdit(QLineEdit* e, bool on, const QPalette& form)
{
    e->setEnabled(on);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, on ? form.color(QPalette::Base) : form.color(QPalette::Button));
    e->setPalette(p);
}
}  // namespace

void TfrmStatus::chkAendArchivClick() { chkArchiv->setEnabled(chkAendArchiv->isChecked()); }
void TfrmStatus::chkAuftragClick() { EnableEdit(edAuftrag, chkAuftrag->isChecked(), palette()); }
void TfrmStatus::chkAuftragFClick() { EnableEdit(edAuftragF, chkAuftragF->isChecked(), palette()); }

TBasketImportOptions TfrmStatus::Options(qint64 defaultSupplier) const
{
    TBasketImportOptions o;
    // The item data holds the supplier ID; with nothing selected the caller's default is used.
    o.Supplier = cboAdrLief->currentIndex() >= 0 ? cboAdrLief->currentData().toLongLong() : defaultSupplier;
    // No choice (-1) becomes 0, the "Nicht ändern" entry, so the importer gets a valid index in
    // either case.
    o.StatusItem = std::max(0, ItemIndex());
    o.AendArchiv = chkAendArchiv->isChecked();
    // Passed on even when the box is disabled, just like the two texts below, so the reader must
    // look at AendArchiv, SetAuftrag and FilterAuftrag first.
    o.Archiv = chkArchiv->isChecked();
    o.SetAuftrag = chkAuftrag->isChecked();
    o.Auftrag = edAuftrag->text();
    o.FilterAuftrag = chkAuftragF->isChecked();
    o.AuftragF = edAuftragF->text();
    return o;
}

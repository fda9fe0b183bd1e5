/*
 * Pairs each changeable field with a checkbox that decides whether the field takes part, and
 * gathers the outcome in one TBestellAenderung. The constructor lays out the rows and connects the
 * checkboxes to chkAendClick, which enables and recolours the inputs. SetUp presets state, archive
 * flag and order number; after that, clicks on the state buttons keep Status current through
 * spBestClick. Choice reads the widgets and Status directly, so it has to be called while the form
 * still exists.
 */
#include "orders/fBestellAenderung.h"

#include "common/HelpContext.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmBestellAenderung* frmBestellAenderung = nullptr;

namespace {
// In the order of the orders tab: O B T G E S X.
struct TBtn {
    const char* name;
    const char* caption;
    const char* hint;
    // The state value that ends up in Status. It is independent of the position in the table.
    int tag;
    TColor color;
};
// Position and state differ: "T" stands at index 2 but carries state 5, and "S" at index 5 carries
// state 4. Code must therefore go by the tag, not by the index. The number of entries has to match
// spBest and the loop in the constructor.
const TBtn kButtons[7] = {
    {"spBestOffen", "O", "offen", 0, RGBToColor(0xFF, 0xA0, 0xA0)},
    {"spBestBestellt", "B", "bestellt", 1, RGBToColor(0xFF, 0xFF, 0xA0)},
    {"spBestTeil", "T", "Teillieferung", 5, RGBToColor(0xFF, 0xC0, 0xFF)},
    {"spBestGeliefert", "G", "geliefert", 2, RGBToColor(0xA0, 0xFF, 0xA0)},
    {"spBestEingelagert", "E", "eingelagert", 3, RGBToColor(0xA0, 0xA0, 0xFF)},
    {"spBestSpaeter", "S", "später", 4, RGBToColor(0xC9, 0xCA, 0x82)},
    {"spBestStorno", "X", "storniert", 6, RGBToColor(0xFF, 0xB0, 0x00)},
};
}  // namespace

TfrmBestellAenderung::TfrmBestellAenderung(QWidget* parent) : TForm(parent, QStringLiteral("frmBestellAenderung"))
{
    TRACE(QStringLiteral("TfrmBestellAenderung.FormCreate"));
    SetCaption(QStringLiteral("Auftrag globale Änderungen"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpContext(this, 3000);
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);
    auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto date = [this](const char* name) {
        // Both dates start at today and SetUp does not touch them, so checking the box without
        // editing the date yields the day the form was built.
        auto* e = new QDateEdit(QDate::currentDate(), this);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return e;
    };
    // The grid row being filled. The first widget of a row uses r and the last one r++, so a new
    // row has to keep that order or its parts land in different rows.
    int r = 0;
    Label1 = new QLabel(QStringLiteral("Globale Änderungen für alle sichtbaren (gefilterte)\nPositionen des gewählten Auftrags durchführen"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(Label1, r++, 0, 1, 2);
    chkAendStatus = check("chkAendStatus", QStringLiteral("Status"));
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (int i = 0; i < 7; ++i) {
        spBest[i] = new TStatusButton(this, QLatin1String(kButtons[i].name));
        spBest[i]->setText(QLatin1String(kButtons[i].caption));
        // The hints hold an umlaut ("später") and are decoded as UTF-8; Latin-1, good enough for
        // the ASCII names and captions, would show it as two wrong characters.
        spBest[i]->setToolTip(QString::fromUtf8(kButtons[i].hint));
        spBest[i]->Tag = kButtons[i].tag;
        spBest[i]->Color = kButtons[i].color;
        spBest[i]->setCheckable(true);
        // Auto-exclusive works among buttons with the same parent, here the form, so checking one
        // state releases the previous one without a button group.
        spBest[i]->setAutoExclusive(true);
        spBest[i]->setMinimumSize(26, 24);
        const int tag = kButtons[i].tag;
        // The click hands over the tag, not the index, so a click on "T" sets Status to 5.
        connect(spBest[i], &QToolButton::clicked, this, [this, tag] { spBestClick(tag); });
        row->addWidget(spBest[i]);
    }
    row->addStretch(1);
    g->addWidget(chkAendStatus, r, 0);
    g->addLayout(row, r++, 1);
    chkAendArchiv = check("chkAendArchiv", QStringLiteral("Archiv"));
    chkArchiv = check("chkArchiv", QStringLiteral("Archivieren"));
    g->addWidget(chkAendArchiv, r, 0);
    g->addWidget(chkArchiv, r++, 1);
    chkAendAuftrag = check("chkAendAuftrag", QStringLiteral("Auftrags-Nr"));
    edAuftrag = edit("edAuftrag");
    edAuftrag->setMaxLength(50);
    g->addWidget(chkAendAuftrag, r, 0);
    g->addWidget(edAuftrag, r++, 1);
    chkAendTermin1 = check("chkAendTermin1", QStringLiteral("Termin"));
    edTermin1 = date("edTermin1");
    g->addWidget(chkAendTermin1, r, 0);
    g->addWidget(edTermin1, r++, 1, Qt::AlignLeft);
    chkAendTermin2 = check("chkAendTermin2", QStringLiteral("Termin bestätigt"));
    edTermin2 = date("edTermin2");
    g->addWidget(chkAendTermin2, r, 0);
    g->addWidget(edTermin2, r++, 1, Qt::AlignLeft);
    chkAendFracht = check("chkAendFracht", QStringLiteral("Fracht"));
    edFracht = edit("edFracht");
    edFracht->setMaxLength(50);
    g->addWidget(chkAendFracht, r, 0);
    g->addWidget(edFracht, r++, 1);
    chkAendBemerkung = check("chkAendBemerkung", QStringLiteral("Bemerkung"));
    edBemerkung = edit("edBemerkung");
    g->addWidget(chkAendBemerkung, r, 0);
    g->addWidget(edBemerkung, r++, 1);
    chkAlleSichtbare = check("chkAlleSichtbare", QStringLiteral("Alle sichtbare Positionen ändern, \nnicht nur die vom gewählten Auftrag"));
    g->addWidget(chkAlleSichtbare, r++, 0, 1, 2);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    g->addLayout(buttons, r++, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnMinimumWidth(1, 240);
    // The form always takes the size its layout asks for and cannot be resized by the user.
    g->setSizeConstraint(QLayout::SetFixedSize);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    // Only the boxes that switch an input are connected. chkArchiv is itself such an input, and
    // chkAlleSichtbare has none.
    for (QCheckBox* c : {chkAendStatus, chkAendArchiv, chkAendAuftrag, chkAendTermin1, chkAendTermin2, chkAendFracht, chkAendBemerkung})
        connect(c, &QCheckBox::toggled, this, [this] { chkAendClick(); });
    // Tab order follows the rows.
    QWidget* prev = chkAendStatus;
    // Each step links a widget to the one before it, so a new input must be inserted here at its
    // place in the row order.
    for (QWidget* w : std::initializer_list<QWidget*>{spBest[0], spBest[1], spBest[2], spBest[3], spBest[4], spBest[5], spBest[6],
                                                     chkAendArchiv, chkArchiv, chkAendAuftrag, edAuftrag, chkAendTermin1, edTermin1,
                                                     chkAendTermin2, edTermin2, chkAendFracht, edFracht, chkAendBemerkung,
                                                     edBemerkung, chkAlleSichtbare, btnOK, btnCancel}) {
        setTabOrder(prev, w);
        prev = w;
    }
    // The toggled signal comes only with a change, so this first call is needed to disable the
    // inputs while all boxes are still unchecked.
    chkAendClick();
    SetFormFontHeight(this);
    frmBestellAenderung = this;
    FormCreated();
}

TfrmBestellAenderung::~TfrmBestellAenderung()
{
    // A form built later takes over the pointer; the check keeps the destruction of an older one
    // from clearing it.
    if (frmBestellAenderung == this) frmBestellAenderung = nullptr;
}

// Presets values only and leaves the chkAend boxes as they are, so without a checked box the
// presets do not reach Choice.
void TfrmBestellAenderung::SetUp(int status, bool archiv, const QString& auftrag)
{
    // Set directly because setChecked does not emit clicked, and spBestClick would not run.
    Status = status;
    // An exclusive group ignores the unchecking of its checked button; checking the match releases
    // the old one. With status 5 only "T" ends up checked. A status that matches no tag leaves the
    // buttons as they were.
    for (TStatusButton* b : spBest) b->setChecked(b->Tag == status);
    chkArchiv->setChecked(archiv);
    edAuftrag->setText(auftrag);
}

// Brings every input in line with its checkbox. It reads the current state of all boxes, so it can
// be called at any time and in any order.
void TfrmBestellAenderung::chkAendClick()
{
    for (TStatusButton* b : spBest) b->setEnabled(chkAendStatus->isChecked());
    chkArchiv->setEnabled(chkAendArchiv->isChecked());
    // The edits show by their colour whether they take part.
    auto paint = [this](QWidget* e, bool on) {
        e->setEnabled(on);
        QPalette p = e->palette();
        // The colours come from the form's palette, not from the edit's own, which was already
        // changed by an earlier call. That way switching on again restores the normal background.
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        e->setPalette(p);
    };
    paint(edAuftrag, chkAendAuftrag->isChecked());
    paint(edTermin1, chkAendTermin1->isChecked());
    paint(edTermin2, chkAendTermin2->isChecked());
    paint(edFracht, chkAendFracht->isChecked());
    paint(edBemerkung, chkAendBemerkung->isChecked());
}

void TfrmBestellAenderung::spBestClick(int status) { Status = status; }

// Starts from a fresh TBestellAenderung and assigns only the fields whose box is checked; the
// others keep their initial value. Texts are taken as typed, untrimmed and possibly empty.
// chkAlleSichtbare is not part of the result and has to be read from the form.
TBestellAenderung TfrmBestellAenderung::Choice() const
{
    TBestellAenderung a;
    if (chkAendStatus->isChecked()) a.Status = Status;
    // Two boxes work together: chkAendArchiv decides whether the flag takes part, chkArchiv gives
    // its value. The first checked and the second unchecked yields false.
    if (chkAendArchiv->isChecked()) a.Archiv = chkArchiv->isChecked();
    if (chkAendAuftrag->isChecked()) a.Auftrag = edAuftrag->text();
    if (chkAendTermin1->isChecked()) a.Termin1 = edTermin1->date();
    if (chkAendTermin2->isChecked()) a.Termin2 = edTermin2->date();
    if (chkAendFracht->isChecked()) a.Fracht = edFracht->text();
    if (chkAendBemerkung->isChecked()) a.Bemerkung = edBemerkung->text();
    return a;
}

/*
 * Builds the label printing form and runs it from choosing a box to printing. Choosing a box fills
 * the compartment list, loads the settings stored with that box, limits the numeric sort orders
 * and refreshes the optional parts grid, in that order, because each step uses what the one before
 * has set up. Settings() turns the widgets into one TLabelSheetSettings, which decides whether
 * printing is possible, drives the print run and is stored as text in kiste.ParEtikett after a
 * successful print. KisteFachList and cboFach belong together: the data of a combo entry is an
 * index into that list, with -1 for the blank entry. A single instance is kept in frmDruckEtikett
 * and reused.
 */
#include "print/labels/fDruckEtikett.h"

#include "common/GridDraw.h"
#include "db/Navigate.h"
#include "common/GridSort.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/LabelPrinter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// Null until spBEtikettClick creates the form; the destructor sets it back to null, so the next
// call builds a new one.
TfrmDruckEtikett* frmDruckEtikett = nullptr;

// Button ids and the order of buttons_ both follow the item list, so the item's position is the
// index used throughout. OnClick is reached on two ways: the clicked signal for the user, which Qt
// does not emit for setChecked, and SetItemIndex for changes from code.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent, const QString& name)
    : QGroupBox(caption, parent)
{
    setObjectName(name);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(2);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        l->addWidget(b);
        buttons_ << b;
        connect(b, &QRadioButton::clicked, this, [this] {
            if (OnClick) OnClick();
        });
    }
}

// Returns -1 while nothing is chosen, which is also the state right after construction.
int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i;
    return -1;
}

// Setting the index that is already chosen returns early and does not run OnClick. Any index
// outside the list clears the choice. OnClick runs once at the end of a real change, so a handler
// that calls this itself has to detach OnClick first, as rGrpSortClick does.
void TRadioGroup::SetItemIndex(int i)
{
    if (i == ItemIndex()) return;
    if (i < 0 || i >= buttons_.size()) {
        // No choice: the exclusive group must let go first.
        QButtonGroup* g = buttons_.isEmpty() ? nullptr : buttons_[0]->group();
        if (g) g->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        if (g) g->setExclusive(true);
    } else
        buttons_[i]->setChecked(true);
    if (OnClick) OnClick();
}

TCheckGroup::TCheckGroup(const QString& caption, const QStringList& items, QWidget* parent, const QString& name, int columns)
    : QGroupBox(caption, parent)
{
    setObjectName(name);
    auto* l = new QGridLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setVerticalSpacing(2);
    // Rounds up so that every item finds a place, filling column by column. With 11 items in 2
    // columns this gives (11 + 1) / 2 = 6 rows: items 0 to 5 go into the first column, item 6 to
    // row 0 of the second.
    const int perColumn = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QCheckBox(items[i], this);
        b->setObjectName(name + QString::number(i));
        l->addWidget(b, i % perColumn, i / perColumn);
        boxes_ << b;
        // Qt emits clicked for user actions but not for setChecked, so SetChecked leaves
        // OnItemClick silent. Code that ticks boxes must bring the print button or the grid up to
        // date itself.
        connect(b, &QCheckBox::clicked, this, [this, i] {
            if (OnItemClick) OnItemClick(i);
        });
    }
}

// These four accessors use at(), so the index must be below the number of items; nothing here
// checks it.
bool TCheckGroup::Checked(int i) const { return boxes_.at(i)->isChecked(); }
void TCheckGroup::SetChecked(int i, bool on) { boxes_.at(i)->setChecked(on); }
bool TCheckGroup::ItemEnabled(int i) const { return boxes_.at(i)->isEnabled(); }
void TCheckGroup::SetItemEnabled(int i, bool on) { boxes_.at(i)->setEnabled(on); }

namespace {

// The buddy is what makes the & shortcut in the caption move the focus to the input field.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    return l;
}

// Real fields take digits with one comma or point, so both 12,5 and 12.5 can be typed; sign
// matters for real fields alone and permits a leading minus. The pattern also accepts an empty
// text or a lone separator, so whoever reads the field has to cope with text that is not a number.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLen, bool real, bool sign = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLen);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(real ? (sign ? QStringLiteral("-?[0-9]*[.,]?[0-9]*") : QStringLiteral("[0-9]*[.,]?[0-9]*"))
                                : QStringLiteral("[0-9]*")),
        e));
    return e;
}

QString DecimalText(double v) { return ProgramFloatText(v); }

}  // namespace

// Creates the widgets with their starting values first and connects the handlers near the end, so
// the initial SetItemIndex and setCurrentIndex calls trigger nothing. State that depends on a
// handler is then set by the explicit cboBarcodeChange call.
TfrmDruckEtikett::TfrmDruckEtikett(QWidget* parent)
    : TForm(parent, QStringLiteral("frmDruckEtikett")), qKiste(QStringLiteral("qKiste")), qData(QStringLiteral("qData")),
      dsData(&qData, QStringLiteral("dsData"))
{
    SetCaption(QStringLiteral("Vanto - Etikettendruck"));
    // Both queries share one connection: that of the application context if there is one, else the
    // default. The helper queries in the other methods take theirs from qKiste as well.
    qKiste.Connection = AppContext().DB ? AppContext().DB : DefaultConnection();
    qData.Connection = qKiste.Connection;
    AttachGenericHandlers(qKiste, false);
    AttachGenericHandlers(qData, false);

    auto* top = new QHBoxLayout(this);
    panLeft = new QWidget(this);
    panLeft->setObjectName(QStringLiteral("panLeft"));
    top->addWidget(panLeft, 0);
    auto* g = new QGridLayout(panLeft);
    g->setContentsMargins(8, 8, 8, 8);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);

    cboKiste = new QComboBox(panLeft);
    cboKiste->setObjectName(QStringLiteral("cboKiste"));
    cboKiste->setMinimumWidth(200);
    lbKiste = Label(QStringLiteral("&Auswahl Kiste"), cboKiste, panLeft, "lbKiste");
    cboFach = new QComboBox(panLeft);
    cboFach->setObjectName(QStringLiteral("cboFach"));
    // Stays disabled until FillFachItems has found at least one place in the chosen box.
    cboFach->setEnabled(false);
    cboFach->setMinimumWidth(140);
    lbFach = Label(QStringLiteral("Auswahl Fach"), cboFach, panLeft, "lbFach");
    spData = new QToolButton(panLeft);
    spData->setObjectName(QStringLiteral("spData"));
    spData->setText(QStringLiteral("➭"));
    spData->setToolTip(QStringLiteral("Anzeige Bauteile"));
    spData->setCheckable(true);
    int r = 0;
    g->addWidget(lbKiste, r, 0);
    g->addWidget(lbFach, r, 2);
    ++r;
    g->addWidget(cboKiste, r, 0, 1, 2);
    g->addWidget(cboFach, r, 2, 1, 1);
    g->addWidget(spData, r, 3);
    ++r;

    rgrpAuswahl = new TRadioGroup(QStringLiteral("&Etikett-Format"),
                                  {QStringLiteral("Individuell"), QStringLiteral("39,5 x 17,5 mm (Standard Sortierkasten)")},
                                  panLeft, QStringLiteral("rgrpAuswahl"));
    g->addWidget(rgrpAuswahl, r, 0, 2, 2);
    edWidth = Edit(panLeft, "edWidth", 10, true);
    edHeight = Edit(panLeft, "edHeight", 10, true);
    lbWidth = Label(QStringLiteral("Etiketten&breite"), edWidth, panLeft, "lbWidth");
    lbHeight = Label(QStringLiteral("Etiketten&höhe"), edHeight, panLeft, "lbHeight");
    // No format is preselected, so the size fields start disabled. rgrpAuswahlClick enables them
    // for item 0, the individual format.
    for (QWidget* w : {static_cast<QWidget*>(edWidth), static_cast<QWidget*>(edHeight),
                       static_cast<QWidget*>(lbWidth), static_cast<QWidget*>(lbHeight)})
        w->setEnabled(false);
    {
        auto* box = new QGridLayout;
        box->addWidget(lbWidth, 0, 0);
        box->addWidget(edWidth, 0, 1);
        box->addWidget(lbHeight, 1, 0);
        box->addWidget(edHeight, 1, 1);
        g->addLayout(box, r, 2, 2, 2);
    }
    r += 2;

    edFontHeigh = new QSpinBox(panLeft);
    edFontHeigh->setObjectName(QStringLiteral("edFontHeigh"));
    // A spin box clamps values to its range, so a stored font size of 40 would come back as 30 in
    // ApplySettings.
    edFontHeigh->setRange(5, 30);
    edFontHeigh->setValue(9);
    lbFontHeigh = Label(QStringLiteral("&Schriftgröße"), edFontHeigh, panLeft, "lbFontHeigh");
    cboFont = new QComboBox(panLeft);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    lbFont = Label(QStringLiteral("S&chriftart"), cboFont, panLeft, "lbFont");
    g->addWidget(lbFontHeigh, r, 0);
    g->addWidget(edFontHeigh, r, 1);
    g->addWidget(lbFont, r, 2);
    g->addWidget(cboFont, r, 3);
    ++r;

    chkGrpFelder = new TCheckGroup(QStringLiteral("Auswahl Felder"),
                                   {QStringLiteral("Kiste"), QStringLiteral("Lager-Nr/Fach"), QStringLiteral("Lager Pos X"),
                                    QStringLiteral("Lager Pos Y"), QStringLiteral("Lager Pos Z"),
                                    QStringLiteral("Bauteil Bezeichnung"), QStringLiteral("Gehäuse/Vari. Bezeichnung"),
                                    QStringLiteral("Gehäuse"), QStringLiteral("ArtikelNr"),
                                    QStringLiteral("Je Etikett nur ein Bauteil"), QStringLiteral("Nur 1 gewähltes Bauteil")},
                                   panLeft, QStringLiteral("chkGrpFelder"), 2);
    // Items 0 to 8 choose what is printed and start ticked. The last two, 9 and 10, restrict the
    // run to single parts and start off.
    for (int i = 0; i <= 8; ++i) chkGrpFelder->SetChecked(i, true);
    g->addWidget(chkGrpFelder, r, 0, 1, 3);
    rGrpAusricht = new TRadioGroup(QStringLiteral("Ausrichtung"), {QStringLiteral("Linksbündig"), QStringLiteral("Mittig")},
                                   panLeft, QStringLiteral("rGrpAusricht"));
    rGrpAusricht->SetItemIndex(1);
    g->addWidget(rGrpAusricht, r, 3, Qt::AlignTop);
    ++r;

    auto* barcode = new QGroupBox(QStringLiteral("Barcode"), panLeft);
    barcode->setObjectName(QStringLiteral("grpBarcode"));
    {
        auto* bl = new QGridLayout(barcode);
        cboBarcode = new QComboBox(barcode);
        cboBarcode->setObjectName(QStringLiteral("cboBarcode"));
        // The position in this list is stored as CodeKind, and cboBarcodeChange treats positions 1
        // to 4 as one-dimensional codes. Reordering or inserting entries would change the meaning
        // of settings already stored with the boxes.
        cboBarcode->addItems({QStringLiteral("kein"), QStringLiteral("2_5 INTERLEAVED"), QStringLiteral("CODE128"),
                              QStringLiteral("EAN13"), QStringLiteral("CODE39"), QStringLiteral("2D")});
        edBarcodeHeigh = new QSpinBox(barcode);
        edBarcodeHeigh->setObjectName(QStringLiteral("edBarcodeHeigh"));
        edBarcodeHeigh->setRange(1, 3);
        cboBarcodeWidth = new QComboBox(barcode);
        cboBarcodeWidth->setObjectName(QStringLiteral("cboBarcodeWidth"));
        cboBarcodeWidth->addItems({QStringLiteral("1/8 mm"), QStringLiteral("1/4 mm"), QStringLiteral("1/2 mm"), QStringLiteral("1 mm")});
        cboBarcodeWidth->setCurrentIndex(1);
        chkMitCodeText = new QCheckBox(QStringLiteral("Mit Barcode als Text"), barcode);
        chkMitCodeText->setObjectName(QStringLiteral("chkMitCodeText"));
        chkMitCodeText->setChecked(true);
        bl->addWidget(Label(QStringLiteral("Code"), cboBarcode, barcode, "lbBarcode"), 0, 0);
        bl->addWidget(cboBarcode, 0, 1);
        bl->addWidget(Label(QStringLiteral("Höhe"), edBarcodeHeigh, barcode, "lbBarcodeHeigh"), 0, 2);
        bl->addWidget(edBarcodeHeigh, 0, 3);
        bl->addWidget(Label(QStringLiteral("Breite"), cboBarcodeWidth, barcode, "lbBarcodeWidth"), 1, 0);
        bl->addWidget(cboBarcodeWidth, 1, 1);
        bl->addWidget(chkMitCodeText, 1, 2, 1, 2);
    }
    g->addWidget(barcode, r, 0, 1, 4);
    ++r;

    // The order matters: the numeric variants sit exactly two places after their plain
    // counterparts, and rGrpSortClick and TestSort subtract 2 to get from one to the other.
    rGrpSort = new TRadioGroup(QStringLiteral("Sortierung"),
                               {QStringLiteral("Horizontal"), QStringLiteral("Vertikal"), QStringLiteral("Horizontal numerisch"),
                                QStringLiteral("Vertikal numerisch")},
                               panLeft, QStringLiteral("rGrpSort"));
    rGrpSort->SetItemIndex(0);
    g->addWidget(rGrpSort, r, 0, 1, 2);
    // The four positions match GroupBy[0..3] in the settings, and positions 1 to 3 match the X, Y
    // and Z axes in RefreshData.
    chkGroupBy = new TCheckGroup(QStringLiteral("Gruppierung anhand"),
                                 {QStringLiteral("LagerNr/Fach"), QStringLiteral("Lager Pos X"), QStringLiteral("Lager Pos Y"),
                                  QStringLiteral("Lager Pos Z")},
                                 panLeft, QStringLiteral("chkGroupBy"));
    chkGroupBy->SetChecked(0, true);
    g->addWidget(chkGroupBy, r, 2, 1, 2);
    ++r;

    {
        auto* sheet = new QGroupBox(QStringLiteral("Bogen"), panLeft);
        sheet->setObjectName(QStringLiteral("grpBogen"));
        auto* sl = new QGridLayout(sheet);
        edWidthCount = Edit(sheet, "edWidthCount", 5, false);
        edHeightCount = Edit(sheet, "edHeightCount", 5, false);
        edVersX = Edit(sheet, "edVersX", 10, true, true);
        edVersY = Edit(sheet, "edVersY", 10, true, true);
        edVersAnz = Edit(sheet, "edVersAnz", 10, false);
        chkRaster = new QCheckBox(QStringLiteral("Raster"), sheet);
        chkRaster->setObjectName(QStringLiteral("chkRaster"));
        chkRaster->setChecked(true);
        sl->addWidget(Label(QStringLiteral("Anzahl"), edWidthCount, sheet, "lbAnzahl"), 0, 0);
        sl->addWidget(edWidthCount, 0, 1);
        sl->addWidget(new QLabel(QStringLiteral("x"), sheet), 0, 2);
        sl->addWidget(edHeightCount, 0, 3);
        sl->addWidget(chkRaster, 0, 5);
        sl->addWidget(Label(QStringLiteral("Versatz X/Y/Start"), edVersX, sheet, "lbVersatz"), 1, 0);
        sl->addWidget(edVersX, 1, 1);
        sl->addWidget(new QLabel(QStringLiteral("/"), sheet), 1, 2);
        sl->addWidget(edVersY, 1, 3);
        sl->addWidget(new QLabel(QStringLiteral("mm"), sheet), 1, 4);
        sl->addWidget(edVersAnz, 1, 5);
        sl->addWidget(new QLabel(QStringLiteral("Nummer"), sheet), 1, 6);
        for (QLineEdit* e : {edWidthCount, edHeightCount, edVersX, edVersY, edVersAnz}) e->setMaximumWidth(60);
        sl->setColumnStretch(7, 1);
        g->addWidget(sheet, r, 0, 1, 4);
        ++r;
    }

    btnPrint = new QPushButton(QStringLiteral("Drucken"), panLeft);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    // Enabled by CheckBtnPrintEnable once the settings and the chosen box allow a print.
    btnPrint->setEnabled(false);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), panLeft);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    {
        auto* bl = new QHBoxLayout;
        bl->addStretch(1);
        bl->addWidget(btnPrint);
        bl->addWidget(btnAbbruch);
        g->addLayout(bl, r, 0, 1, 4);
        ++r;
    }
    memLog = new QPlainTextEdit(panLeft);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    // Shown from debug level 1 on; btnPrintClick appends the run's log to it even while it is
    // hidden.
    memLog->setVisible(LabelContext().DebugMode >= 1);
    g->addWidget(memLog, r, 0, 1, 4);
    g->setRowStretch(r + 1, 1);

    grdData = new TDBGrid(this, QStringLiteral("grdData"));
    grdData->SetDataSource(&dsData);
    grdData->SetReadOnly(true);
    grdData->setVisible(false);
    grdData->setMinimumWidth(480);
    top->addWidget(grdData, 1);
    // Title clicks sort, moved and sized columns are kept; the sort column is coloured.
    if (!grdData->OnTitleClick) AttachGridHandlers(grdData);
    // The order counts: the colour for the sort column has to be on the canvas before FillRect
    // uses it, and the cell text comes last because the fill would otherwise paint over it.
    grdData->OnDrawColumnCell = [](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                   TGridCanvas& canvas) {
        SetGridDrawColorSort(g, field, state, canvas);
        canvas.FillRect(rect);
        g->DefaultDrawColumnCell(rect, dataCol, field, state);
    };

    // Fonts: the printer's (Qt offers one font list for screen and printer).
    const QStringList fonts = QFontDatabase::families();
    cboFont->addItems(fonts);
    if (fonts.isEmpty()) {
        cboFont->hide();
        lbFont->hide();
    }
    // Prefers Arial, then the application's own font, then the first in the list; an empty list
    // gives index -1.
    int fi = int(fonts.indexOf(QStringLiteral("Arial")));
    if (fi < 0) fi = int(fonts.indexOf(QFont().family()));
    cboFont->setCurrentIndex(fi >= 0 ? fi : (fonts.isEmpty() ? -1 : 0));

    // currentIndexChanged also fires when code changes the index, unlike the clicked signals of
    // the groups. Methods that rebuild a combo therefore hold a QSignalBlocker while they do so.
    connect(cboKiste, &QComboBox::currentIndexChanged, this, [this] { cboKisteChange(); });
    connect(cboFach, &QComboBox::currentIndexChanged, this, [this] {
        if (spData->isChecked()) RefreshData();
    });
    chkGroupBy->OnItemClick = [this](int) {
        if (spData->isChecked()) RefreshData();
    };
    chkGrpFelder->OnItemClick = [this](int) { CheckBtnPrintEnable(); };
    // textChanged fires for setText too, so sizes filled in by rgrpAuswahlClick or ApplySettings
    // also update the print button.
    for (QLineEdit* e : {edWidth, edHeight}) connect(e, &QLineEdit::textChanged, this, [this] { CheckBtnPrintEnable(); });
    connect(cboBarcode, &QComboBox::currentIndexChanged, this, [this] { cboBarcodeChange(); });
    rgrpAuswahl->OnClick = [this] { rgrpAuswahlClick(); };
    rGrpSort->OnClick = [this] { rGrpSortClick(); };
    connect(spData, &QToolButton::toggled, this, [this] { spDataClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Hides the form without destroying it, so its current entries are still there when
    // spBEtikettClick shows it again.
    connect(btnAbbruch, &QPushButton::clicked, this, [this] { hide(); });
    grdData->OnDblClick = [this](TDBGrid*) { grdDataDblClick(); };
    cboBarcodeChange();
    setTabOrder(cboKiste, cboFach);
    FormCreated();
}

TfrmDruckEtikett::~TfrmDruckEtikett()
{
    if (frmDruckEtikett == this) frmDruckEtikett = nullptr;
}

// Reads the ID stored as item data by FormActivate. With no box chosen the result is 0, and
// callers take anything not above 0 as no box.
qint64 TfrmDruckEtikett::KisteID() const
{
    return cboKiste->currentIndex() >= 0 ? cboKiste->currentData().toLongLong() : 0;
}

// Takes a snapshot of the widgets. Sizes, counts and offsets stay as typed text and are not
// converted here. The loop limits 11 and 4 must match the item lists of chkGrpFelder and
// chkGroupBy, because Checked does not tolerate an index past the end.
TLabelSheetSettings TfrmDruckEtikett::Settings() const
{
    TLabelSheetSettings s;
    s.Format = rgrpAuswahl->ItemIndex();
    s.Width = edWidth->text();
    s.Height = edHeight->text();
    s.FontSize = edFontHeigh->value();
    s.FontName = cboFont->currentText();
    s.Ausricht = rGrpAusricht->ItemIndex();
    for (int i = 0; i < 11; ++i) s.Felder[i] = chkGrpFelder->Checked(i);
    s.CodeKind = cboBarcode->currentIndex();
    s.BarcodeHeight = edBarcodeHeigh->value();
    s.BarcodeWidth = cboBarcodeWidth->currentIndex();
    s.MitCodeText = chkMitCodeText->isChecked();
    s.WidthCount = edWidthCount->text();
    s.HeightCount = edHeightCount->text();
    s.Sort = rGrpSort->ItemIndex();
    s.Raster = chkRaster->isChecked();
    s.VersX = edVersX->text();
    s.VersY = edVersY->text();
    s.VersAnz = edVersAnz->text();
    for (int i = 0; i < 4; ++i) s.GroupBy[i] = chkGroupBy->Checked(i);
    return s;
}

// The inverse of Settings(), to be called after FillFachItems, since the grouping options depend
// on what is enabled for the box. Ticks set here raise no click handler, so KisteParamLoad follows
// up with cboBarcodeChange and TestSort.
void TfrmDruckEtikett::ApplySettings(const TLabelSheetSettings& s)
{
    // Comes before the size texts because a change to format 1 makes rgrpAuswahlClick write the
    // standard size. Stored sizes are then put back for format 0 alone.
    rgrpAuswahl->SetItemIndex(s.Format);
    if (s.Format == 0) {
        edWidth->setText(s.Width);
        edHeight->setText(s.Height);
    }
    edFontHeigh->setValue(s.FontSize);
    // A font that is not installed on this machine leaves the current choice in place.
    const int fi = cboFont->findText(s.FontName);
    if (fi >= 0) cboFont->setCurrentIndex(fi);
    cboBarcode->setCurrentIndex(s.CodeKind);
    edBarcodeHeigh->setValue(s.BarcodeHeight);
    cboBarcodeWidth->setCurrentIndex(s.BarcodeWidth);
    chkMitCodeText->setChecked(s.MitCodeText);
    rGrpAusricht->SetItemIndex(s.Ausricht);
    for (int i = 0; i < 11; ++i) chkGrpFelder->SetChecked(i, s.Felder[i]);
    edWidthCount->setText(s.WidthCount);
    rGrpSort->SetItemIndex(s.Sort);
    edHeightCount->setText(s.HeightCount);
    chkRaster->setChecked(s.Raster);
    edVersX->setText(s.VersX);
    edVersY->setText(s.VersY);
    edVersAnz->setText(s.VersAnz);
    // A grouping stored earlier is dropped if the box no longer has a place using it, for example
    // Lager Pos Z after the last Z position was removed.
    for (int i = 0; i < 4; ++i) chkGroupBy->SetChecked(i, s.GroupBy[i] && chkGroupBy->ItemEnabled(i));
}

void TfrmDruckEtikett::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    FormActivate();
}

// ActivationChange arrives both when the window gains and when it loses activation; the
// isActiveWindow test keeps the reload to the first case. The box list thus follows changes made
// in other windows.
void TfrmDruckEtikett::changeEvent(QEvent* e)
{
    TForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Rebuilds the box list with boxes that have at least one row with a storage place, then selects
// the former box again by its name. If that name is gone, no box is chosen and the grouping
// options are disabled.
void TfrmDruckEtikett::FormActivate()
{
    qKiste.Close();
    qKiste.SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste ORDER BY Bezeichnung"));
    qKiste.Open();
    const QString remembered = cboKiste->currentText();
    // Holds until the method ends, so refilling and reselecting do not run cboKisteChange.
    // Otherwise each activation would reload the stored settings over what the user has just
    // entered.
    QSignalBlocker block(cboKiste);
    cboKiste->clear();
    auto probe = CreateROQuery(qKiste.Connection);
    probe->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE ( ((LagerNr IS NOT NULL) AND NOT(LagerNr = :Empty ))\n"
                                      " OR (LagerPosX IS NOT NULL) OR (LagerPosY IS NOT NULL) OR (LagerPosZ IS NOT NULL) )\n"
                                      "AND Kiste_ID = :KisteID"));
    // One row is enough, as the loop below asks merely whether the box has any such row. The same
    // query is closed, bound anew and reopened for each box.
    SQLAddLimit1RO(*probe, qKiste.Connection ? qKiste.Connection->Kind() : 0);
    QList<QPair<QString, qint64>> boxes;
    for (qKiste.First(); !qKiste.Eof(); qKiste.Next()) {
        probe->Close();
        probe->ParamByName(QStringLiteral("Empty"))->SetValue(QStringLiteral(""));  // empty text, not NULL
        probe->ParamByName(QStringLiteral("KisteID"))->SetValue(qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        probe->Open();
        if (!probe->IsEmpty())
            boxes << qMakePair(qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                               qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
    // Sorts again without regard to case, whatever collation the database used; names that differ
    // in case alone keep their query order. The comparison goes by character code and not by
    // locale, so "Öl" comes after "Zange".
    std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [name, id] : boxes) cboKiste->addItem(name, id);
    cboKiste->setCurrentIndex(cboKiste->findText(remembered));
    if (cboKiste->currentIndex() < 0)
        for (int i = 0; i < chkGroupBy->Count(); ++i) chkGroupBy->SetItemEnabled(i, false);
}

// Puts the compartment combo back to its blank entry, then follows the new box step by step. The
// grid comes last because it filters by the grouping ticks that KisteParamLoad may have changed.
void TfrmDruckEtikett::cboKisteChange()
{
    {
        // Without the blocker, clearing the combo would refresh the grid while KisteFachList still
        // holds the places of the previous box.
        QSignalBlocker block(cboFach);
        cboFach->clear();
        cboFach->addItem(QString(), -1);
        cboFach->setCurrentIndex(0);
    }
    // The grouping options follow the places of this box before its settings are read.
    FillFachItems();
    KisteParamLoad();
    CheckBtnPrintEnable();
    if (spData->isChecked()) RefreshData();
}

// Rebuilds KisteFachList and appends one entry per place to cboFach, which the caller must have
// reset to its blank entry. It also decides which grouping options make sense for the box: an
// option is enabled if at least one place uses that part of the address.
void TfrmDruckEtikett::FillFachItems()
{
    KisteFachList.clear();
    const qint64 id = KisteID();
    bool nr = false, x = false, y = false, z = false;
    if (id > 0) {
        auto q = CreateROQuery(qKiste.Connection);
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT LagerNr, LagerPosX, LagerPosY, LagerPosZ FROM bauteilkiste\n"
                                      "WHERE Kiste_ID= :KisteID\nORDER BY LagerNr, LagerPosX, LagerPosY, LagerPosZ"));
        q->ParamByName(QStringLiteral("KisteID"))->SetValue(id);
        q->Open();
        QSignalBlocker block(cboFach);
        for (; !q->Eof(); q->Next()) {
            TKisteFach f = KisteFachFromRow(q.get());
            // An empty LagerNr counts as missing, so NULL and empty text are treated alike when
            // the options are worked out and in StockRowSaved.
            if (f.LagerNr.isEmpty()) f.LagerNrNull = true;
            f.Kiste_ID = int(id);
            QString text;
            BuildFachText1(text, q.get());
            KisteFachList << f;
            // The data is the index in KisteFachList. The first place has data 0 but sits at combo
            // index 1, after the blank entry, so the two indexes must not be mixed up.
            cboFach->addItem(text, int(KisteFachList.size()) - 1);
            nr = nr || !f.LagerNrNull;
            x = x || !f.LagerPosXNull;
            y = y || !f.LagerPosYNull;
            z = z || !f.LagerPosZNull;
        }
    }
    // The blank entry alone makes a count of 1, so more than 1 means there is a real place to
    // choose.
    cboFach->setEnabled(cboFach->count() > 1);
    const bool on[4] = {nr, x, y, z};
    for (int i = 0; i < 4; ++i) {
        chkGroupBy->SetItemEnabled(i, on[i]);
        // Disabling alone would not be enough: Checked does not look at the enabled state, so a
        // tick left behind would still filter the grid and reach the print run.
        if (!on[i]) chkGroupBy->SetChecked(i, false);
    }
}

// Reloads the places of the same box and keeps the chosen one by its text; if that text is gone,
// the blank entry stays selected. Signals are blocked throughout, so the grid is not refreshed
// from here.
void TfrmDruckEtikett::FillcboFach()
{
    const QString remembered = cboFach->currentText();
    {
        QSignalBlocker block(cboFach);
        cboFach->clear();
        cboFach->addItem(QString(), -1);
        cboFach->setCurrentIndex(0);
    }
    FillFachItems();
    QSignalBlocker block(cboFach);
    const int i = cboFach->findText(remembered);
    if (i > 0) cboFach->setCurrentIndex(i);
}

// Takes the place of a stock row that has been saved and rebuilds the combo if that place is new
// to the chosen box. Places of other boxes and places already listed change nothing.
void TfrmDruckEtikett::StockRowSaved(const TKisteFach& place)
{
    if (place.Kiste_ID <= 0 || place.Kiste_ID != KisteID()) return;
    TKisteFach f = place;
    // The same normalisation as in FillFachItems; without it an empty LagerNr could look different
    // from its own entry in the list.
    if (f.LagerNr.isEmpty()) f.LagerNrNull = true;
    for (const TKisteFach& known : KisteFachList) {
        TKisteFach k = known;
        // Gives both sides the same box, so the box cannot make the comparison fail.
        k.Kiste_ID = f.Kiste_ID;
        if (k.SamePlace(f)) return;
    }
    FillcboFach();
}

// Height, width and code text apply to positions 1 to 4; they are disabled for "kein" (0) and "2D"
// (5). KisteParamLoad calls this directly as well, because the combo sends no signal when the
// stored kind equals the current one.
void TfrmDruckEtikett::cboBarcodeChange()
{
    const int k = cboBarcode->currentIndex();
    const bool oneD = k >= 1 && k <= 4;
    edBarcodeHeigh->setEnabled(oneD);
    cboBarcodeWidth->setEnabled(oneD);
    chkMitCodeText->setEnabled(oneD);
    CheckBtnPrintEnable();
}

// Item 1 writes the standard size into the locked fields. Going back to item 0 unlocks them with
// those numbers still in place as a starting point; their text has not changed then, hence the
// explicit check at the end.
void TfrmDruckEtikett::rgrpAuswahlClick()
{
    const bool individual = rgrpAuswahl->ItemIndex() == 0;
    for (QWidget* w : {static_cast<QWidget*>(edWidth), static_cast<QWidget*>(edHeight),
                       static_cast<QWidget*>(lbWidth), static_cast<QWidget*>(lbHeight)})
        w->setEnabled(individual);
    if (rgrpAuswahl->ItemIndex() == 1) {
        edWidth->setText(DecimalText(StandardLabelWidth));
        edHeight->setText(DecimalText(StandardLabelHeight));
    }
    CheckBtnPrintEnable();
}

// rGrpSortTag is the highest sort index permitted: 3 for all four, 1 for the two plain ones, 0 for
// not yet tested, which is taken as 3. A forbidden numeric choice falls back to the plain one of
// the same direction: with a limit of 1, clicking 3 (vertical numeric) ends at 3 - 2 = 1
// (vertical).
void TfrmDruckEtikett::rGrpSortClick()
{
    if (rGrpSortTag == 0) rGrpSortTag = 3;
    const int i = rGrpSort->ItemIndex();
    // SetItemIndex runs OnClick, which would enter this method again, so the handler is taken out
    // during the correction and put back afterwards.
    auto onClick = std::move(rGrpSort->OnClick);
    rGrpSort->OnClick = nullptr;
    if (i > rGrpSortTag) rGrpSort->SetItemIndex(i - 2);
    else if (i < 0) rGrpSort->SetItemIndex(rGrpSortTag);
    rGrpSort->OnClick = std::move(onClick);
}

// Permits the numeric orders if every LagerNr of the box can be read as a hexadecimal number once
// spaces are removed. "1 A" becomes 1A and passes, "R12" does not, and a single missing number or
// the value 9999999 rules them out for the whole box. With no box chosen, or a box without rows,
// all four orders remain available.
void TfrmDruckEtikett::TestSort()
{
    rGrpSortTag = 3;
    const qint64 id = KisteID();
    if (id > 0) {
        auto q = CreateROQuery(qKiste.Connection);
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT LagerNr FROM bauteilkiste WHERE Kiste_ID= :KisteID"));
        q->ParamByName(QStringLiteral("KisteID"))->SetValue(id);
        q->Open();
        bool all = true;
        for (; !q->Eof(); q->Next()) {
            QString nr = q->Fields(0)->AsString();
            nr.remove(QLatin1Char(' '));
            bool ok = false;
            const qint64 v = nr.toLongLong(&ok, 16);
            if (nr.isEmpty() || !ok || v == 9999999) all = false;
        }
        rGrpSortTag = all ? 3 : 1;
    }
    // Brings a selection made earlier, perhaps just loaded from the box, within the new limit.
    if (rGrpSort->ItemIndex() > rGrpSortTag) {
        auto onClick = std::move(rGrpSort->OnClick);
        rGrpSort->OnClick = nullptr;
        rGrpSort->SetItemIndex(rGrpSort->ItemIndex() - 2);
        rGrpSort->OnClick = std::move(onClick);
    }
}

// Has to run after each change to the format, size, fields, barcode or box, since those decide
// whether a print is possible.
void TfrmDruckEtikett::CheckBtnPrintEnable()
{
    btnPrint->setEnabled(LabelPrintPossible(Settings(), cboKiste->currentIndex() >= 0));
}

// Loads the settings stored with the chosen box. A box with no stored text keeps what the form
// shows, so the settings of the previous box carry over.
void TfrmDruckEtikett::KisteParamLoad()
{
    const qint64 id = KisteID();
    if (id > 0) {
        auto q = CreateROQuery(qKiste.Connection);
        q->SQL.SetText(QStringLiteral("SELECT ID, ParEtikett FROM kiste WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        const QString text = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("ParEtikett"))->AsString();
        if (!text.isEmpty()) {
            TLabelSheetSettings s = Settings();
            if (!ParseLabelSettings(text, s)) s = TLabelSheetSettings();  // unreadable: the defaults
            ApplySettings(s);
        }
    }
    // Both run even if nothing was loaded: the barcode fields must match the combo, and the sort
    // order must be checked against this box's own numbers, which may not allow the stored choice.
    cboBarcodeChange();
    TestSort();
}

// Stores the settings in the box's own record, called after a successful print. It does nothing in
// read-only mode, without a box, or if the record or field cannot be written.
void TfrmDruckEtikett::KisteParamSave()
{
    const qint64 id = KisteID();
    if (AppContext().ReadOnlyMode || id <= 0) return;
    auto q = CreateQuery(qKiste.Connection);
    q->SQL.SetText(QStringLiteral("SELECT ID, ParEtikett FROM kiste WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    TField* f = q->FindField(QStringLiteral("ParEtikett"));
    if (q->IsEmpty() || !f || q->ReadOnly() || f->ReadOnly()) return;
    const QString text = LabelSettingsText(Settings());
    // Identical settings cause no write, so printing repeatedly does not touch the record.
    if (text == f->AsString()) return;
    q->Edit();
    f->SetAsString(text);
    q->Post();
}

void TfrmDruckEtikett::spDataClick()
{
    if (spData->isChecked()) {
        // With no grouping ticked, RefreshData would add no condition for the chosen compartment
        // and show the whole box, so LagerNr/Fach is ticked as the minimum.
        if (!chkGroupBy->Checked(1) && !chkGroupBy->Checked(2) && !chkGroupBy->Checked(3)) chkGroupBy->SetChecked(0, true);
        grdData->setVisible(true);
        RefreshData();
        resize(panLeft->sizeHint().width() + 490, height());
        // The wider form stays on its screen.
        if (QScreen* sc = screen()) {
            // Moves the form left just far enough, but not past the left edge. On a screen from 0
            // to 1919, a frame 1100 wide at x = 1000 ends at 2099 and is moved to 1919 - 1100 =
            // 819.
            const QRect avail = sc->availableGeometry();
            if (frameGeometry().right() > avail.right()) move(qMax(avail.left(), avail.right() - frameGeometry().width()), y());
        }
    } else {
        grdData->setVisible(false);
        // A closed query also tells btnPrintClick that no row is chosen and spBEtikettClick that
        // there is nothing to reload.
        qData.Close();
        resize(panLeft->sizeHint().width() + 16, height());
    }
}

// Lists the stock rows of the chosen box, narrowed to the chosen compartment if there is one. The
// SQL text and its bound values are collected side by side, and the values are set once the text
// is complete and the parameters exist.
void TfrmDruckEtikett::RefreshData()
{
    qData.Close();
    // The left joins keep a stock row in the list even if it has no variant, part or housing;
    // those columns are then NULL.
    QStringList sql{QStringLiteral("SELECT b.ID, k.LagerNr, k.LagerPosX, k.LagerPosY, k.LagerPosZ,"),
                    QStringLiteral("b.Bezeichnung AS Bezeichnung, v.Bezeichnung AS LBezeichnung,"),
                    QStringLiteral("c.Bezeichnung AS Gehause, v.ArtikelNr AS ArtikelNr,"),
                    QStringLiteral("k.ID AS KID, v.ID AS VID"),
                    QStringLiteral("FROM bauteilkiste k"),
                    QStringLiteral("LEFT JOIN bauteilvariante v ON (v.ID = k.BauteilVariante_ID)"),
                    QStringLiteral("LEFT JOIN bauteil b ON (b.ID = k.Bauteil_ID)"),
                    QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)"),
                    QStringLiteral("WHERE Kiste_ID = :KisteID")};
    QList<QPair<QString, QVariant>> binds{{QStringLiteral("KisteID"), KisteID()}};
    // Combo index 0 is the blank entry and means the whole box; beyond that the item data leads to
    // the place in KisteFachList.
    const int fi = cboFach->currentIndex() > 0 ? cboFach->currentData().toInt() : -1;
    if (fi >= 0 && fi < KisteFachList.size()) {
        const TKisteFach& f = KisteFachList[fi];
        // Each part of the address filters only if its grouping is ticked. For a place A1 with X =
        // 2 and Y = 3 and just LagerNr/Fach ticked, all rows in A1 appear, whatever their
        // position.
        if (chkGroupBy->Checked(0)) {
            sql << QStringLiteral("AND (k.LagerNr = :LagerNr ")
                << (f.LagerNr.isEmpty() ? QStringLiteral(" OR k.LagerNr IS NULL)") : QStringLiteral(" )"));
            // an empty place must match empty texts, so bind text, never NULL
            binds << qMakePair(QStringLiteral("LagerNr"), QVariant(f.LagerNr.isEmpty() ? QStringLiteral("") : f.LagerNr));
        }
        const struct {
            const char* col;
            bool null;
            int v;
        } axes[] = {{"LagerPosX", f.LagerPosXNull, f.LagerPosX}, {"LagerPosY", f.LagerPosYNull, f.LagerPosY},
                    {"LagerPosZ", f.LagerPosZNull, f.LagerPosZ}};
        for (int i = 0; i < 3; ++i) {
            if (!chkGroupBy->Checked(i + 1)) continue;
            const QString col = QLatin1String(axes[i].col);
            // In SQL a comparison with NULL is not true even for NULL, so a missing position needs
            // IS NULL and binds no value.
            if (axes[i].null) sql << QStringLiteral("AND (k.%1 IS NULL) ").arg(col);
            else {
                sql << QStringLiteral("AND (k.%1 = :%1) ").arg(col);
                binds << qMakePair(col, QVariant(axes[i].v));
            }
        }
    }
    sql << QStringLiteral("ORDER BY LagerNr, LagerPosX, LagerPosY, LagerPosZ, Bezeichnung, LBezeichnung, Gehause, ArtikelNr");
    qData.SQL.SetText(sql.join(QLatin1Char('\n')));
    for (const auto& [n, v] : binds) qData.ParamByName(n)->SetValue(v);
    qData.Open();
    // Hidden but still selected: btnPrintClick reads all three to identify the chosen row, and
    // grdDataDblClick needs ID to open the part.
    for (const char* hidden : {"ID", "KID", "VID"})
        if (TField* f = qData.FindField(QLatin1String(hidden))) f->SetVisible(false);
    // Titles that fit the narrow position columns.
    for (const char* axis : {"X", "Y", "Z"})
        if (TField* f = qData.FindField(QStringLiteral("LagerPos") + QLatin1String(axis)))
            f->SetDisplayLabel(QStringLiteral("Pos ") + QLatin1String(axis));
    // LagerNr 7 characters, numbers 8, nothing wider than 11.
    const int ch = grdData->fontMetrics().averageCharWidth();
    // Counts visible fields only, as the header sections are numbered without the hidden ones.
    int col = 0;
    for (int i = 0; i < qData.FieldCount(); ++i) {
        TField* f = qData.Fields(i);
        if (!f->Visible()) continue;
        int chars = qMin(11, f->DisplayWidth());
        if (f->FieldName().compare(QLatin1String("LagerNr"), Qt::CaseInsensitive) == 0) chars = 7;
        else if (f->DataType() == TFieldType::ftInteger || f->DataType() == TFieldType::ftLargeint) chars = 8;
        // With an average character width of 7 pixels, a text field 40 characters wide is cut to
        // 11 and gets 11 * 7 + 12 = 89 pixels; LagerNr gets 7 * 7 + 12 = 61.
        grdData->horizontalHeader()->resizeSection(col++, chars * ch + 12);
    }
}

// Opens the part of the current row. The ID comes through a left join, so rows that yield no ID
// above 0 are ignored.
void TfrmDruckEtikett::grdDataDblClick()
{
    if (!qData.Active() || qData.IsEmpty()) return;
    const qint64 id = qData.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id > 0) Navigator().Go(TNavTarget::Part, id);
}

// Takes over a changed box name without altering the selection or running cboKisteChange. The new
// text matters beyond display, because FormActivate finds the selected box again by its name.
void TfrmDruckEtikett::TestKisteItem(const QString& name, qint64 id)
{
    if (id > 0 && !name.isEmpty()) {
        const int i = cboKiste->findData(id);
        if (i >= 0) cboKiste->setItemText(i, name);
    }
    TestSort();
}

// If the removed entry was the selected one, the combo changes its index and cboKisteChange runs
// through the signal, so the places and settings follow.
void TfrmDruckEtikett::DeleteKisteItem(qint64 id)
{
    if (id >= 1) {
        const int i = cboKiste->findData(id);
        if (i >= 0) cboKiste->removeItem(i);
    }
    TestSort();
}

// Collects the settings, compartment and chosen grid row, prints, and then takes the results back
// into the form. Missing sizes, a missing box or a cancelled dialog end it before anything has
// been changed.
void TfrmDruckEtikett::btnPrintClick()
{
    TLabelSheetSettings s = Settings();
    if (LabelMm(s.Width) <= 0 || LabelMm(s.Height) <= 0 || KisteID() <= 0) return;
    QPrinter& printer = LabelPrinter();
    if (!ShowPrintDialog(printer, this)) return;
    QStringList log;
    TLabelSheetRun run(qKiste.Connection, s, KisteID(), cboKiste->currentText());
    run.MemLog = &log;
    const int fi = cboFach->currentIndex() > 0 ? cboFach->currentData().toInt() : -1;
    if (fi >= 0 && fi < KisteFachList.size()) {
        run.HasFach = true;
        run.Fach = KisteFachList[fi];
    }
    // The current grid row counts as the chosen part while the list is open. KID identifies the
    // stock row itself, which ID cannot do when the same part lies in several places.
    if (qData.Active() && !qData.IsEmpty()) {
        run.HasChosenRow = true;
        run.ChosenID = qData.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        run.ChosenKID = qData.FieldByName(QStringLiteral("KID"))->AsLargeInt();
        run.ChosenVID = qData.FieldByName(QStringLiteral("VID"))->AsLargeInt();
    }
    LastRun = run.Print(printer);
    for (const QString& l : log) memLog->appendPlainText(l);
    if (!s.GroupBy[1] && !s.GroupBy[2] && !s.GroupBy[3]) chkGroupBy->SetChecked(0, true);
    // Written back before KisteParamSave, which reads the widgets again, so the values left in s
    // after the run are the ones stored with the box.
    edVersX->setText(s.VersX);
    edVersY->setText(s.VersY);
    edVersAnz->setText(s.VersAnz);
    edVersAnzTag = run.VersAnzTag;
    if (LastRun.printed) KisteParamSave();
}

// Entry point for opening the form; owner becomes the parent only when the form is first created.
// A visible form is brought to the front, a hidden one is shown, and showEvent then reloads the
// box list.
TfrmDruckEtikett* spBEtikettClick(QWidget* owner)
{
    if (!frmDruckEtikett) frmDruckEtikett = new TfrmDruckEtikett(owner);
    TfrmDruckEtikett* f = frmDruckEtikett;
    if (f->qData.Active()) {
        // Reopening fetches fresh data with the same SQL and bound values but loses the cursor, so
        // the part is remembered first and looked up again afterwards.
        const qint64 id = f->qData.IsEmpty() ? 0 : f->qData.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        f->qData.Close();
        f->qData.Open();
        f->qData.Locate(QStringLiteral("ID"), id);
    }
    if (f->isVisible()) {
        f->raise();
        f->activateWindow();
    } else
        f->show();
    return f;
}

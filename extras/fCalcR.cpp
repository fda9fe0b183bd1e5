/*
 * Builds the voltage divider window and keeps its two independent halves up to date. In the upper
 * half a change of either voltage runs edUChange, which works out the result columns row by row;
 * column R2 comes from the E12 series until UpdateWerte replaces it with a list. In the lower half
 * an edit runs edTestChange, which passes the four fields and their Fix boxes to DividerCheck and
 * writes the results back, with writing_ keeping those writes from starting another round.
 * chkFixChange keeps the boxes and fixOrder_ in step.
 */
#include "extras/fCalcR.h"

#include "common/CalcEdit.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

static QLineEdit* NumberEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* ed = new QLineEdit(text, parent);
    ed->setObjectName(QLatin1String(name));
    InstallNumberEdit(ed, TNumberEditKind::Float);
    return ed;
}

TfrmCalcR::TfrmCalcR(QWidget* owner) : TForm(owner, QStringLiteral("frmCalcR"))
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Widerstandsteiler"));
    auto* lay = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("Berechnung Widerstands Spannungsteiler"), this);
    head->setObjectName(QStringLiteral("lbHead"));
    QFont hf = head->font();
    hf.setBold(true);
    head->setFont(hf);
    lay->addWidget(head);

    auto* top = new QGridLayout;
    edUGes = NumberEdit(this, "edUGes", QStringLiteral("5"));
    edUFB = NumberEdit(this, "edUFB", QString());
    auto* lbU = new QLabel(QStringLiteral("Uges"), this);
    auto* lbF = new QLabel(QStringLiteral("Ufb"), this);
    lbU->setBuddy(edUGes);
    lbF->setBuddy(edUFB);
    top->addWidget(lbU, 0, 0);
    top->addWidget(edUGes, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("V"), this), 0, 2);
    top->addWidget(lbF, 0, 3);
    top->addWidget(edUFB, 0, 4);
    top->addWidget(new QLabel(QStringLiteral("V"), this), 0, 5);
    spOption = new QToolButton(this);
    spOption->setObjectName(QStringLiteral("spOption"));
    spOption->setText(QStringLiteral("..."));
    popOption = new QMenu(this);
    popOption->setObjectName(QStringLiteral("popOption"));
    QAction* mnWahlR = popOption->addAction(QStringLiteral("Auswahl TecData Widerstandswert"));
    mnWahlR->setObjectName(QStringLiteral("mnWahlR"));
    top->setColumnStretch(6, 1);
    top->addWidget(spOption, 0, 7);
    lay->addLayout(top);

    grdCalc = new QTableWidget(12, 4, this);
    grdCalc->setObjectName(QStringLiteral("grdCalc"));
    grdCalc->setHorizontalHeaderLabels({QStringLiteral("R2"), QStringLiteral("I"), QStringLiteral("R1"), QStringLiteral("Tol %")});
    grdCalc->verticalHeader()->hide();
    grdCalc->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdCalc->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdCalc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCalc->setMinimumHeight(12 * 22 + 26);
    FillGridE12();
    lay->addWidget(grdCalc, 1);

    auto* box = new QGroupBox(QStringLiteral("Gegentest:"), this);
    box->setObjectName(QStringLiteral("grpTest"));
    auto* g = new QGridLayout(box);
    const char* edNames[] = {"edUGes1", "edR1", "edUFB1", "edR2"};
    const char* chkNames[] = {"chkFixUGes1", "chkFixR1", "chkFixUFB1", "chkFixR2"};
    const QString labels[] = {QStringLiteral("Uges"), QStringLiteral("R1"), QStringLiteral("Ufb"), QStringLiteral("R2")};
    const QString texts[] = {QStringLiteral("5"), QString(), QString("1") + DecimalSeparator + QStringLiteral("25"), QString()};
    // k follows TDividerQty, which later indexes edTest and chkFix, so the four arrays above must
    // keep that order. k % 2 gives the row and k / 2 the block of three columns: k = 3 (R2) puts
    // its label in row 1, column 3, its edit in column 4 and its box in column 5.
    for (int k = 0; k < 4; ++k) {
        edTest[k] = NumberEdit(box, edNames[k], texts[k]);
        chkFix[k] = new QCheckBox(QStringLiteral("Fix"), box);
        chkFix[k]->setObjectName(QLatin1String(chkNames[k]));
        auto* lb = new QLabel(labels[k], box);
        lb->setBuddy(edTest[k]);
        const int row = k % 2, col = (k / 2) * 3;
        g->addWidget(lb, row, col);
        g->addWidget(edTest[k], row, col + 1);
        g->addWidget(chkFix[k], row, col + 2);
    }
    // Uges on the left above R1, Ufb on the right above R2.
    lbStrom = new QLabel(box);
    lbStrom->setObjectName(QStringLiteral("lbStrom"));
    g->addWidget(new QLabel(QStringLiteral("I ="), box), 2, 0);
    g->addWidget(lbStrom, 2, 1, 1, 5);
    lay->addWidget(box);

    btnClose = new QPushButton(QStringLiteral("&Schließe"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    lay->addWidget(btnClose, 0, Qt::AlignRight);

    // Tab order: upper inputs, then the counter-check from top left.
    setTabOrder(edUGes, edUFB);
    setTabOrder(edUFB, edTest[dqUGes]);
    setTabOrder(edTest[dqUGes], chkFix[dqUGes]);
    setTabOrder(chkFix[dqUGes], edTest[dqR1]);
    setTabOrder(edTest[dqR1], chkFix[dqR1]);
    setTabOrder(chkFix[dqR1], edTest[dqUFB]);
    setTabOrder(edTest[dqUFB], chkFix[dqUFB]);
    setTabOrder(chkFix[dqUFB], edTest[dqR2]);
    setTabOrder(edTest[dqR2], chkFix[dqR2]);
    setTabOrder(chkFix[dqR2], btnClose);

    // The checked boxes in the order Uges, R1, Ufb, R2.
    chkFix[dqUGes]->setChecked(true);
    // No handler is connected yet, so ticking these boxes does not reach chkFixChange; the loop
    // below enters them in fixOrder_ by hand.
    chkFix[dqUFB]->setChecked(true);
    for (int k : {dqUGes, dqR1, dqUFB, dqR2})
        if (chkFix[k]->isChecked()) fixOrder_.Checked(k);

    // Set before the signals are connected, so the grid is worked out once, by the edUChange call
    // further down.
    edUFB->setText(QStringLiteral("1") + DecimalSeparator + QStringLiteral("25"));
    connect(edUGes, &QLineEdit::textChanged, this, [this] { edUChange(); });
    connect(edUFB, &QLineEdit::textChanged, this, [this] { edUChange(); });
    for (int k = 0; k < 4; ++k) {
        connect(edTest[k], &QLineEdit::textChanged, this, [this, k] { edTestChange(TDividerQty(k)); });
        connect(chkFix[k], &QCheckBox::toggled, this, [this, k] { chkFixChange(TDividerQty(k)); });
    }
    connect(spOption, &QToolButton::clicked, this, [this] { popOption->popup(spOption->mapToGlobal(QPoint(0, spOption->height()))); });
    InstallRightClick(spOption);  // the right button opens the menu as well
    // Tested whenever the menu opens, so OnWahlR may be set or cleared after the window is built.
    connect(popOption, &QMenu::aboutToShow, this, [this, mnWahlR] { mnWahlR->setEnabled(bool(OnWahlR)); });
    connect(mnWahlR, &QAction::triggered, this, [this] {
        if (OnWahlR) OnWahlR();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    edUChange();
    resize(460, 620);
    FormCreated();
}

// Column 0 does not depend on the voltages, so it is filled once here and edUChange writes just
// the columns beside it.
void TfrmCalcR::FillGridE12()
{
    grdCalc->setRowCount(int(E12Values.size()));
    for (int k = 0; k < int(E12Values.size()); ++k)
        grdCalc->setItem(k, 0, new QTableWidgetItem(CalcFormat(QStringLiteral("0.0"), E12Values[k]) + QStringLiteral(" KOhm")));
}

// A cell has no item until one is set, and rows added by setRowCount start that way, so a missing
// item is created here and then belongs to the grid. An existing item only gets new text.
static void SetCell(QTableWidget* grid, int row, int col, const QString& text)
{
    if (QTableWidgetItem* it = grid->item(row, col)) it->setText(text);
    else grid->setItem(row, col, new QTableWidgetItem(text));
}

void TfrmCalcR::edUChange()
{
    const double u = CalcNumber(edUGes->text()), f = CalcNumber(edUFB->text());
    for (int k = 0; k < grdCalc->rowCount(); ++k) {
        TDividerRow row;
        // Until UpdateWerte has run, the grid has exactly one row for each E12 value, so k stays
        // inside the table.
        if (!useList_) row = DividerRowE12(u, f, E12Values[size_t(k)]);
        else if (k < values_.size()) row = DividerRowList(u, f, values_[k], values_);
        else row.TolSet = true;  // a row without a value stays empty
        SetCell(grdCalc, k, 1, row.I);
        SetCell(grdCalc, k, 2, row.R1);
        // With TolSet false the cell keeps the text it had. The row without a value sets the flag
        // so that its blank Tol is written too.
        if (row.TolSet) SetCell(grdCalc, k, 3, row.Tol);
    }
}

void TfrmCalcR::UpdateWerte(const QVector<double>& values)
{
    // From here on the list is the source of R2, and nothing switches back to E12. Both members
    // must be set before edUChange below reads them.
    useList_ = true;
    values_ = values;
    // An empty list still leaves one row, whose cells are then all blank.
    grdCalc->setRowCount(int(std::max<qsizetype>(values.size(), 1)));
    for (int k = 0; k < grdCalc->rowCount(); ++k)
        SetCell(grdCalc, k, 0, k < values.size() ? FormatSIValue(CalcFormat(QStringLiteral("0.##################"), values[k]), true) : QString());
    edUChange();
}

void TfrmCalcR::chkFixChange(TDividerQty qty)
{
    if (chkFix[qty]->isChecked()) {
        // A result of 0 or more is the box that has to give way to this one. Unticking it calls
        // this method again for that box, and the nested call takes the else branch, so it goes no
        // deeper.
        const int drop = fixOrder_.Checked(qty);
        if (drop >= 0) chkFix[drop]->setChecked(false);  // its own change removes it
    } else {
        fixOrder_.Unchecked(qty);
    }
}

void TfrmCalcR::edTestChange(TDividerQty changed)
{
    // The setText calls below emit textChanged at once and re-enter this method; without this exit
    // a computed value would be treated as an input.
    if (writing_) return;
    // Cleared first, so a current from earlier inputs does not stay on show when this round yields
    // none.
    lbStrom->clear();
    TDividerCheck in;
    for (int k = 0; k < 4; ++k) {
        in.Value[k] = CalcNumber(edTest[k]->text());
        in.Fixed[k] = chkFix[k]->isChecked();
    }
    in.UGesEmpty = edTest[dqUGes]->text().isEmpty();
    in.Changed = changed;
    const TDividerCheckResult out = DividerCheck(in);
    writing_ = true;
    for (int k = 0; k < 4; ++k)
        if (out.Written[k]) edTest[k]->setText(CalcFormat(QStringLiteral("0.###"), *out.Written[k]));
    writing_ = false;
    if (out.Current) lbStrom->setText(CurrentText(*out.Current));
}

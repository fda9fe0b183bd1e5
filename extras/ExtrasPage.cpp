#include "extras/ExtrasPage.h"

#include "db/QueryFactory.h"
#include "extras/f2048.h"
#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "common/uErrMessages.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TExtrasPage::TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent) : QObject(parent), tabExtraCalc(tabExtraCalc), tabExtraTerminal(tabExtraTerminal), tabExtraMP3(tabExtraMP3)
{
    setObjectName(QStringLiteral("ExtrasPage"));
    if (tabExtraCalc) BuildCalcPage();
}

QWidget* TExtrasPage::Owner() const { return tabExtraCalc ? tabExtraCalc->window() : nullptr; }

void TExtrasPage::BuildCalcPage()
{
    auto* lay = new QGridLayout(tabExtraCalc);
    auto* calc = new QGroupBox(QStringLiteral("Rechner"), tabExtraCalc);
    calc->setObjectName(QStringLiteral("grpCalc"));
    auto* v = new QVBoxLayout(calc);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, calc);
        b->setObjectName(QLatin1String(name));
        v->addWidget(b);
        return b;
    };
    btnCalcR = button("btnCalcR", QStringLiteral("Spannungsteiler"));
    btnCalcLM317 = button("btnCalcLM317", QStringLiteral("LM317 / LM350"));
    btnCalcURIP = button("btnCalcURIP", QStringLiteral("U R I P"));
    btnCalcAntenne = button("btnCalcAntenne", QStringLiteral("Antennenrechner"));
    v->addStretch(1);
    lay->addWidget(calc, 0, 0);
    BuildSmdGroup(lay);
    lay->setColumnStretch(3, 1);
    lay->setRowStretch(1, 1);
    connect(btnCalcR, &QPushButton::clicked, this, [this] { btnCalcRClick(); });
    connect(btnCalcLM317, &QPushButton::clicked, this, [this] { btnCalcLM317Click(); });
    connect(btnCalcURIP, &QPushButton::clicked, this, [this] { btnCalcURIPClick(); });
    connect(btnCalcAntenne, &QPushButton::clicked, this, [this] { btnCalcAntenneClick(); });
}

// Created once; then shown again, or brought to the front when visible.
template <class TWindow>
static void ShowToolWindow(TWindow*& window, QWidget* owner, QObject* page)
{
    if (!window) {
        window = new TWindow(owner);
        QObject::connect(window, &QObject::destroyed, page, [&window] { window = nullptr; });
    }
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->show();
        window->activateWindow();  // keys go to the new window, also without a window manager
    }
}

void TExtrasPage::btnCalcRClick()
{
    TRACE("TfrmMain.btnCalcRClick");
    ShowToolWindow(frmCalcR, Owner(), this);
}

void TExtrasPage::btnCalcLM317Click()
{
    TRACE("TfrmMain.btnCalcLM317Click");
    ShowToolWindow(frmCalcLM317, Owner(), this);
}

void TExtrasPage::btnCalcURIPClick()
{
    TRACE("TfrmMain.btnCalcURIPClick");
    ShowToolWindow(frmCalcURIP, Owner(), this);
}

void TExtrasPage::btnCalcAntenneClick()
{
    TRACE("TfrmMain.btnCalcAntenneClick");
    ShowToolWindow(frmCalcLambda, Owner(), this);
}

void TExtrasPage::BuildInfoTools(QWidget* tabExtraInfo)
{
    if (!tabExtraInfo) return;
    btn2048 = new QPushButton(QStringLiteral("2048"), tabExtraInfo);
    btn2048->setObjectName(QStringLiteral("btn2048"));
    if (auto* box = qobject_cast<QBoxLayout*>(tabExtraInfo->layout())) box->addWidget(btn2048, 0, Qt::AlignLeft);
    connect(btn2048, &QPushButton::clicked, this, [this] { btn2048Click(); });
}

void TExtrasPage::btn2048Click()
{
    TRACE("TfrmMain.btn2048Click");
    if (!frm2048) {
        frm2048 = new Tfrm2048(Owner() ? Owner() : (btn2048 ? btn2048->window() : nullptr), DefaultConnection());
        connect(frm2048, &QObject::destroyed, this, [this] { frm2048 = nullptr; });
    }
    if (frm2048->isVisible()) {
        frm2048->raise();
        frm2048->activateWindow();
    } else {
        frm2048->show();
        frm2048->activateWindow();
    }
}

// ---- SMD marking codes ----------------------------------------------------------

void TExtrasPage::BuildSmdGroup(QGridLayout* lay)
{
    auto* box = new QGroupBox(QStringLiteral("SMD Zahlencode"), tabExtraCalc);
    box->setObjectName(QStringLiteral("grpSMDCode"));
    auto* g = new QGridLayout(box);
    edSMDCode = new QLineEdit(box);
    edSMDCode->setObjectName(QStringLiteral("edSMDCode"));
    edSMDCode->setMaxLength(6);
    edSMDCode->setMaximumWidth(90);
    auto* lb = new QLabel(QStringLiteral("Wert"), box);
    lb->setBuddy(edSMDCode);
    lbSMDC = new QLabel(box);
    lbSMDC->setObjectName(QStringLiteral("lbSMDC"));
    lbSMDC->setMinimumWidth(110);
    lbSMDC->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grdSmdCode = new QTableWidget(0, 0, box);
    grdSmdCode->setObjectName(QStringLiteral("grdSmdCode"));
    grdSmdCode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSmdCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSmdCode->verticalHeader()->hide();
    grdSmdCode->verticalHeader()->setDefaultSectionSize(grdSmdCode->fontMetrics().height() + 6);
    grdSmdCode->horizontalHeader()->setStretchLastSection(true);
    g->addWidget(lb, 0, 0);
    g->addWidget(edSMDCode, 0, 1);
    g->addWidget(lbSMDC, 0, 2, 2, 1, Qt::AlignTop);
    g->setColumnStretch(3, 1);
    g->addWidget(grdSmdCode, 2, 0, 1, 4);
    lay->addWidget(box, 0, 1, 2, 3);
    lay->setColumnStretch(1, 1);
    connect(edSMDCode, &QLineEdit::textChanged, this, [this] { edSMDCodeChange(); });
}

bool TExtrasPage::LoadSmdCodes()
{
    TRACE("LoadSmdCodes");
    if (!SmdCodeSource) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qSmdCode = SmdCodeSource();
    QApplication::restoreOverrideCursor();
    if (qSmdCode.Columns.isEmpty()) return false;
    // Every field labelled with its name, first letter upper case; widths in characters.
    QStringList labels;
    for (const QString& name : std::as_const(qSmdCode.Columns)) labels << (name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1));
    grdSmdCode->setColumnCount(int(labels.size()));
    grdSmdCode->setHorizontalHeaderLabels(labels);
    const QFontMetrics fm = grdSmdCode->fontMetrics();
    const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < int(qSmdCode.Columns.size()); ++c) {
        const QString& name = qSmdCode.Columns[c];
        int chars = 10;
        if (name == QLatin1String("stempel") || name == QLatin1String("hersteller")) chars = 6;
        else if (name == QLatin1String("typ") || name == QLatin1String("gehaeuse")) chars = 9;
        else if (name == QLatin1String("beschreibung")) chars = 25;
        // The title stays readable next to narrow columns.
        grdSmdCode->setColumnWidth(c, std::max(chars * charWidth + 12, fm.horizontalAdvance(labels[c]) + 20));
        grdSmdCode->setColumnHidden(c, name == QLatin1String("base"));
    }
    return true;
}

void TExtrasPage::edSMDCodeChange()
{
    TRACE("TfrmMain.edSMDCodeChange");
    if (!SmdCodesOpen()) LoadSmdCodes();
    const QString code = edSMDCode->text();
    const TSmdValue v = DecodeSmdValue(code);
    lbSMDC->setText(v.Valid ? v.Resistance + QLatin1Char('\n') + v.Capacitance : QString());
    grdSmdCode->setRowCount(0);
    if (!SmdCodesOpen()) return;
    const std::vector<int> hits = SearchSmdTable(qSmdCode, code);
    grdSmdCode->setUpdatesEnabled(false);
    grdSmdCode->setRowCount(int(hits.size()));
    for (int r = 0; r < int(hits.size()); ++r) {
        const QStringList& row = qSmdCode.Rows[size_t(hits[size_t(r)])];
        for (int c = 0; c < grdSmdCode->columnCount() && c < row.size(); ++c) grdSmdCode->setItem(r, c, new QTableWidgetItem(row[c]));
    }
    grdSmdCode->setUpdatesEnabled(true);
}

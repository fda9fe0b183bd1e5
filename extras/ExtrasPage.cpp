/*
 * Builds the calculator tab and drives what is on it: tool windows, a timer, currency conversion,
 * character samples and a search for SMD markings. Tool windows are created on the first click and
 * kept in members, which the destroyed signal sets back to null. The value window hands its list
 * to the voltage divider, whichever of the two is opened first. The enabled state of the timer
 * buttons tells whether the timer runs, is paused or is stopped. The marking search loads its
 * table first, because that table's columns also shape the rows found in the parts catalogue.
 */
#include "extras/ExtrasPage.h"

#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "extras/f2048.h"
#include "extras/fCalcLCD.h"
#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "extras/fCalculator.h"
#include "db/Navigate.h"
#include "extras/fClacW.h"
#include "extras/fSpielP.h"
#include "extras/fTerminal.h"
#include "extras/MP3Page.h"
#include "common/uErrMessages.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include "common/QxUtilK.h"
#include "platform/forms/Application.h"
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include "common/CalcEdit.h"
#include "extras/uCalc.h"
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a part only for a tab that is passed in; the widgets of the calculator tab exist only
// when tabExtraCalc does. The terminal and MP3 pages get this object as their parent argument.
TExtrasPage::TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent) : QObject(parent), tabExtraCalc(tabExtraCalc), tabExtraTerminal(tabExtraTerminal), tabExtraMP3(tabExtraMP3)
{
    // RegisterExtrasLangForms finds the page by this name among the direct children of the main
    // window, so name and parent must both fit.
    setObjectName(QStringLiteral("ExtrasPage"));
    if (tabExtraCalc) BuildCalcPage();
    if (tabExtraTerminal) Terminal = new TTerminalPage(tabExtraTerminal, this);
    if (tabExtraMP3) MP3 = new TMP3Page(tabExtraMP3, this);
}

// Asks for the top-level window at each call instead of storing it. Without a calculator tab the
// result is null, and the two game buttons then fall back to their own window.
QWidget* TExtrasPage::Owner() const { return tabExtraCalc ? tabExtraCalc->window() : nullptr; }

void TExtrasPage::BuildCalcPage()
{
    auto* lay = new QGridLayout(tabExtraCalc);
    auto* calc = new QGroupBox(QStringLiteral("Rechner"), tabExtraCalc);
    calc->setObjectName(QStringLiteral("grpCalc"));
    auto* v = new QVBoxLayout(calc);
    // Each call appends to the layout, so the order of the calls below is the order on screen.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, calc);
        b->setObjectName(QLatin1String(name));
        v->addWidget(b);
        return b;
    };
    btnCalcR = button("btnCalcR", QStringLiteral("Spannungsteiler"));
    btnCalcW = button("btnCalcW", QStringLiteral("TecData Teile"));
    btnCalcLM317 = button("btnCalcLM317", QStringLiteral("LM317 / LM350"));
    btnCalcURIP = button("btnCalcURIP", QStringLiteral("U R I P"));
    btnCalcAntenne = button("btnCalcAntenne", QStringLiteral("Antennenrechner"));
    btnCalcLCD = button("btnCalcLCD", QStringLiteral("LCD Display"));
    btnCalcLCD->setVisible(false);
    v->addSpacing(8);
    btnCalculator = button("btnCalculator", QStringLiteral("Taschenrechner"));
    btnCalendar = button("btnCalendar", QStringLiteral("Kalender"));
    v->addStretch(1);
    lay->addWidget(calc, 0, 0);
    // The groups share one grid: buttons, timer, currency and samples stand in column 0, rows 0 to
    // 3, and the SMD group spans rows 0 to 4 beside them.
    BuildTimerGroup(lay);
    BuildCurrencyGroup(lay);
    BuildCharSamples(lay);
    BuildSmdGroup(lay);
    lay->setColumnStretch(3, 1);
    // Row 4 is empty in column 0 and takes the spare height, so the groups above keep together at
    // the top.
    lay->setRowStretch(4, 1);
    connect(btnCalcR, &QPushButton::clicked, this, [this] { btnCalcRClick(); });
    connect(btnCalcLM317, &QPushButton::clicked, this, [this] { btnCalcLM317Click(); });
    connect(btnCalcURIP, &QPushButton::clicked, this, [this] { btnCalcURIPClick(); });
    connect(btnCalcAntenne, &QPushButton::clicked, this, [this] { btnCalcAntenneClick(); });
    connect(btnCalcLCD, &QPushButton::clicked, this, [this] { btnCalcLCDClick(); });
    connect(btnCalcW, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnCalcWClick(); }); });
    connect(btnCalculator, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnCalculatorClick(); }); });
    connect(btnCalendar, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnCalendarClick(); }); });
}

// Created once; then shown again, or brought to the front when visible.
template <class TWindow>
static void ShowToolWindow(TWindow*& window, QWidget* owner, QObject* page)
{
    // window refers to the page's own member, so the new pointer is stored there and the next
    // click finds it.
    if (!window) {
        window = new TWindow(owner);
        // Clears the member when the window is deleted, so the next click creates a new one
        // instead of using a dead pointer. With page as the context object the connection ends
        // with the page.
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
    // Must be read before ShowToolWindow, which fills the member. The wiring below is done once
    // for each window created; later clicks just bring it forward.
    const bool created = !frmCalcR;
    ShowToolWindow(frmCalcR, Owner(), this);
    if (!created) return;
    // The divider's button opens the value window through the same handler as the button on the
    // tab.
    frmCalcR->OnWahlR = [this] { CallGuarded([this] { btnCalcWClick(); }); };
    // A value list already collected replaces the E12 rows at once.
    if (frmClacW && !frmClacW->Values().isEmpty()) {
        QVector<double> list;
        for (const TValues& v : frmClacW->Values()) list << v.Value;
        frmCalcR->UpdateWerte(list);
    }
}

// Opens the value window and connects it to the voltage divider. Lists passed to UpdateWerte while
// a divider exists go to it at once; values collected before that are fetched by btnCalcRClick
// when it creates the divider.
void TExtrasPage::btnCalcWClick()
{
    TRACE("TfrmMain.btnCalcWClick");
    if (!frmClacW) {
        // The connection is chosen once, when the window is created; a hook set later has no
        // effect on an existing window.
        TZConnection* db = CalcWConnection ? CalcWConnection() : DefaultConnection();
        frmClacW = new TfrmClacW(Owner(), db);
        connect(frmClacW, &QObject::destroyed, this, [this] { frmClacW = nullptr; });
        frmClacW->UpdateWerte = [this](const QVector<double>& values) {
            // The divider is looked up at each call, since it may not have been opened yet or may
            // have been destroyed since.
            if (frmCalcR) frmCalcR->UpdateWerte(values);
        };
    }
    if (frmClacW->isVisible()) {
        frmClacW->raise();
    } else {
        frmClacW->show();
    }
    frmClacW->activateWindow();
}

void TExtrasPage::btnCalcLCDClick()
{
    TRACE("TfrmMain.btnCalcLCDClick");
    ShowToolWindow(frmCalcLCD, Owner(), this);
}

void TExtrasPage::btnCalculatorClick()
{
    TRACE("TfrmMain.btnCalculatorClick");
    // Modal and on the stack, so unlike the tool windows it starts afresh at each click and keeps
    // nothing.
    TfrmCalculator dlg(Owner());
    dlg.ShowModal();
}

void TExtrasPage::btnCalendarClick()
{
    TRACE("TfrmMain.btnCalendarClick");
    // The calendar is for looking only: the selected date is not read after closing. The dialog
    // owns its layout and widgets and deletes them when the method ends.
    TForm dlg(Owner(), QStringLiteral("frmCalendar"));
    dlg.SetCaption(QStringLiteral("Kalender"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* cal = new QCalendarWidget(&dlg);
    cal->setObjectName(QStringLiteral("Calendar"));
    cal->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    cal->setGridVisible(true);
    cal->setLocale(QLocale(QLocale::German, QLocale::Germany));  // month and day names as the captions
    cal->setSelectedDate(QDate::currentDate());
    auto* close = new QPushButton(QStringLiteral("Schließen"), &dlg);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    lay->addWidget(cal);
    lay->addWidget(close, 0, Qt::AlignRight);
    dlg.FormCreated();
    dlg.ShowModal();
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

// ---- Timer ------------------------------------------------------------------------

void TExtrasPage::BuildTimerGroup(QGridLayout* lay)
{
    auto* box = new QGroupBox(QStringLiteral("Timer"), tabExtraCalc);
    box->setObjectName(QStringLiteral("grpTimer"));
    auto* g = new QGridLayout(box);
    edTime = new QLineEdit(QStringLiteral("00:00"), box);
    edTime->setObjectName(QStringLiteral("edTime"));
    edTime->setMaxLength(9);
    edTime->setToolTip(QStringLiteral("H:M:S"));
    auto* lb = new QLabel(QStringLiteral("Start &Zeit"), box);
    lb->setBuddy(edTime);
    auto button = [box](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, box);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    spTimerStart = button("spTimerStart", QStringLiteral("Start"));
    spTimerPause = button("spTimerPause", QStringLiteral("Pause"));
    spTimerStop = button("spTimerStop", QStringLiteral("Stop"));
    spTimerPause->setEnabled(false);
    spTimerStop->setEnabled(false);
    lbTime = new QLabel(QStringLiteral("00:00:00"), box);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    QFont f = lbTime->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    lbTime->setFont(f);
    g->addWidget(lb, 0, 0);
    g->addWidget(edTime, 0, 1, 1, 2);
    g->addWidget(spTimerStart, 1, 0);
    g->addWidget(spTimerPause, 1, 1);
    g->addWidget(spTimerStop, 1, 2);
    g->addWidget(lbTime, 2, 0, 1, 3);
    lay->addWidget(box, 1, 0);
    tmr = new QTimer(this);
    tmr->setInterval(1000);
    // A replaceable hook, so the sound can be changed without touching the tick handler.
    Beep = [] { QApplication::beep(); };
    connect(edTime, &QLineEdit::textChanged, this, [this] { edTimeChange(); });
    connect(spTimerStart, &QPushButton::clicked, this, [this] { spTimerStartClick(); });
    connect(spTimerPause, &QPushButton::clicked, this, [this] { spTimerPauseClick(); });
    connect(spTimerStop, &QPushButton::clicked, this, [this] { spTimerStopClick(); });
    connect(tmr, &QTimer::timeout, this, [this] { tmrTimer(); });
    // The initial text was set before the signal was connected, so StartSeconds has to be worked
    // out once by hand.
    edTimeChange();
}

void TExtrasPage::edTimeChange() { StartSeconds = StartTimeSeconds(edTime->text()); }

void TExtrasPage::spTimerStartClick()
{
    // Stop stays enabled from Start through a pause until Stop is clicked, so it tells a resume
    // from a fresh start. Started at 90 and paused at 40, the count goes on from 40.
    if (!spTimerStop->isEnabled()) TimerSeconds = StartSeconds;  // a fresh start, not a resume
    // A start time of zero turns the timer into a stopwatch. The input is locked until Stop, so a
    // resume arrives at the same direction.
    TimerUp = StartSeconds == 0;
    TimerExpired = false;
    edTime->setEnabled(false);
    spTimerStart->setEnabled(false);
    spTimerPause->setEnabled(true);
    spTimerStop->setEnabled(true);
    // Shown at once, because the first tick comes a second later.
    lbTime->setText(TimerText(TimerSeconds));
    tmr->start();
}

// Leaves TimerSeconds alone and Stop enabled; the next Start takes that as a resume. The input
// stays locked.
void TExtrasPage::spTimerPauseClick()
{
    tmr->stop();
    spTimerStart->setEnabled(true);
    spTimerPause->setEnabled(false);
}

// Ends a running, paused or expired timer and frees the input. The last time stays on the label,
// and the next Start loads StartSeconds again because Stop is now disabled.
void TExtrasPage::spTimerStopClick()
{
    tmr->stop();
    edTime->setEnabled(true);
    spTimerStart->setEnabled(true);
    spTimerPause->setEnabled(false);
    spTimerStop->setEnabled(false);
    TimerExpired = false;
}

void TExtrasPage::tmrTimer()
{
    // Start is enabled only while nothing runs, so a tick that arrives after Pause or Stop changes
    // nothing.
    if (spTimerStart->isEnabled()) return;
    // Counting down stops at zero and never goes below. From 3 the ticks give 2, 1, 0; the third
    // one expires the timer, and later ticks find 0 again and repeat the signal.
    if (TimerUp) ++TimerSeconds;
    else if (TimerSeconds > 0) --TimerSeconds;
    if (!TimerUp && TimerSeconds == 0) {
        // Expired: beeps every second until Stop.
        TimerExpired = true;
        // Start is already disabled here, so Stop is the one button left.
        spTimerPause->setEnabled(false);
        if (Beep) Beep();
    }
    lbTime->setText(TimerText(TimerSeconds));
}

// ---- Currency ---------------------------------------------------------------------

void TExtrasPage::BuildCurrencyGroup(QGridLayout* lay)
{
    auto* box = new QGroupBox(QStringLiteral("Währung"), tabExtraCalc);
    box->setObjectName(QStringLiteral("grpExchange"));
    auto* g = new QGridLayout(box);
    auto edit = [box](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, box);
        e->setObjectName(QLatin1String(name));
        InstallNumberEdit(e, TNumberEditKind::Float);
        return e;
    };
    // The start value uses the program's decimal separator, so it has the form the number field
    // and the calculation work with.
    edExKurs = edit("edExKurs", QStringLiteral("1") + DecimalSeparator + QStringLiteral("00"));
    edExVal = edit("edExVal", QStringLiteral("0"));
    edExtraExchErgebnis1 = edit("edExtraExchErgebnis1", QString());
    edExtraExchErgebnis2 = edit("edExtraExchErgebnis2", QString());
    auto* lbK = new QLabel(QStringLiteral("Kurs"), box);
    lbK->setBuddy(edExKurs);
    auto* lbV = new QLabel(QStringLiteral("Betrag"), box);
    lbV->setBuddy(edExVal);
    g->addWidget(lbK, 0, 0);
    g->addWidget(edExKurs, 0, 1);
    g->addWidget(lbV, 1, 0);
    g->addWidget(edExVal, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("÷"), box), 2, 0, Qt::AlignRight);
    g->addWidget(edExtraExchErgebnis1, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("×"), box), 3, 0, Qt::AlignRight);
    g->addWidget(edExtraExchErgebnis2, 3, 1);
    lay->addWidget(box, 2, 0);
    // The result fields are connected as well: a text typed into one of them is replaced by the
    // calculated one.
    for (QLineEdit* e : {edExKurs, edExVal, edExtraExchErgebnis1, edExtraExchErgebnis2})
        connect(e, &QLineEdit::textChanged, this, [this] { edExKursChange(); });
    // Fills both results for the start values, which were set before the signals were connected.
    edExKursChange();
}

void TExtrasPage::edExKursChange()
{
    QString divided, multiplied;
    ExchangeCalc(edExKurs->text(), edExVal->text(), divided, multiplied);
    // Writing the results changes them again; the second pass writes the same texts.
    if (edExtraExchErgebnis1->text() != divided) edExtraExchErgebnis1->setText(divided);
    // Writing only a differing text ends the chain of change signals once both results are in
    // place.
    if (edExtraExchErgebnis2->text() != multiplied) edExtraExchErgebnis2->setText(multiplied);
}

// ---- Character samples --------------------------------------------------------------

void TExtrasPage::BuildCharSamples(QGridLayout* lay)
{
    static constexpr char32_t kChars[] = {0x2126, 0x00B6, 0x2264, 0x2265, 0x00B1, 0x2248, 0x00D8, 0x221E, 0x00A9, 0x24C7, 0x2122};
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (size_t k = 0; k < std::size(kChars); ++k) {
        const char32_t cp = kChars[k];
        auto* e = new QLineEdit(QString::fromUcs4(&cp, 1), tabExtraCalc);
        // The first field has no number: edDemo, then edDemo1, edDemo2 and so on.
        e->setObjectName(k == 0 ? QStringLiteral("edDemo") : QStringLiteral("edDemo%1").arg(k));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(e->fontMetrics().height() * 2);
        e->setBackgroundRole(QPalette::Button);
        QPalette pal = e->palette();
        // A line edit paints its background with the Base colour, so that is the one replaced to
        // make the field look like a button face.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        e->setPalette(pal);
        // Shows the code point in decimal and hexadecimal, for example 182 and 0xB6 for the
        // paragraph sign.
        e->setToolTip(QString::number(uint(cp)) + QLatin1Char('\n') + QStringLiteral("0x") + QString::number(uint(cp), 16).toUpper());
        // Focus and double click have no signal in QLineEdit, so eventFilter picks them up; edDemo
        // tells it which fields are meant.
        e->installEventFilter(this);
        edDemo.push_back(e);
        row->addWidget(e);
    }
    row->addStretch(1);
    lay->addLayout(row, 3, 0);
}

bool TExtrasPage::eventFilter(QObject* o, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && std::find(edDemo.begin(), edDemo.end(), edit) != edDemo.end()) {
        // The focus event is only observed and goes on to the field. The selection is queued with
        // the field as context, so it is dropped if the field is deleted first.
        if (e->type() == QEvent::FocusIn) {
            // After the line edit's own focus handling, which may drop the selection.
            QMetaObject::invokeMethod(edit, [this, edit] { edDemoEnter(edit); }, Qt::QueuedConnection);
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            edDemoDblClick(edit);
            // Swallows the double click, so the field's own word selection does not replace the
            // full selection.
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

void TExtrasPage::edDemoEnter(QLineEdit* edit) { edit->selectAll(); }

void TExtrasPage::edDemoDblClick(QLineEdit* edit)
{
    edit->selectAll();
    QApplication::clipboard()->setText(edit->text());
}

// Called apart from the constructor, as the info tab is not among its arguments. Both buttons
// become children of the tab, but they are placed only if its layout is a box layout.
void TExtrasPage::BuildInfoTools(QWidget* tabExtraInfo)
{
    if (!tabExtraInfo) return;
    btn2048 = new QPushButton(QStringLiteral("2048"), tabExtraInfo);
    btn2048->setObjectName(QStringLiteral("btn2048"));
    if (auto* box = qobject_cast<QBoxLayout*>(tabExtraInfo->layout())) box->addWidget(btn2048, 0, Qt::AlignLeft);
    connect(btn2048, &QPushButton::clicked, this, [this] { btn2048Click(); });
    btnSpielP = new QPushButton(QStringLiteral("Spiel P"), tabExtraInfo);
    btnSpielP->setObjectName(QStringLiteral("btnSpielP"));
    if (auto* box = qobject_cast<QBoxLayout*>(tabExtraInfo->layout())) box->addWidget(btnSpielP, 0, Qt::AlignLeft);
    connect(btnSpielP, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnSpielPClick(); }); });
}

void TExtrasPage::btnSpielPClick()
{
    TRACE("TfrmMain.btnSpielPClick");
    if (!frmSpielP) {
        // The page can exist without a calculator tab; the window then belongs to the one that
        // holds the button.
        QWidget* owner = Owner() ? Owner() : (btnSpielP ? btnSpielP->window() : nullptr);
        frmSpielP = new TfrmSpielP(owner, DefaultConnection());
        connect(frmSpielP, &QObject::destroyed, this, [this] { frmSpielP = nullptr; });
    }
    if (frmSpielP->isVisible()) frmSpielP->raise();
    else frmSpielP->show();
    frmSpielP->activateWindow();
    // Set at each click, also when the window was open already, so the keyboard starts at the same
    // button.
    frmSpielP->Button1->setFocus();
}

void TExtrasPage::btn2048Click()
{
    TRACE("TfrmMain.btn2048Click");
    if (!frm2048) {
        // Same fallback as for the other game: the button's window when the page has no calculator
        // tab.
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
    // Lets the user mark the decoded value with the mouse and copy it.
    lbSMDC->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts without columns; LoadSmdCodes sets them from the loaded table.
    grdSmdCode = new QTableWidget(0, 0, box);
    grdSmdCode->setObjectName(QStringLiteral("grdSmdCode"));
    // Keeps a double click free for grdSmdCodeDblClick, as no cell editor opens.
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
    auto* note = new QLabel(QStringLiteral("Weitere SMD-Codes im Internet, z.B. bei s-manuals.com:"), box);
    note->setObjectName(QStringLiteral("lbSMDCodeHalblDesc"));
    btnSmdCodeElKo = new QPushButton(QStringLiteral("SMD-Codes online"), box);
    btnSmdCodeElKo->setObjectName(QStringLiteral("btnSmdCodeElKo"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(note);
    foot->addStretch(1);
    foot->addWidget(btnSmdCodeElKo);
    g->addLayout(foot, 3, 0, 1, 4);
    connect(btnSmdCodeElKo, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnSmdCodeElKoClick(); }); });
    lay->addWidget(box, 0, 1, 5, 3);
    lay->setColumnStretch(1, 1);
    connect(edSMDCode, &QLineEdit::textChanged, this, [this] { edSMDCodeChange(); });
    connect(grdSmdCode, &QTableWidget::cellDoubleClicked, this, [this] { grdSmdCodeDblClick(); });
}

// Reads the marking table through the SmdCodeSource hook and sets up the grid columns from it.
// Returns false when there is no hook or the result has no columns; edSMDCodeChange then tries
// again at the next change of the text.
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
        // Hidden, not left out, so that grid column c stays column c of every row.
        grdSmdCode->setColumnHidden(c, name == QLatin1String("base"));
    }
    return true;
}

// Runs at each change of the code. It decodes the text as a value, then lists catalogue hits
// followed by hits of the marking table. The value is shown even if the table cannot be loaded;
// the grid then stays empty.
void TExtrasPage::edSMDCodeChange()
{
    TRACE("TfrmMain.edSMDCodeChange");
    // Has to come before the search, because SearchCatalogue builds its rows from the loaded
    // columns.
    if (!SmdCodesOpen()) LoadSmdCodes();
    const QString code = edSMDCode->text();
    const TSmdValue v = DecodeSmdValue(code);
    lbSMDC->setText(v.Valid ? v.Resistance + QLatin1Char('\n') + v.Capacitance : QString());
    grdSmdCode->setRowCount(0);
    if (!SmdCodesOpen()) return;
    std::vector<QPair<qint64, qint64>> ids;
    // An empty code skips the database, where the pattern would be "%%" and match every marking
    // that is not NULL.
    std::vector<QStringList> rows = code.isEmpty() ? std::vector<QStringList>{} : SearchCatalogue(code, ids);
    // Appended after the catalogue rows, so ids still matches the front of the list index by
    // index.
    for (int k : SearchSmdTable(qSmdCode, code)) rows.push_back(qSmdCode.Rows[size_t(k)]);
    // Holds back repainting while the cells are filled one by one.
    grdSmdCode->setUpdatesEnabled(false);
    grdSmdCode->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const QStringList& row = rows[size_t(r)];
        for (int c = 0; c < grdSmdCode->columnCount() && c < row.size(); ++c) {
            auto* item = new QTableWidgetItem(row[c]);
            // Catalogue rows carry their part and variant.
            if (c == 0 && r < int(ids.size())) {
                item->setData(Qt::UserRole, ids[size_t(r)].first);
                item->setData(Qt::UserRole + 1, ids[size_t(r)].second);
            }
            grdSmdCode->setItem(r, c, item);
        }
    }
    grdSmdCode->setUpdatesEnabled(true);
}

void TExtrasPage::btnSmdCodeElKoClick()
{
    TRACE("TfrmMain.btnSmdCodeElKoClick");
    // The hook replaces the system's way of opening links when it is set.
    if (OpenURL) OpenURL(SmdCodeUrl);
    else ShellOpenURL(SmdCodeUrl);
}

void TExtrasPage::grdSmdCodeDblClick()
{
    TRACE("TfrmMain.grdSmdCodeDblClick");
    const int row = grdSmdCode->currentRow();
    // The IDs sit in column 0, so that cell is read whichever column was clicked. Missing data
    // turns into 0 and fails the test below.
    const QTableWidgetItem* item = row >= 0 ? grdSmdCode->item(row, 0) : nullptr;
    if (!item) return;
    const qint64 bid = item->data(Qt::UserRole).toLongLong(), lid = item->data(Qt::UserRole + 1).toLongLong();
    if (bid > 0 && lid > 0) Navigator().Go(TNavTarget::Variant, lid, bid);  // rows of the marking table have none
}

// Finds part variants whose marking begins with the code and shapes them like rows of the marking
// table. ids gets one pair of part and variant for each returned row, in the same order; the
// caller relies on that. Without an open connection both stay empty.
std::vector<QStringList> TExtrasPage::SearchCatalogue(const QString& code, std::vector<QPair<qint64, qint64>>& ids)
{
    std::vector<QStringList> rows;
    TZConnection* db = SmdConnection ? SmdConnection() : DefaultConnection();
    if (!db || !db->Connected()) return rows;
    const QString c = code.toUpper();
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT l.SMD_Text AS stempel, l.Bezeichnung AS typ,"));
    q->SQL.Add(QStringLiteral("  a.Bezeichnung AS hersteller, NULL AS base,"));
    q->SQL.Add(QStringLiteral("  c.Bezeichnung AS gehaeuse, b.Bezeichnung AS Beschreibung, b.ID AS BID, l.ID AS LID"));
    // bauteilvariante must stand last: the explicit joins bind before the comma, so their
    // conditions can refer to l but not to b.
    q->SQL.Add(QStringLiteral("FROM bauteil b, bauteilvariante l"));
    q->SQL.Add(QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)"));
    q->SQL.Add(QStringLiteral("LEFT JOIN adr a ON (a.ID = l.Adr_ID)"));
    // The typed text is matched literally (% and _ are no wildcards here) and
    // without case on every kind: LIKE alone keeps case on PostgreSQL.
    q->SQL.Add(QStringLiteral("WHERE b.ID = l.Bauteil_ID AND UPPER(l.SMD_Text) LIKE :Like1") + LikeEscapeClause(db->Kind()));
    q->SQL.Add(QStringLiteral("ORDER BY stempel"));
    // The pattern finds the code anywhere in the field, since a marking may stand behind a ";".
    // For "1A;2C" the code "2" is found here and the loop below keeps "2C" only.
    q->ParamByName(QStringLiteral("Like1"))->SetValue(QStringLiteral("%") + LikeEscape(c) + QStringLiteral("%"));
    q->Open();
    const QStringList& cols = qSmdCode.Columns;
    for (q->First(); !q->Eof(); q->Next()) {
        // Several markings of a variant, separated by ";": one row each that begins with the code.
        const QStringList markings = q->FieldByName(QStringLiteral("stempel"))->AsString().replace(QLatin1Char(' '), QLatin1Char('_')).split(QLatin1Char(';'));
        for (const QString& marking : markings) {
            // Drops what the wide pattern let through: code "C" reads the record "1A;2C" but
            // yields no row, as neither marking begins with it.
            if (!marking.toUpper().startsWith(c)) continue;
            QStringList row;
            // Follows the marking table's column order. The marking column gets the single marking
            // instead of the whole field, and a column the query lacks gets an empty cell, so the
            // positions still fit the grid.
            for (const QString& col : cols) {
                if (col.compare(QLatin1String("stempel"), Qt::CaseInsensitive) == 0) row << marking;
                else if (TField* f = q->FindField(col)) row << f->AsString();
                else row << QString();
            }
            rows.push_back(row);
            // Added together with the row; a variant with two matching markings gives two rows
            // with the same pair.
            ids.push_back({q->FieldByName(QStringLiteral("BID"))->AsLargeInt(), q->FieldByName(QStringLiteral("LID"))->AsLargeInt()});
        }
    }
    return rows;
}

#include "extras/ExtrasPage.h"

#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "common/uErrMessages.h"

#include <QGridLayout>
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

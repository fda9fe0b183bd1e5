/*
 * Builds a frameless window that stays on top, with a centred message above a progress bar, and
 * publishes it through the global frmPBar while it lives; callers set the text and the bar
 * directly.
 */
#include "common/fPBar.h"

#include "common/uscaledpi.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmPBar* frmPBar = nullptr;

TfrmPBar::TfrmPBar(QWidget* parent) : TForm(parent, QStringLiteral("frmPBar"))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("panTop"));
    auto* tl = new QVBoxLayout(top);
    lbMsg = new QLabel(QStringLiteral("....\nText"), top);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setAlignment(Qt::AlignCenter);
    lbMsg->setWordWrap(true);
    tl->addWidget(lbMsg);
    lay->addWidget(top);
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    lay->addWidget(pBar);
    resize(400, 100);
    // Needs the final size from resize, since half of it is subtracted from the screen's centre.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    frmPBar = this;
    FormCreated();
}

TfrmPBar::~TfrmPBar()
{
    // Leaves the pointer alone if a later instance has replaced it.
    if (frmPBar == this) frmPBar = nullptr;
}

/*
 * Shows and drives the peg solitaire window, while the stones, the moves and the undo live in
 * Game. A click on a hole, a button or a key goes to Game, and ShowBoard and ShowCounts then
 * repaint the window from it, so the widgets only mirror the game. Best is kept beside the game:
 * it is read from the database when the window is built and written as soon as a click beats it.
 * The glyphs and the hole buttons have to exist before the first ShowBoard.
 */
#include "extras/fSpielP.h"

#include "common/uErrMessages.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A column value of 5 puts a hole at x = 8 + 5 * 32 = 168, which is 8 pixels inside the edge at
// 160 in Outline. Change these together with Outline and the fixed window size.
constexpr int kCell = 32, kOrigin = 8;
const QColor kOlive(0x80, 0x80, 0x00);

// The kind is the number Game.Glyph gives for a hole, because ShowBoard indexes glyphs_ with it: 0
// the bare dimple, 1 a pale stone, 2 a red one, 3 a yellow ring.
QIcon Glyph(int kind)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every hole is a dark dimple; stones sit in it.
    p.setPen(QPen(QColor(0x40, 0x40, 0x00), 1));
    p.setBrush(QColor(0x5A, 0x5A, 0x00));
    p.drawEllipse(QRectF(7, 7, 14, 14));
    if (kind == 3) {
        // Where an undone jump had landed.
        p.setBrush(Qt::NoBrush);
        // The ring spans 4 to 24 and the dimple 7 to 21, so the empty hole stays visible inside
        // it.
        p.setPen(QPen(QColor(0xFF, 0xE0, 0x40), 2.5));
        p.drawEllipse(QRectF(4, 4, 20, 20));
    } else if (kind == 1 || kind == 2) {
        // The gradient starts up and left of the stone's middle at (14, 14), which makes the stone
        // look round and lit from that side.
        QRadialGradient g(QPointF(10, 9), 14);
        if (kind == 1) {
            g.setColorAt(0, QColor(0xF4, 0xF0, 0xE8));
            g.setColorAt(1, QColor(0x6E, 0x5A, 0x3C));
        } else {
            g.setColorAt(0, QColor(0xFF, 0xD0, 0xC0));
            g.setColorAt(1, QColor(0xB0, 0x10, 0x10));
        }
        p.setPen(QPen(QColor(0x30, 0x20, 0x10), 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 24, 24));
    }
    return QIcon(pm);
}

// The cross of the board, with the lower right corner for the counts and buttons.
QPolygon Outline()
{
    return QPolygon({{160, 0}, {328, 0}, {328, 160}, {488, 160}, {488, 488}, {160, 488}, {160, 328}, {0, 328}, {0, 160}, {160, 160}});
}

}  // namespace

TfrmSpielP::TfrmSpielP(QWidget* owner, TZConnection* db, bool showInfo) : QDialog(owner), db_(db)
{
    setObjectName(QStringLiteral("frmSpielP"));
    setWindowTitle(QStringLiteral("Spiel"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(488, 488);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kOlive);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setMask(QRegion(Outline()));
    for (int k = 0; k < 4; ++k) glyphs_[size_t(k)] = Glyph(k);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panInfo"));
    // Fits the corner that Outline leaves in the window: 336 to 480 within 328 to 488, a margin of
    // 8 on each side.
    panel->setGeometry(336, 336, 144, 144);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    Noch = new QLabel(panel);
    Noch->setObjectName(QStringLiteral("Noch"));
    lbBest = new QLabel(panel);
    lbBest->setObjectName(QStringLiteral("Best"));
    lbBest->setWordWrap(true);
    QFont bold = Noch->font();
    bold.setBold(true);
    Noch->setFont(bold);
    auto button = [panel](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);  // the keys stay with Button1
        return b;
    };
    NeuSpiel = button("NeuSpiel", QStringLiteral("&Neues Spiel"));
    Zurueck = button("Zurueck", QStringLiteral("&Zurück"));
    Ende = button("Ende", QStringLiteral("&Ende"));
    v->addWidget(Noch);
    v->addWidget(lbBest);
    v->addStretch(1);
    v->addWidget(NeuSpiel);
    v->addWidget(Zurueck);
    v->addWidget(Ende);
    Button1 = new QPushButton(QStringLiteral("Button für Tastatur"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Placed outside the window instead of hidden, because a hidden widget cannot hold the
    // keyboard focus.
    Button1->setGeometry(-400, -400, 120, 24);
    // Enter presses the default button. Nothing is connected to this one here, so Enter neither
    // starts a new game nor closes the window.
    Button1->setDefault(true);
    Button1->setAutoDefault(false);

    connect(NeuSpiel, &QPushButton::clicked, this, [this] { NeuSpielClick(); });
    connect(Zurueck, &QPushButton::clicked, this, [this] { ZurueckClick(); });
    connect(Ende, &QPushButton::clicked, this, [this] { EndeClick(); });
    // The keys reach Tastatur through the key handlers of the buttons.
    for (QPushButton* b : {NeuSpiel, Zurueck, Ende, Button1}) b->installEventFilter(this);

    Erstelle();
    Game.Neu();
    ShowBoard();
    // If the read fails, the best result falls back to 125 - 1 = 124, so the first click that
    // leaves 123 stones or fewer counts as a record.
    if (!CallGuarded([this] { Best = ReadSpielPBest(db_); })) Best = kSpielPHoles - 1;
    ShowCounts();
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    Button1->setFocus();
    if (showInfo) CallGuarded([this] { Info(); });
}

// To be run once, before ShowBoard, which uses the SP pointers unchecked. Holes count from 1, so
// SP[0] stays null. Icon and Tag are only starting values until ShowBoard sets them from the game.
void TfrmSpielP::Erstelle()
{
    for (int hole = 1; hole <= kSpielPHoles; ++hole) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SP_%1").arg(hole));
        b->setGeometry(kOrigin + kCell * SpielPColumn(hole), kOrigin + kCell * SpielPRow(hole), kCell, kCell);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(28, 28));
        b->setIcon(glyphs_[1]);
        b->setProperty("Tag", 1);
        connect(b, &QToolButton::clicked, this, [this, b] { SP_Click(b); });
        SP[size_t(hole)] = b;
    }
}

void TfrmSpielP::ShowBoard()
{
    for (int hole = 1; hole <= kSpielPHoles; ++hole) {
        QToolButton* b = SP[size_t(hole)];
        // glyphs_ has four icons and the index is not checked, so Game.Glyph has to stay within 0
        // to 3.
        b->setIcon(glyphs_[size_t(Game.Glyph(hole))]);
        b->setProperty("Tag", Game.Stone(hole) ? 1 : 0);
    }
}

void TfrmSpielP::ShowCounts()
{
    Noch->setText(QStringLiteral("Noch ") + QString::number(Game.StonesLeft()) + QStringLiteral(" Steine"));
    lbBest->setText(QStringLiteral("Bester Spielestand: ") + QString::number(Best));
}

void TfrmSpielP::Neu()
{
    Game.Neu();
    ShowBoard();
    ShowCounts();
}

void TfrmSpielP::NeuSpielClick() { Neu(); }

void TfrmSpielP::SP_Click(QToolButton* button)
{
    // The hole number is read back from the object name given in Erstelle: "SP_17" gives 17.
    // Renaming the buttons would break the clicks.
    const int hole = button->objectName().mid(3).toInt();  // after "SP_"
    // StonesLeft is asked after Click has changed the game. The comparison is strict: with a best
    // of 10, reaching 9 is stored, reaching 10 again is not.
    if (Game.Click(hole) && Game.StonesLeft() < Best) {
        Best = Game.StonesLeft();
        // A record is stored at once, not when the window closes.
        CallGuarded([this] { SaveSpielPBest(db_, Best); });
    }
    ShowBoard();
    ShowCounts();
}

// An undo does not take back a record: Best keeps the lowest count reached, even if that move is
// undone.
void TfrmSpielP::ZurueckClick()
{
    if (!Game.Zurueck()) return;
    ShowBoard();
    ShowCounts();
}

void TfrmSpielP::EndeClick() { close(); }

bool TfrmSpielP::Tastatur(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) ZurueckClick();
    else if (key == Qt::Key_F1) CallGuarded([this] { Info(); });
    else if (key == Qt::Key_F2) NeuSpielClick();
    else if (key == Qt::Key_Escape) EndeClick();
    else return false;
    return true;
}

bool TfrmSpielP::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // This list has to match the keys in Tastatur. A key added only there would work through
        // keyPressEvent but could lose to a shortcut of the main window.
        const bool ours = (k->key() == Qt::Key_Z && (k->modifiers() & Qt::ControlModifier)) || k->key() == Qt::Key_F1 ||
                          k->key() == Qt::Key_F2 || k->key() == Qt::Key_Escape;
        if (!ours) return QDialog::eventFilter(o, e);
        // The window's keys win over the main window's shortcuts.
        if (e->type() == QEvent::ShortcutOverride) {
            // Accepting only claims the key; Qt then sends it as an ordinary KeyPress, and that
            // second event runs the action. Acting here as well would run it twice.
            e->accept();
            return true;
        }
        return Tastatur(k->key(), k->modifiers());
    }
    return QDialog::eventFilter(o, e);
}

void TfrmSpielP::keyPressEvent(QKeyEvent* e)
{
    // Tastatur comes first, so Esc goes through EndeClick before QDialog can apply its own
    // handling of that key.
    if (!Tastatur(e->key(), e->modifiers())) QDialog::keyPressEvent(e);
}

void TfrmSpielP::Info()
{
    TRACE("TfrmSpielP.Info");
    const QStringList lines{QStringLiteral("Bester Spielestand: ") + QString::number(Best),
                            QStringLiteral("Restliche Steine:    ") + QString::number(Game.StonesLeft()),
                            QString(),
                            QStringLiteral("Tastaturbelegung:"),
                            QStringLiteral("F1         - Hilfe"),
                            QStringLiteral("F2         - Neues Spiel"),
                            QStringLiteral("ESC      - Ende"),
                            QStringLiteral("Ctrl + Z - Ein Zug zurück"),
                            QString(),
                            QStringLiteral("Über einen Stein drüber springen, dann verschwindet einer.")};
    ShowMessage(lines.join(QLatin1Char('\n')));
    Button1->setFocus();
}

// Without a frame the window is moved by dragging its background.
void TfrmSpielP::mousePressEvent(QMouseEvent* e)
{
    // Keeps the pointer's distance from the window's corner. Pressed at (500, 400) with the window
    // at (300, 250), it is (200, 150); a move to (510, 400) then puts the window at (310, 250).
    if (e->button() == Qt::LeftButton) dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(e);
}

void TfrmSpielP::mouseMoveEvent(QMouseEvent* e)
{
    // A move event carries no single button, so the held buttons are tested here, unlike in
    // mousePressEvent.
    if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragFrom_);
    QDialog::mouseMoveEvent(e);
}

/*
 * Edits a longer text in a resizable window and can append ready-made lines picked from a combo
 * box. The constructor builds the widgets and then restores the window's place from the file named
 * by GridContext().TableFile; the destructor writes it back. Both use the same four keys and the
 * same scaling, so they must be changed together. UpdateAdd runs on every change of selection or
 * text and governs the add button. The global frmMemoEdit points to the instance constructed last
 * and is cleared when that one is destroyed.
 */
#include "common/fMemoEdit.h"

#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uscaledpi.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/GridContext.h"

TfrmMemoEdit* frmMemoEdit = nullptr;

namespace {
// Without a primary screen a fixed 1024 by 768 area stands in, so placing has a rectangle to work
// with.
QRect PrimaryWorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

// The constructor already calls this through LoadPlace, so a replacement has to be set before the
// dialog is created.
QRect (*TfrmMemoEdit::WorkArea)() = PrimaryWorkArea;

TfrmMemoEdit::TfrmMemoEdit(QWidget* parent) : TForm(parent, QStringLiteral("frmMemoEdit"))
{
    SetCaption(QStringLiteral("Memo-Edit"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", 500);
    auto* lay = new QVBoxLayout(this);
    panAuswahl = new QWidget(this);
    panAuswahl->setObjectName(QStringLiteral("panAuswahl"));
    auto* al = new QHBoxLayout(panAuswahl);
    auto* lb = new QLabel(QStringLiteral("Auswahl:"), panAuswahl);
    lb->setObjectName(QStringLiteral("lbAuswahl"));
    cboAuswahl = new QComboBox(panAuswahl);
    cboAuswahl->setObjectName(QStringLiteral("cboAuswahl"));
    cboAuswahl->setMaxVisibleItems(20);
    spAdd = new QPushButton(QStringLiteral("Hinzufügen"), panAuswahl);
    spAdd->setObjectName(QStringLiteral("spAdd"));
    spAdd->setEnabled(false);
    al->addWidget(lb);
    al->addWidget(cboAuswahl, 1);
    al->addWidget(spAdd);
    // The panel starts hidden; a caller that fills cboAuswahl must also show it.
    panAuswahl->hide();
    lay->addWidget(panAuswahl);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(memo, 1);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("panBtn"));
    auto* bl = new QHBoxLayout(bottom);
    btnOK = new QPushButton(QStringLiteral("OK"), bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), bottom);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    bl->addStretch();
    bl->addWidget(btnOK);
    bl->addWidget(btnAbbruch);
    lay->addWidget(bottom);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnAbbruch, mrCancel);
    connect(cboAuswahl, &QComboBox::currentIndexChanged, this, [this] { UpdateAdd(); });
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { UpdateAdd(); });
    connect(spAdd, &QPushButton::clicked, this, [this] { spAddClick(); });
    resize(500, 350);
    SetFormFontHeight(this);
    // Has to follow resize, because the current geometry supplies the value for every entry that
    // is missing or unreadable.
    LoadPlace();
    frmMemoEdit = this;
    FormCreated();
}

TfrmMemoEdit::~TfrmMemoEdit()
{
    SavePlace();
    // A newer instance may have taken over the pointer; it must survive the end of an older one.
    if (frmMemoEdit == this) frmMemoEdit = nullptr;
}

void TfrmMemoEdit::UpdateAdd()
{
    // With nothing selected sel stays empty, which keeps the button disabled below.
    const QString sel = cboAuswahl->currentIndex() >= 0 ? cboAuswahl->currentText() : QString();
    bool present = false;
    // Whole lines are compared, ignoring case: a line "abc" blocks the choice "ABC", while "abc
    // def" does not.
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
        present = present || line.compare(sel, Qt::CaseInsensitive) == 0;
    spAdd->setEnabled(!sel.isEmpty() && !present);
}

void TfrmMemoEdit::spAddClick()
{
    // The method is public and can be called without the button, so the duplicate check is
    // enforced here too.
    if (!spAdd->isEnabled()) return;
    memo->appendPlainText(cboAuswahl->currentText());
    UpdateAdd();
}

void TfrmMemoEdit::showEvent(QShowEvent* e)
{
    // isHidden tells whether the panel itself was hidden, even while the dialog is not yet
    // visible, when isVisible would be false. The height leaves the same gap below the combo box
    // as above it: at y 9 and height 24 it is 18 + 24 = 42.
    if (!panAuswahl->isHidden()) panAuswahl->setFixedHeight(2 * cboAuswahl->y() + cboAuswahl->height());
    TForm::showEvent(e);
}

QRect TfrmMemoEdit::FitInWorkArea(const QRect& stored, const QRect& area)
{
    QRect r = stored;
    // Shrinking comes first: once the size is no larger than the area, pulling the right or bottom
    // edge back cannot push the left or top edge out again. Example: 500 wide at x 1800 in an area
    // from 0 to 1920 ends at 2300, so left becomes 1420.
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    int left = std::max(r.x(), area.x());
    int top = std::max(r.y(), area.y());
    // The right and bottom edge of the area, not its size: an area that does not start at 0 stays honoured.
    if (left + r.width() > area.x() + area.width()) left = area.x() + area.width() - r.width();
    if (top + r.height() > area.y() + area.height()) top = area.y() + area.height() - r.height();
    r.moveTo(left, top);
    return r;
}

void TfrmMemoEdit::LoadPlace()
{
    const QString file = GridContext().TableFile;
    QRect r = geometry();
    if (!file.isEmpty() && UtilFileExists(file)) {
        TStringList list;
        LoadStringsUTF8(list, file);
        const int sp = ScreenPixelsPerInch();
        auto read = [&](const char* key, int current, bool scaled) {
            bool ok = false;
            const int v = list.Values(QStringLiteral("frmMemoEdit.") + QLatin1String(key)).trimmed().toInt(&ok);
            if (!ok) return current;
            // Only width and height are stored in design pixels. On a screen with one and a half
            // times the design resolution a stored 500 becomes 750; left and top are taken as they
            // are.
            return scaled && sp != DesignPixelsPerInch ? MulDiv(v, sp, DesignPixelsPerInch) : v;
        };
        r = QRect(read("Left", r.x(), false), read("Top", r.y(), false), read("Width", r.width(), true),
                  read("Height", r.height(), true));
    }
    setGeometry(FitInWorkArea(r, WorkArea()));
}

void TfrmMemoEdit::SavePlace()
{
    const QString file = GridContext().TableFile;
    if (file.isEmpty()) return;
    const QFileInfo fi(file);
    if (fi.exists() && !fi.isWritable()) return;
    // The geometry of a maximised, minimised or full-screen window is not the size to restore, so
    // the earlier entries are left standing.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
    TStringList list;
    // The file holds other entries as well; they are loaded first because the whole list is
    // written back.
    if (fi.exists()) LoadStringsUTF8(list, file);
    const int sp = ScreenPixelsPerInch();
    const QRect g = geometry();
    // Inverse of the scaling in LoadPlace; without it the window would grow or shrink with every
    // open and close on a scaled screen.
    auto design = [&](int v) { return sp != DesignPixelsPerInch ? MulDiv(v, DesignPixelsPerInch, sp) : v; };
    bool changed = false;
    auto put = [&](const char* key, int v) {
        const QString k = QStringLiteral("frmMemoEdit.") + QLatin1String(key);
        if (list.Values(k) == QString::number(v)) return;
        list.SetValues(k, QString::number(v));
        changed = true;
    };
    put("Left", g.x());
    put("Top", g.y());
    put("Width", design(g.width()));
    put("Height", design(g.height()));
    // An unchanged place leaves the file untouched.
    if (changed) SaveStringsUTF8(list, file);
}

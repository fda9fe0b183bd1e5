/*
 * Runs a modal tree dialog that turns the current node into SelectedID. The caller fills tvTyp and
 * sets ShowBild and LayoutNr before the dialog is shown, because the first show event uses them
 * once to arrange the window. Mouse, keyboard and type-ahead all move the tree's current node, and
 * tvTypChange then enables OK and passes the node's ID to the picture strip. OK and a double click
 * both end in btnOKClick. The window size is read from the GridContext table file on first show
 * and written back by the destructor.
 */
#include "parts/fTypAuswahl.h"

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "documents/TBildList.h"
#include "platform/core/StringList.h"
#include "platform/forms/Application.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

TfrmTypAuswahl::TfrmTypAuswahl(QWidget* owner) : TForm(owner, QStringLiteral("frmTypAuswahl"))
{
    SetCaption(QStringLiteral("Auswahl Typ"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint);
    setMinimumSize(260, 50);
    resize(300, 420);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);

    splBild = new QSplitter(Qt::Horizontal, this);
    splBild->setObjectName(QStringLiteral("Splitter1"));
    tvTyp = new QTreeWidget(splBild);
    tvTyp->setObjectName(QStringLiteral("tvTyp"));
    tvTyp->setHeaderHidden(true);
    tvTyp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree keeps itself sorted by the node text, so the order in which a caller adds nodes is
    // not the order shown.
    tvTyp->setSortingEnabled(true);
    tvTyp->sortByColumn(0, Qt::AscendingOrder);
    // The filter sees a key before the tree does, so typed characters go to TypeAhead and not to
    // Qt's own keyboard search.
    tvTyp->installEventFilter(this);
    InstallTreeKeys(tvTyp);
    panBild = new QWidget(splBild);
    panBild->setObjectName(QStringLiteral("panBild"));
    splBild->addWidget(tvTyp);
    splBild->addWidget(panBild);
    // The highlighted node's pictures, only shown (no menu), on the program's connection.
    BildList = AddBildList(panBild, nullptr, QString(), false);
    lay->addWidget(splBild, 1);

    panWithSubItems = new QWidget(this);
    panWithSubItems->setObjectName(QStringLiteral("panWithSubItems"));
    auto* sub = new QHBoxLayout(panWithSubItems);
    sub->setContentsMargins(0, 0, 0, 0);
    chkSubItems = new QCheckBox(QStringLiteral("Ansicht mit untergeordneten Elementen"), panWithSubItems);
    chkSubItems->setObjectName(QStringLiteral("chkSubItems"));
    sub->addWidget(chkSubItems);
    panWithSubItems->hide();
    lay->addWidget(panWithSubItems);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbruch);
    lay->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { CallGuarded([&] { btnOKClick(); }); });
    SetButtonResult(btnAbbruch, mrCancel);
    connect(tvTyp, &QTreeWidget::itemDoubleClicked, this, [this] { CallGuarded([&] { btnOKClick(); }); });
    connect(tvTyp, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([&] { tvTypChange(); }); });
    connect(tvTyp, &QTreeWidget::itemClicked, this, [this] { CallGuarded([&] { tvTypClick(); }); });
    FormCreated();
}

TfrmTypAuswahl::~TfrmTypAuswahl()
{
    // The size has to be read here: Qt deletes the child widgets only after this body, and
    // LayoutValue still asks tvTyp for its width.
    CallGuarded([&] { SaveLayout(); });
}

QString TfrmTypAuswahl::LayoutKey() const { return objectName() + QLatin1Char('_') + QString::number(LayoutNr); }

// Width and height, plus the tree's width while pictures are shown: "300;420" or "500;420;300".
QString TfrmTypAuswahl::LayoutValue() const
{
    QString v = QString::number(width()) + QLatin1Char(';') + QString::number(height());
    if (ShowBild) v += QLatin1Char(';') + QString::number(tvTyp->width());
    return v;
}

// Fewer than two parts change nothing, which covers the empty text of a key not yet stored. A part
// that is no number keeps the present measure.
void TfrmTypAuswahl::ApplyLayoutValue(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    if (parts.size() < 2) return;
    bool ok = false;
    int w = parts[0].trimmed().toInt(&ok);
    if (!ok) w = width();
    int h = parts[1].trimmed().toInt(&ok);
    if (!ok) h = height();
    resize(w, h);
    if (parts.size() >= 3 && ShowBild) {
        const int tw = parts[2].trimmed().toInt(&ok);
        if (ok) {
            // A splitter without a width yet is replaced by the form's width. The lower limit of 0
            // matters when the stored tree is wider than the window: 600 of 500 gives 600 and 0,
            // not -100.
            const int total = splBild->width() > 0 ? splBild->width() : w;
            splBild->setSizes({tw, std::max(0, total - tw)});
        }
    }
}

void TfrmTypAuswahl::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Qt sends a show event after every hide as well; without the flag each one would widen the
    // form by another 200.
    if (!shown_) {
        shown_ = true;
        CallGuarded([&] { FormShow(); });
    }
}

void TfrmTypAuswahl::FormShow()
{
    TRACE(QStringLiteral("TfrmTypAuswahl.FormShow"));
    // The pane is room for the node's pictures; without a picture strip on it there is nothing to show.
    if (ShowBild && !panBild->children().isEmpty()) {
        resize(width() + 200, height());
        // width() already includes the added 200, so the tree keeps the old form width: 300 grows
        // to 500 and splits into 300 and 200.
        splBild->setSizes({width() - 200, 200});
    } else {
        panBild->hide();
    }
    if (QTreeWidgetItem* node = tvTyp->currentItem()) {
        if (node->childCount() > 0) node->setExpanded(true);
        tvTyp->scrollToItem(node, QAbstractItemView::PositionAtTop);
        tvTypClick();
    }
    const QString file = GridContext().TableFile;
    // Applied after the widening, so a stored size wins over the default one.
    if (LayoutNr > 0 && !file.isEmpty() && QFileInfo::exists(file)) {
        TStringList list;
        LoadStringsUTF8(list, file);
        ApplyLayoutValue(list.Values(LayoutKey()));
    }
    tvTypChange();
}

void TfrmTypAuswahl::SaveLayout()
{
    const QString file = GridContext().TableFile;
    if (LayoutNr <= 0 || file.isEmpty()) return;
    TStringList list;
    // The whole file is loaded first, because saving rewrites it and the other entries must
    // survive.
    if (QFileInfo::exists(file)) LoadStringsUTF8(list, file);
    const QString value = LayoutValue();
    if (list.Values(LayoutKey()) == value) return;  // unchanged: the file stays as it is
    list.SetValues(LayoutKey(), value);
    SaveStringsUTF8(list, file);
}

void TfrmTypAuswahl::tvTypChange()
{
    QTreeWidgetItem* node = tvTyp->currentItem();
    btnOK->setEnabled(node != nullptr);
    if (node && ShowBild && BildList)
        BildList->SetFotoID(true, 0, 0, node->data(0, Qt::UserRole).toLongLong(), 0, 0, 0, QString());
}

void TfrmTypAuswahl::tvTypClick()
{
    tvTypChange();
    // Opens the node and never toggles it, so a second click leaves it open.
    if (QTreeWidgetItem* node = tvTyp->currentItem()) node->setExpanded(true);
}

void TfrmTypAuswahl::btnOKClick()
{
    QTreeWidgetItem* node = tvTyp->currentItem();
    if (!node) return;  // nothing chosen: the dialog stays open
    SelectedID = node->data(0, Qt::UserRole).toLongLong();
    SetModalResult(mrOK);
}

// Characters typed at most 1000 ms apart build one prefix: "a" and then "b" after 400 ms looks for
// "ab", after 1200 ms only for "b". The result is true even when no node matches; the current node
// then stays.
bool TfrmTypAuswahl::TypeAhead(QChar c)
{
    const QDateTime now = Now();
    if (!SearchTime.isValid() || SearchTime.msecsTo(now) > 1000) SearchText.clear();
    if (c.unicode() < 32) return false;
    SearchText += c;
    SearchTime = now;
    // Every node counts, collapsed ones too, in tree order.
    for (QTreeWidgetItemIterator it(tvTyp); *it; ++it) {
        const QString t = (*it)->text(0);
        // The length test also keeps t[i] within the text.
        bool match = t.size() >= SearchText.size();
        for (int i = 0; match && i < SearchText.size(); ++i) {
            QChar a = t[i], b = SearchText[i];
            // Only ASCII letters ignore case, so "ä" does not match "Ä".
            if (a.unicode() < 128) a = a.toLower();
            if (b.unicode() < 128) b = b.toLower();
            match = a == b;
        }
        if (match) {
            tvTyp->setCurrentItem(*it);
            break;
        }
    }
    return true;
}

bool TfrmTypAuswahl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == tvTyp && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        // Ctrl and Alt combinations and control keys go on to the tree as commands.
        if (text.size() == 1 && text[0].unicode() >= 32 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool used = false;
            CallGuarded([&] { used = TypeAhead(text[0]); });
            if (used) return true;
        }
    }
    return TForm::eventFilter(watched, e);
}

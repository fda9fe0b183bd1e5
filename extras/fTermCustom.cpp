/*
 * Edits named conversion templates, each a list of entries with a text and a break flag. The tree
 * picks a template and the check list shows its entries; lists_ holds the data, keyed by tree
 * item, and edits go straight into it. Nothing reaches the database until SaveData passes on what
 * Templates collects. Changes made by the code itself raise the same signals as those of the user,
 * so filling_ is set around them and the handlers stay out.
 */
#include "extras/fTermCustom.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kNameRole = Qt::UserRole;  // the name before an edit in place
}

TfrmTermCustom::TfrmTermCustom(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frmTermCustom")), db_(db)
{
    SetCaption(QStringLiteral("Terminal Bearbeiten Datenwandlung"));
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    spNew = button("spNew", QStringLiteral("Neu"));
    spNew->setToolTip(QStringLiteral("Neue Datenwandlung"));
    spCopy = button("spCopy", QStringLiteral("Kopieren"));
    spCopy->setToolTip(QStringLiteral("Kopiere Datenwandlung"));
    spDelete = button("spDelete", QStringLiteral("Löschen"));
    spDelete->setToolTip(QStringLiteral("Lösche Datenwandlung"));
    popNeu = new QMenu(this);
    popNeu->setObjectName(QStringLiteral("popNeu"));
    // The menu text is also data: NewTemplate gets it as the kind and proposes it as the name.
    // Translating these entries would change what TermNewTemplate receives.
    for (const char* kind : {"ANSI", "HEX", "DEZ"}) {
        QAction* a = popNeu->addAction(QLatin1String(kind));
        a->setObjectName(QStringLiteral("mnNeu") + QLatin1String(kind));
        connect(a, &QAction::triggered, this, [this, a] { CallGuarded([this, a] { NewTemplate(a->text()); }); });
    }
    spNew->setMenu(popNeu);
    tools->addWidget(spNew);
    tools->addWidget(spCopy);
    tools->addWidget(spDelete);
    tools->addStretch(1);
    lay->addLayout(tools);

    auto* split = new QSplitter(this);
    tvDatenwandlung = new QTreeWidget(split);
    tvDatenwandlung->setObjectName(QStringLiteral("tvDatenwandlung"));
    tvDatenwandlung->setHeaderHidden(true);
    tvDatenwandlung->setRootIsDecorated(false);
    // Rows move when a template is added or renamed, which is why lists_ is keyed by the item and
    // not by its row.
    tvDatenwandlung->setSortingEnabled(true);
    tvDatenwandlung->sortByColumn(0, Qt::AscendingOrder);
    chklstBytes = new QListWidget(split);
    chklstBytes->setObjectName(QStringLiteral("chklstBytes"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    chklstBytes->setFont(mono);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOK = button("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Abbruch"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    lay->addLayout(bottom);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);

    connect(spCopy, &QPushButton::clicked, this, [this] { CallGuarded([this] { spCopyClick(); }); });
    connect(spDelete, &QPushButton::clicked, this, [this] { spDeleteClick(); });
    connect(tvDatenwandlung, &QTreeWidget::currentItemChanged, this, [this] { tvDatenwandlungChange(); });
    connect(tvDatenwandlung, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // A rename onto another template's name is undone.
        if (filling_) return;
        // The visible text already holds the new name here; the role still holds the last accepted
        // one, to compare with and to return to.
        const QString old = item->data(0, kNameRole).toString();
        if (item->text(0) == old) return;
        // Both setText and setData raise itemChanged again; without the flag this handler would
        // call itself.
        filling_ = true;
        if (NameExists(item->text(0), item)) item->setText(0, old);
        else item->setData(0, kNameRole, item->text(0));
        filling_ = false;
    });
    connect(chklstBytes, &QListWidget::itemChanged, this, [this] {
        if (!filling_) chklstBytesClickCheck();
    });
    connect(chklstBytes, &QListWidget::itemDoubleClicked, this, [this] { CallGuarded([this] { chklstBytesDblClick(); }); });
    LoadData();
    // Loading need not raise currentItemChanged, so the buttons and the byte list are set here for
    // the current node or for none.
    tvDatenwandlungChange();
    FormCreated();
}

// The flag keeps the rename handler away while the name role is still empty, as setFlags already
// raises itemChanged. The entries are stored before the item is returned, so a caller can make it
// current at once. The flag is off afterwards, whatever it was before.
QTreeWidgetItem* TfrmTermCustom::AddNode(const QString& name, std::vector<TTermEntry> entries)
{
    filling_ = true;
    auto* item = new QTreeWidgetItem(tvDatenwandlung, QStringList{name});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, kNameRole, name);
    lists_[item] = std::move(entries);
    filling_ = false;
    return item;
}

// Compares exactly, so "Hex" and "HEX" are two names. A rename passes its own item as the
// exception, or it would always find itself.
bool TfrmTermCustom::NameExists(const QString& name, const QTreeWidgetItem* except) const
{
    for (int i = 0; i < tvDatenwandlung->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = tvDatenwandlung->topLevelItem(i);
        if (it != except && it->text(0) == name) return true;
    }
    return false;
}

void TfrmTermCustom::LoadData()
{
    TRACE("TfrmTermCustom.LoadData");
    tvDatenwandlung->clear();
    // The keys point to the items just deleted by the clear above, so both have to be emptied
    // together.
    lists_.clear();
    for (TTermTemplate& t : LoadTermTemplates(db_)) AddNode(t.Name, std::move(t.Entries));
}

std::vector<TTermTemplate> TfrmTermCustom::Templates() const
{
    std::vector<TTermTemplate> out;
    for (int i = 0; i < tvDatenwandlung->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = tvDatenwandlung->topLevelItem(i);
        auto l = lists_.find(it);
        // Only a list of exactly 256 entries, numbered 000 to 255 in the window, is passed on. The
        // lookup uses find because operator[] would insert and is not allowed in a const method.
        if (l != lists_.end() && l->second.size() == 256) out.push_back({it->text(0), l->second});
    }
    return out;
}

void TfrmTermCustom::SaveData()
{
    TRACE("TfrmTermCustom.SaveData");
    SaveTermTemplates(db_, Templates());
}

void TfrmTermCustom::tvDatenwandlungChange()
{
    QTreeWidgetItem* node = tvDatenwandlung->currentItem();
    spCopy->setEnabled(node);
    spDelete->setEnabled(node);
    chklstBytes->setEnabled(node);
    // Without the flag, setText below would run chklstBytesClickCheck while the new row is still
    // unchecked, clearing the Break flag in lists_ before setCheckState reads it.
    filling_ = true;
    chklstBytes->clear();
    if (node) {
        const std::vector<TTermEntry>& l = lists_[node];
        for (int i = 0; i < int(l.size()); ++i) {
            auto* item = new QListWidgetItem(chklstBytes);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Row 7 is shown as "007: " followed by its text. The number belongs to the display
            // only and is not stored.
            item->setText(QStringLiteral("%1: ").arg(i, 3, 10, QLatin1Char('0')) + l[size_t(i)].Text);
            item->setCheckState(l[size_t(i)].Break ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

// Copies the check marks of all rows, as the signal is connected without its item. The loop stops
// at the shorter of list and data.
void TfrmTermCustom::chklstBytesClickCheck()
{
    QTreeWidgetItem* node = tvDatenwandlung->currentItem();
    if (!node) return;
    std::vector<TTermEntry>& l = lists_[node];
    for (int i = 0; i < chklstBytes->count() && i < int(l.size()); ++i)
        l[size_t(i)].Break = chklstBytes->item(i)->checkState() == Qt::Checked;
}

void TfrmTermCustom::chklstBytesDblClick()
{
    QTreeWidgetItem* node = tvDatenwandlung->currentItem();
    const int row = chklstBytes->currentRow();
    if (!node || row < 0) return;
    std::vector<TTermEntry>& l = lists_[node];
    // Rows and entries share the same index, so the check list must not be sorted.
    QString text = l[size_t(row)].Text;
    if (!InputQuery(LangConstText(138), LangConstText(139), text)) return;
    l[size_t(row)].Text = text;
    filling_ = true;
    chklstBytes->item(row)->setText(QStringLiteral("%1: ").arg(row, 3, 10, QLatin1Char('0')) + text);
    filling_ = false;
}

// Asks until the name is free or the user cancels, which gives false. The last input stays in the
// box for correction. A copy starts with its source's name, which is taken, so it has to be
// changed.
bool TfrmTermCustom::AskName(const QString& preset, QString& name)
{
    name = preset;
    do {
        if (!InputQuery(LangConstText(136), LangConstText(137), name)) return false;
    } while (NameExists(name));
    return true;
}

void TfrmTermCustom::NewTemplate(const QString& kind)
{
    TRACE("TfrmTermCustom.mnNeuClick");
    QString name;
    if (!AskName(kind, name)) return;
    // Making the node current raises currentItemChanged, which fills the byte list, so no further
    // refresh is needed.
    tvDatenwandlung->setCurrentItem(AddNode(name, TermNewTemplate(kind)));
}

void TfrmTermCustom::spCopyClick()
{
    QTreeWidgetItem* node = tvDatenwandlung->currentItem();
    if (!node) return;
    QString name;
    if (!AskName(node->text(0), name)) return;
    // A real copy: moving the entries out of lists_ would leave the source template empty.
    std::vector<TTermEntry> copy = lists_[node];
    tvDatenwandlung->setCurrentItem(AddNode(name, std::move(copy)));
}

void TfrmTermCustom::spDeleteClick()
{
    QTreeWidgetItem* node = tvDatenwandlung->currentItem();
    if (!node) return;
    // The neighbour is chosen while the node still has a row: the next one, else the previous,
    // else none. Deleting the last of three rows selects the second.
    const int i = tvDatenwandlung->indexOfTopLevelItem(node);
    QTreeWidgetItem* next = tvDatenwandlung->topLevelItem(i + 1);
    if (!next && i > 0) next = tvDatenwandlung->topLevelItem(i - 1);
    // A key left behind would point to a deleted item and could match a later one created at the
    // same address.
    lists_.erase(node);
    delete node;
    tvDatenwandlung->setCurrentItem(next);
    // Qt may already have moved to this item during the delete; setCurrentItem then raises no
    // signal, so the refresh is called directly.
    tvDatenwandlungChange();
}

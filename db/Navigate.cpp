/*
 * Routes jumps to records through a table with one handler per target kind, and finds or turns the
 * main window's tab sheets. Pages register a handler together with an owner object, and Go looks
 * the handler up and calls it with the key. A jump without a handler ends in ReportError, which
 * keeps, logs and passes on the message. The helpers for addresses and parts only choose a kind
 * and key and then call Go. The tab functions work on the widget tree alone and do not use the
 * table.
 */
#include "db/Navigate.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QHash>
#include <QObject>
#include <QTabWidget>

TNavigator& Navigator()
{
    static TNavigator n;
    return n;
}

QString NavTargetName(TNavTarget target)
{
    static const char* const names[] = {"Part",         "Variant", "StockRow",  "Box",       "SupplierRow", "OrderLine",
                                        "Project",      "ProjectPos", "Device", "DevicePos", "SingleDevice",
                                        "HistoryEntry", "Address", "Contact",   "Knowledge", "Document",    "Type", "Case"};
    // The names stand in enum order; a kind added without a name stops the build here. The
    // assertion does not notice two names in the wrong order.
    static_assert(sizeof(names) / sizeof(names[0]) == int(TNavTarget::Count));
    const int i = int(target);
    return i >= 0 && i < int(TNavTarget::Count) ? QString::fromLatin1(names[i]) : QStringLiteral("?");
}

// A kind has one entry, so a later registration replaces the earlier one, whoever owned it.
void TNavigator::Register(TNavTarget target, QObject* owner, TNavHandler handler)
{
    if (int(target) < 0 || target >= TNavTarget::Count || !owner) return;
    entries_[int(target)] = Entry{owner, std::move(handler)};
    // The owner's end clears its entry, so no handler is called on a page that is gone.
    QObject::connect(owner, &QObject::destroyed, owner, [this, target, owner] { Unregister(target, owner); });
}

void TNavigator::Unregister(TNavTarget target, QObject* owner)
{
    if (int(target) < 0 || target >= TNavTarget::Count) return;
    // The owner is compared because a new page may have taken over the kind before the old one is
    // destroyed; the old page's late call must then leave the new entry alone.
    if (entries_[int(target)].owner == owner) entries_[int(target)] = Entry{};
}

bool TNavigator::IsRegistered(TNavTarget target) const
{
    // An entry with an empty handler counts as not registered, so Go reports it instead of calling
    // an empty function.
    return int(target) >= 0 && target < TNavTarget::Count && bool(entries_[int(target)].handler);
}

QObject* TNavigator::Owner(TNavTarget target) const
{
    return IsRegistered(target) ? entries_[int(target)].owner : nullptr;
}

void TNavigator::ReportError(const QString& text)
{
    errors_ << text;
    ErrMsgLog(text, 0, clLogError);
    if (OnError) OnError(text);
}

bool TNavigator::Go(TNavTarget target, const TNavKey& key)
{
    if (!IsRegistered(target)) {
        ReportError(QStringLiteral("E: Jump to %1 %2: no page shows it").arg(NavTargetName(target)).arg(key.id));
        return false;
    }
    // A copy: the handler may re-register (a page rebuilt while it jumps).
    const TNavHandler handler = entries_[int(target)].handler;
    // False has two meanings for the caller: no handler, which is reported above and does not
    // reach OnJump, or a handler that did not find the record, which is no error and is passed to
    // OnJump.
    const bool found = handler(key);
    if (OnJump) OnJump(target, key, found);
    return found;
}

// The name is lowered first, as the table holds lower-case keys: "Bauteil_ID" gives Part. A bare
// "ID" names no table and gives no target. Project columns give Project or ProjectPos, never
// Device or DevicePos, so a caller that means a device must choose that kind itself.
std::optional<TNavTarget> NavTargetOfField(const QString& fieldName)
{
    static const QHash<QString, TNavTarget> fields = {
        {QStringLiteral("bauteil_id"), TNavTarget::Part},
        {QStringLiteral("bauteil.id"), TNavTarget::Part},
        {QStringLiteral("bauteilvariante_id"), TNavTarget::Variant},
        {QStringLiteral("bauteilvariante.id"), TNavTarget::Variant},
        {QStringLiteral("bauteilkiste_id"), TNavTarget::StockRow},
        {QStringLiteral("bauteilkiste.id"), TNavTarget::StockRow},
        {QStringLiteral("kiste_id"), TNavTarget::Box},
        {QStringLiteral("kiste.id"), TNavTarget::Box},
        {QStringLiteral("bauteiladr_id"), TNavTarget::SupplierRow},
        {QStringLiteral("bauteiladr.id"), TNavTarget::SupplierRow},
        {QStringLiteral("bestellen_id"), TNavTarget::OrderLine},
        {QStringLiteral("bestellen.id"), TNavTarget::OrderLine},
        {QStringLiteral("projekt_id"), TNavTarget::Project},
        {QStringLiteral("projekt.id"), TNavTarget::Project},
        {QStringLiteral("projektpos_id"), TNavTarget::ProjectPos},
        {QStringLiteral("projektpos.id"), TNavTarget::ProjectPos},
        {QStringLiteral("projekteinzel_id"), TNavTarget::SingleDevice},
        {QStringLiteral("projekteinzel.id"), TNavTarget::SingleDevice},
        {QStringLiteral("historie_id"), TNavTarget::HistoryEntry},
        {QStringLiteral("historie.id"), TNavTarget::HistoryEntry},
        {QStringLiteral("adr_id"), TNavTarget::Address},
        {QStringLiteral("adr.id"), TNavTarget::Address},
        {QStringLiteral("adrk_id"), TNavTarget::Contact},
        {QStringLiteral("adrkontakt.id"), TNavTarget::Contact},
        {QStringLiteral("wissen_id"), TNavTarget::Knowledge},
        {QStringLiteral("wissen.id"), TNavTarget::Knowledge},
        {QStringLiteral("doku_id"), TNavTarget::Document},
        {QStringLiteral("doku.id"), TNavTarget::Document},
        {QStringLiteral("typ_id"), TNavTarget::Type},
        {QStringLiteral("tree_typ.id"), TNavTarget::Type},
        {QStringLiteral("gehause_id"), TNavTarget::Case},
        {QStringLiteral("gehause.id"), TNavTarget::Case},
    };
    const auto it = fields.constFind(fieldName.toLower());
    if (it == fields.constEnd()) return std::nullopt;
    return *it;
}

bool GotoAdrOf(TDataSet* d)
{
    if (!d || !d->Active() || d->IsEmpty()) return false;
    // A missing column and a NULL both read as 0, so lists without a contact column work too.
    auto idOf = [d](const char* name) {
        TField* f = d->FindField(QLatin1String(name));
        return f && !f->IsNull() ? f->AsLargeInt() : 0;
    };
    const qint64 adr = idOf("Adr_ID"), contact = idOf("AdrK_ID");
    // Without an address there is no jump, even if a contact is set. With Adr_ID 12 and AdrK_ID 5
    // the jump goes to contact 5 with 12 as id2; with no contact it goes to address 12.
    if (adr == 0) return false;
    if (contact > 0) return Navigator().Go(TNavTarget::Contact, contact, adr);
    return Navigator().Go(TNavTarget::Address, adr);
}

bool GotoPartOrVariant(qint64 part, qint64 variant)
{
    if (variant > 0) return Navigator().Go(TNavTarget::Variant, variant, part);
    // The test on part keeps a call with neither key from becoming a jump to record 0.
    return part > 0 && Navigator().Go(TNavTarget::Part, part);
}

QWidget* MainTabSheet(const QString& name)
{
    // findChild searches the whole tree below the window by object name, so nested sheets are
    // found as well.
    QWidget* main = AppContext().MainWindow;
    return main ? main->findChild<QWidget*>(name) : nullptr;
}

QTabWidget* MainPageControl(const QString& name)
{
    QWidget* main = AppContext().MainWindow;
    return main ? main->findChild<QTabWidget*>(name) : nullptr;
}

QString TabSheetCaption(QWidget* sheet)
{
    for (QWidget* p = sheet ? sheet->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            // Only the nearest tab widget is asked. A widget lying deeper inside a page is not a
            // page itself, gets index -1 and so an empty caption.
            const int i = tabs->indexOf(sheet);
            return i >= 0 ? tabs->tabText(i) : QString();
        }
    return QString();
}

bool MainTabShown(const QString& name)
{
    QTabWidget* pg = MainPageControl(QStringLiteral("pgMain"));
    // The null test on the current page matters: with no page and an unknown name, both sides
    // would be null and compare equal.
    return pg && pg->currentWidget() && pg->currentWidget() == MainTabSheet(name);
}

QString MainTabCaption()
{
    QTabWidget* pg = MainPageControl(QStringLiteral("pgMain"));
    return pg ? pg->tabText(pg->currentIndex()) : QString();
}

void ShowTabSheet(QWidget* sheet)
{
    QList<QPair<QTabWidget*, QWidget*>> path;
    for (QWidget* w = sheet; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            tabs && tabs->indexOf(w) >= 0)
            path.prepend({tabs, w});
    // The walk went from the inside out and prepended each step, so the outermost tab widget turns
    // first.
    for (const auto& [tabs, page] : path) tabs->setCurrentWidget(page);
}

// Climbs like ShowTabSheet and fails at the first level that shows another page. A sheet outside
// any tab widget counts as shown, and whether the window itself is visible is not asked.
bool TabSheetShown(QWidget* sheet)
{
    if (!sheet) return false;
    for (QWidget* w = sheet; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            tabs && tabs->indexOf(w) >= 0 && tabs->currentWidget() != w)
            return false;
    return true;
}

QWidget* CurrentTabSheet(const QString& pageControl)
{
    QTabWidget* pg = MainPageControl(pageControl);
    return pg ? pg->currentWidget() : nullptr;
}

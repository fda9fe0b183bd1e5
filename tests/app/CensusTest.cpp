// The walk over the real main window on the workshop: every tab and sub page
// (nested too) is shown in turn, and every button and menu entry a user can
// see and press there must have something that handles it (check boxes and
// radio buttons are inputs, read when used, and are not counted). The generic
// pressed/released listeners every button carries do not count: only a
// clicked/toggled/triggered connection, a group or a menu does. Every kind of
// record a jump can name must have a page that shows it.
#include "app/fMain.h"
#include "PageWalk.h"
#include "db/Navigate.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Controls whose wiring belongs to work still open elsewhere: printing,
// pictures and manuals, stock and orders, projects and the shell. Each of
// those removes its names when it wires them; the list ends empty.
const QSet<QString>& CensusStillToWire()
{
    static const QSet<QString> names = {
    };
    return names;
}

// receivers() is protected; the census only counts, it never calls.
struct TCensusPeek : QObject {
    static int Count(const QObject* o, const char* signal)
    {
        return static_cast<const TCensusPeek*>(o)->receivers(signal);
    }
};

bool CensusIsQtPart(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QCalendarWidget*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p))
            return true;
    const QByteArray cls = w->metaObject()->className();
    return cls == "QLineEditIconButton" || cls == "QToolBarExtension" || cls == "QMenuPrivate::QTornOffMenu";
}

bool CensusButtonHandled(const QAbstractButton* b)
{
    using P = TCensusPeek;
    if (P::Count(b, SIGNAL(clicked(bool))) + P::Count(b, SIGNAL(clicked())) + P::Count(b, SIGNAL(toggled(bool))) > 0)
        return true;
    if (const QButtonGroup* g = b->group())
        if (P::Count(g, SIGNAL(buttonClicked(QAbstractButton*))) + P::Count(g, SIGNAL(idClicked(int))) +
                P::Count(g, SIGNAL(buttonToggled(QAbstractButton*, bool))) + P::Count(g, SIGNAL(idToggled(int, bool))) >
            0)
            return true;
    if (const auto* t = qobject_cast<const QToolButton*>(b)) {
        // A menu of its own, also one filled as it opens.
        if (t->menu() && (!t->menu()->actions().isEmpty() || P::Count(t->menu(), SIGNAL(aboutToShow())) > 0)) return true;
        if (QAction* a = t->defaultAction(); a && P::Count(a, SIGNAL(triggered(bool))) + P::Count(a, SIGNAL(toggled(bool))) > 0)
            return true;
    }
    if (const auto* p = qobject_cast<const QPushButton*>(b); p && p->menu()) return true;
    return false;
}

bool CensusActionHandled(const QMenu* menu, const QAction* a)
{
    using P = TCensusPeek;
    if (a->menu()) return true;  // a submenu: its own entries are counted
    if (P::Count(a, SIGNAL(triggered(bool))) + P::Count(a, SIGNAL(triggered())) + P::Count(a, SIGNAL(toggled(bool))) > 0)
        return true;
    if (P::Count(menu, SIGNAL(triggered(QAction*))) > 0) return true;
    if (const QActionGroup* g = a->actionGroup(); g && P::Count(g, SIGNAL(triggered(QAction*))) > 0) return true;
    return false;
}

QString CensusDescribe(const QWidget* w)
{
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (text.isEmpty()) text = w->toolTip();
    QString where;
    for (const QWidget* p = w->parentWidget(); p && where.isEmpty(); p = p->parentWidget()) where = p->objectName();
    return QStringLiteral("%1 (%2 \"%3\" in %4)")
        .arg(w->objectName().isEmpty() ? QStringLiteral("<no name>") : w->objectName(),
             QString::fromLatin1(w->metaObject()->className()), text, where);
}

class TCensus {
public:
    explicit TCensus(TfrmMain* m) : m_(m) {}

    // Shows every page of `tabs` in turn, counts its controls and walks the page controls inside.
    void Walk(QTabWidget* tabs, const QString& path)
    {
        WalkTabPages(tabs, path, [this](QWidget* page, const QString& here) {
            ++pages_;
            Count(page, here);
        });
    }

    void Count(QWidget* root, const QString& path)
    {
        // Push and tool buttons: check boxes and radio buttons are inputs (data-aware or read when used).
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
            if (!b->isVisible() || !b->isEnabled() || CensusIsQtPart(b)) continue;
            const QString name = b->objectName();
            if (CensusButtonHandled(b)) {
                handled_.insert(name);
                continue;
            }
            dead_.insert(path + QStringLiteral(": ") + CensusDescribe(b), name);
        }
    }

    void CountMenus()
    {
        for (QMenu* menu : m_->findChildren<QMenu*>()) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
                const QString name = a->objectName();
                if (CensusActionHandled(menu, a)) {
                    handled_.insert(name);
                    continue;
                }
                const QString id = name.isEmpty() ? QStringLiteral("<no name> \"%1\"").arg(a->text()) : name;
                dead_.insert(QStringLiteral("menu %1: %2 \"%3\"").arg(menu->objectName(), id, a->text()), name);
            }
        }
    }

    QStringList Dead() const
    {
        QStringList out;
        for (auto it = dead_.begin(); it != dead_.end(); ++it)
            if (!CensusStillToWire().contains(it.value())) out << it.key();
        return out;
    }
    // Listed names that the walk saw wired and never dead: their issue is done.
    QStringList Stale() const
    {
        const QList<QString> deadNames = dead_.values();
        const QSet<QString> stillDead(deadNames.begin(), deadNames.end());
        QStringList out;
        for (const QString& n : CensusStillToWire())
            if (handled_.contains(n) && !stillDead.contains(n)) out << n;
        return out;
    }
    int Pages() const { return pages_; }

private:
    TfrmMain* m_;
    QMultiMap<QString, QString> dead_;  // description -> name
    QSet<QString> handled_;
    int pages_ = 0;
};

TEST(Census, EveryVisibleEnabledControlOfTheMainWindowIsHandled)
{
    TWorkshop w;
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TCensus census(m);
    census.Walk(m->pgMain, QStringLiteral("pgMain"));
    census.Count(m, QStringLiteral("frmMain"));  // the status bar and whatever lies outside the tabs
    census.CountMenus();
    // The walk reached the nested pages (projects > devices > positions...).
    EXPECT_GT(census.Pages(), 40);
    const QStringList dead = census.Dead();
    EXPECT_TRUE(dead.isEmpty()) << "Controls nothing handles:\n  " << dead.join(QStringLiteral("\n  ")).toStdString();
    const QStringList stale = census.Stale();
    EXPECT_TRUE(stale.isEmpty()) << "Wired now, drop them from the list: " << stale.join(QStringLiteral(", ")).toStdString();
}

TEST(Census, EveryKindOfRecordAJumpNamesHasAPageThatShowsIt)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    QStringList missing;
    for (int k = 0; k < int(TNavTarget::Count); ++k)
        if (!Navigator().IsRegistered(TNavTarget(k))) missing << NavTargetName(TNavTarget(k));
    EXPECT_TRUE(missing.isEmpty()) << "No page shows: " << missing.join(QStringLiteral(", ")).toStdString();
    // A page that goes away takes its targets along.
    w.CloseMain();
    EXPECT_FALSE(Navigator().IsRegistered(TNavTarget::Part));
}

TEST(Census, AJumpNoPageTakesIsAnErrorInTheLog)
{
    // No main window: nobody shows anything.
    Navigator().ClearErrors();
    const auto hook = Navigator().OnError;
    QStringList reported;
    Navigator().OnError = [&reported](const QString& text) { reported << text; };
    EXPECT_FALSE(Navigator().Go(TNavTarget::Box, 42));
    Navigator().OnError = hook;
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("Box 42")));
    EXPECT_EQ(Navigator().Errors(), reported);
    Navigator().ClearErrors();  // the error was wanted: later tests start without it
}

}  // namespace

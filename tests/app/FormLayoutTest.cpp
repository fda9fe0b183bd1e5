// How far a user can squeeze the detail areas of the pages: by the splitter
// handle between list and details, by a small window, and with the second
// detail panel folded out.
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "orders/OrdersPage.h"
#include "platform/widgets/DBGrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks the tabs from the main page down to the page that holds w.
void ClickTabsTo(QWidget* w)
{
    QList<QPair<QTabWidget*, QWidget*>> chain;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        if (auto* tw = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr; tw && tw->indexOf(p) >= 0)
            chain.prepend({tw, p});
    }
    for (const auto& [tw, page] : chain) {
        const int i = tw->indexOf(page);
        if (tw->currentIndex() == i || !tw->isTabVisible(i)) {
            tw->setCurrentIndex(i);
        } else {
            QTabBar* bar = tw->tabBar();
            const QPoint at = bar->tabRect(i).center();
            if (bar->rect().contains(at)) QTest::mouseClick(bar, Qt::LeftButton, {}, at);
            else tw->setCurrentIndex(i);
        }
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

// Drags the handle before (toward < 0) or after a pane by d pixels, as a user does.
void DragHandle(QSplitter* split, int handle, int d)
{
    QWidget* h = split->handle(handle);
    const QPoint at = h->rect().center();
    const QPoint to = at + (split->orientation() == Qt::Vertical ? QPoint(0, d) : QPoint(d, 0));
    QTest::mousePress(h, Qt::LeftButton, {}, at);
    QTest::mouseMove(h, to);
    QTest::mouseRelease(h, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

// The pane is as small as the handle lets it be: after the next pane's handle
// pulled toward it (or, for the last pane, the previous handle pushed).
void SqueezePane(QSplitter* split, int pane)
{
    if (pane + 1 < split->count()) DragHandle(split, pane + 1, -3000);
    else DragHandle(split, pane, 3000);
}

// The visible fields of a pane (an editable combo's own line edit counts with its combo).
QList<QWidget*> FieldsOf(QWidget* pane)
{
    QList<QWidget*> fields;
    for (QWidget* c : pane->findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        const bool inner = qobject_cast<QComboBox*>(c->parentWidget()) || qobject_cast<QAbstractSpinBox*>(c->parentWidget());
        if ((qobject_cast<QLineEdit*>(c) && !inner) || qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c))
            fields << c;
    }
    return fields;
}

// Every field lies wholly inside its pane and is at least as high as it needs.
void ExpectWhole(QWidget* pane, const std::string& when)
{
    const QList<QWidget*> fields = FieldsOf(pane);
    ASSERT_FALSE(fields.isEmpty()) << when;
    for (const QWidget* f : fields) {
        const QRect r(f->mapTo(pane, QPoint(0, 0)), f->size());
        EXPECT_TRUE(pane->rect().contains(r)) << when << " " << f->objectName().toStdString() << " at " << r.y() << "+"
                                              << r.height() << " in " << pane->height();
        EXPECT_GE(f->height(), f->minimumSizeHint().height()) << when << " " << f->objectName().toStdString();
    }
}

class FormLayout : public testing::Test {
protected:
    void SetUp() override
    {
        // Two contact categories: the address tab gets a page for each.
        w.Value("INSERT INTO param (ParNr, ValInt, ValText) VALUES (22, 1, 'Vertrieb')");
        w.Value("INSERT INTO param (ParNr, ValInt, ValText) VALUES (22, 2, 'Service')");
        BeforeMain();
        m = w.Main();
        m->resize(1280, 800);
        QApplication::processEvents();
    }
    virtual void BeforeMain() {}
    TfrmAdrInline* Frame(const QString& caption)
    {
        for (TfrmAdrInline* f : m->Contacts->frames)
            if (m->Contacts->pgAdr->tabText(m->Contacts->pgAdr->indexOf(f->parentWidget())) == caption) return f;
        return nullptr;
    }
    TWorkshop w;
    TfrmMain* m = nullptr;
};

// Every splitter of every page: a pane with record fields stops where its fields
// would be cut, at both common screen sizes.
TEST_F(FormLayout, NoSplitterDragCutsTheFieldsOfAPage)
{
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        m->resize(screen);
        QApplication::processEvents();
        int panes = 0;
        for (QSplitter* split : m->findChildren<QSplitter*>()) {
            if (split->window() != m) continue;
            ClickTabsTo(split);
            if (!split->isVisible()) continue;
            for (int i = 0; i < split->count(); ++i) {
                QWidget* pane = split->widget(i);
                if (FieldsOf(pane).isEmpty()) continue;
                SqueezePane(split, i);
                const std::string when = std::to_string(screen.width()) + " " + split->objectName().toStdString() + "[" +
                                         std::to_string(i) + "] " + pane->objectName().toStdString();
                ExpectWhole(pane, when);
                ++panes;
            }
        }
        // The address, contacts, both category pages, parts, variants, packages, boxes,
        // orders, projects, devices, positions, single devices and more.
        EXPECT_GE(panes, 20) << screen.width();
    }
}

// The contacts page and each category page: the list keeps one edit line, the
// details every field, and the frame is never lower than bar, details and one line.
// Whatever sub page is in front (the variant page also with its compartment list
// shown), a drag of the handle down gives the part list the room that page's own
// fields leave, not only what the largest sub page would; the fields stay whole.
// At the size the program opens with and at the common small screens.
TEST_F(FormLayout, ThePartListCanTakeTheRoomTheShownDetailsLeave)
{
    auto* grid = m->findChild<TDBGrid*>(QStringLiteral("grdBauteil"));
    auto* split = m->findChild<QSplitter*>(QStringLiteral("splBauteil"));
    auto* boxes = m->findChild<QToolButton*>(QStringLiteral("spBVarKiste"));
    ASSERT_TRUE(grid && split && boxes);
    auto* pages = qobject_cast<QTabWidget*>(split->widget(1));
    ASSERT_NE(pages, nullptr);
    struct Shown {
        QWidget* page;
        bool boxes;
    };
    QVector<Shown> shown;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i)) shown.append({pages->widget(i), false});
    shown.append({m->Parts->tabBGehause, true});
    // The window and the lines the part list keeps there at least: the tallest
    // sub pages (stock places, variants with their compartments) need the rest.
    const QPair<QSize, int> sizes[] = {{QSize(1274, 720), 2}, {QSize(1416, 810), 5}, {QSize(1280, 800), 5}};
    for (const auto& [size, lines] : sizes) {
        m->resize(size);
        QApplication::processEvents();
        for (const Shown& s : shown) {
            const std::string when = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                                     s.page->objectName().toStdString() + (s.boxes ? " with compartments" : "");
            ClickTabsTo(s.page);
            if (boxes->isVisible() && boxes->isChecked() != s.boxes) QTest::mouseClick(boxes, Qt::LeftButton);
            QApplication::processEvents();
            DragHandle(split, 1, -3000);
            DragHandle(split, 1, 3000);
            const int rows = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
            EXPECT_GE(rows, lines) << when << " list " << grid->height() << " details " << pages->height();
            // The details take what the page in front needs, no more.
            EXPECT_LE(pages->height(), pages->tabBar()->height() + s.page->minimumSizeHint().height() + 8)
                << when << " list " << grid->height();
            if (!FieldsOf(s.page).isEmpty()) ExpectWhole(s.page, when + " the fields below the list");
        }
        if (boxes->isChecked()) QTest::mouseClick(boxes, Qt::LeftButton);
    }
}

TEST_F(FormLayout, TheContactFramesKeepTheirDetailsAndOneLineOfTheList)
{
    ASSERT_EQ(m->Contacts->frames.size(), 2);
    struct Page {
        const char* caption;
        TfrmAdrInline* frame;
    };
    const Page pages[] = {{"Kontakte", m->Contacts->frmKontakte}, {"Vertrieb", Frame("Vertrieb")}, {"Service", Frame("Service")}};
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const Page& p : pages) {
            ASSERT_NE(p.frame, nullptr) << p.caption;
            m->resize(screen);
            ClickTabsTo(p.frame);
            const std::string when = std::to_string(screen.width()) + " " + p.caption;
            ASSERT_TRUE(p.frame->isVisible()) << when;
            QWidget* main = p.frame->findChild<QWidget*>(QStringLiteral("panAdrKMain"));
            QWidget* top = p.frame->findChild<QWidget*>(QStringLiteral("panTopAdrK"));
            QWidget* det = p.frame->findChild<QWidget*>(QStringLiteral("panAdrDet1"));
            auto* split = p.frame->findChild<QSplitter*>(QStringLiteral("splAdrK"));
            ASSERT_TRUE(main && top && det && split) << when;
            const int line = p.frame->DBEdit124->height();
            EXPECT_GE(main->minimumHeight(), top->height() + det->minimumSizeHint().height() + line) << when;
            // The handle pulled up to the bar: the list keeps a line.
            DragHandle(split, 1, -3000);
            EXPECT_GE(p.frame->grdAdrK->height(), line) << when;
            ExpectWhole(det, when + " list up");
            // And down to the bottom: the details keep every field.
            DragHandle(split, 1, 3000);
            ExpectWhole(det, when + " list down");
            EXPECT_GE(p.frame->grdAdrK->height(), line) << when;
            // The smallest window the screen allows.
            m->resize(screen.width(), 300);
            QApplication::processEvents();
            ExpectWhole(det, when + " small window");
            EXPECT_GE(p.frame->grdAdrK->height(), line) << when;
        }
    }
}

// A second detail panel shown by its toggle raises its area's minimum, hidden
// again lowers it, and a drag of the handle leaves the panel's fields whole.
TEST_F(FormLayout, ASecondDetailPanelRaisesItsAreasMinimum)
{
    struct Toggle {
        const char *button, *panel, *area;
    };
    const Toggle toggles[] = {
        {"spAdrBankDet", "panAdrBank", "panAdrMain"},  {"spPPosDet", "panPPosDet2", "panPPos"},
        {"spPGPosDet", "panPGPosDet2", "panPGPos"},    {"spPEinzelDet", "panPEDet2", "panPEMain"},
        {"spBestellDet", "panBestellInfo", "panBestMain"},
    };
    for (const Toggle& t : toggles) {
        auto* button = m->findChild<QAbstractButton*>(QLatin1String(t.button));
        QWidget* panel = m->findChild<QWidget*>(QLatin1String(t.panel));
        QWidget* area = m->findChild<QWidget*>(QLatin1String(t.area));
        ASSERT_TRUE(button && panel && area) << t.button;
        ClickTabsTo(button);
        ASSERT_TRUE(button->isVisible()) << t.button;
        // Most areas share a splitter with their list; the order editor sits below its lists.
        auto* split = qobject_cast<QSplitter*>(area->parentWidget());
        for (int round = 0; round < 2; ++round) {
            const bool wasShown = panel->isVisible();
            const int before = area->minimumHeight();
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            QApplication::processEvents();
            const std::string when = std::string(t.button) + (wasShown ? " folded" : " unfolded");
            ASSERT_NE(panel->isVisible(), wasShown) << when;
            if (wasShown) {
                EXPECT_LT(area->minimumHeight(), before) << when;
            } else {
                EXPECT_GE(area->minimumHeight(), before + panel->minimumSizeHint().height()) << when;
            }
            if (split) SqueezePane(split, split->indexOf(area));
            ExpectWhole(area, when);
            EXPECT_GE(area->height(), area->minimumHeight()) << when;
            m->resize(1280, 300);
            QApplication::processEvents();
            ExpectWhole(area, when + " small window");
            m->resize(1280, 800);
            QApplication::processEvents();
        }
    }
}

QGridLayout* FirstGridOf(QLayout* l)
{
    if (!l) return nullptr;
    if (auto* g = qobject_cast<QGridLayout*>(l)) return g;
    for (int i = 0; i < l->count(); ++i)
        if (QGridLayout* g = FirstGridOf(l->itemAt(i)->layout())) return g;
    return nullptr;
}

// Where the first edit column of a panel starts, in window coordinates.
int EditColumnX(QWidget* panel, QWidget* window)
{
    QGridLayout* g = FirstGridOf(panel->layout());
    for (int row = 0; g && row < g->rowCount(); ++row) {
        QLayoutItem* caption = g->itemAtPosition(row, 0);
        QLayoutItem* edit = g->itemAtPosition(row, 1);
        if (caption && edit && caption != edit && qobject_cast<QLabel*>(caption->widget()))
            return panel->mapTo(window, edit->geometry().topLeft()).x();
    }
    return -1;
}

// A second detail panel, folded out, puts its first edits behind the same
// caption column as the first panel, and no caption of either is cut.
TEST_F(FormLayout, ASecondPanelsEditsLineUpWithTheFirstPanels)
{
    struct Pair {
        const char *button, *first, *second, *strip;
    };
    const Pair pairs[] = {
        {"spAdrBankDet", "panAdrDet", "panAdrBank", nullptr},   {"spPEinzelDet", "panPEDet", "panPEDet2", nullptr},
        {"spHist1Det", "panPHistDet", "panPHistDet2", nullptr}, {"spHist2Det", "panPGHistDet", "panPGHistDet2", nullptr},
        {"spHistDet", "panHistDet", "panHistDet3", "panHistDet2"},
    };
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        m->resize(screen);
        for (const Pair& p : pairs) {
            auto* button = m->findChild<QAbstractButton*>(QLatin1String(p.button));
            QWidget* first = m->findChild<QWidget*>(QLatin1String(p.first));
            QWidget* second = m->findChild<QWidget*>(QLatin1String(p.second));
            ASSERT_TRUE(button && first && second) << p.button;
            ClickTabsTo(button);
            if (!second->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            QApplication::processEvents();
            const std::string when = std::to_string(screen.width()) + " " + p.button;
            ASSERT_TRUE(second->isVisible()) << when;
            const int x = EditColumnX(first, m);
            ASSERT_GT(x, 0) << when;
            EXPECT_EQ(EditColumnX(second, m), x) << when;
            if (p.strip) {
                QWidget* strip = m->findChild<QWidget*>(QLatin1String(p.strip));
                ASSERT_NE(strip, nullptr) << when;
                if (strip->isVisible()) {
                    EXPECT_EQ(EditColumnX(strip, m), x) << when << " " << p.strip;
                }
            }
            for (QWidget* panel : {first, second})
                for (QLabel* l : panel->findChildren<QLabel*>())
                    if (l->isVisible() && !l->text().isEmpty() && l->buddy()) {
                        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text().remove(QLatin1Char('&'))))
                            << when << " " << l->text().toStdString();
                    }
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
    }
}

// While the window is minimised the pass leaves everything as it is; the next
// one after restoring catches up.
TEST_F(FormLayout, AMinimisedWindowIsLaidOutAfterItIsRestored)
{
    auto* button = m->findChild<QAbstractButton*>(QStringLiteral("spAdrBankDet"));
    QWidget* area = m->findChild<QWidget*>(QStringLiteral("panAdrMain"));
    QWidget* bank = m->findChild<QWidget*>(QStringLiteral("panAdrBank"));
    ASSERT_TRUE(button && area && bank);
    ClickTabsTo(button);
    ASSERT_FALSE(bank->isVisible());
    const int folded = area->minimumHeight();
    m->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    ASSERT_TRUE(m->windowState() & Qt::WindowMinimized);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(area->minimumHeight(), folded);
    m->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // The next page change runs the pass.
    ClickTabsTo(m->Contacts->frmKontakte);
    ClickTabsTo(button);
    EXPECT_GE(area->minimumHeight(), folded + bank->minimumSizeHint().height());
}

// The order totals: the page's font while the texts fit, a smaller one (never
// below 5 points) while sums of eleven digits would be cut on a 1280 pixel screen.
class FormLayoutBigSums : public FormLayout {
protected:
    void BeforeMain() override
    {
        if (big) w.Value("UPDATE bestellen SET Lief1_GPreis=98765432109.5, Menge=123456789.125 WHERE ID=?", {w.Ids().order1N4148});
    }
    void ExpectTotalsWhole(const std::string& when)
    {
        auto* grp = m->findChild<QGroupBox*>(QStringLiteral("grpSum"));
        const char* const names[] = {"lbBestSumOffen", "lbBestSumBestellt", "lbBestSumGeliefert", "lbBestSumAll",
                                     "lbBestSumAnz",   "lbBestSumMenge",    "lbBestSumMengeVPE", "lbBestSumO",
                                     "lbBestSumB",     "lbBestSumG",        "lbBestSumAlle",     "lbBestSumA",
                                     "lbBestSumM",     "lbBestSumV"};
        for (const char* n : names) {
            auto* l = grp->findChild<QLabel*>(QLatin1String(n));
            ASSERT_NE(l, nullptr) << n;
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << when << " " << n << " " << l->text().toStdString();
            EXPECT_LE(l->font().pointSizeF(), grp->font().pointSizeF()) << when << " " << n;
            EXPECT_GE(l->font().pointSizeF(), 5) << when << " " << n;
            EXPECT_TRUE(grp->rect().contains(QRect(l->mapTo(grp, QPoint(0, 0)), l->size()))) << when << " " << n;
        }
    }
    bool big = true;
};

TEST_F(FormLayoutBigSums, TheOrderTotalsLowerTheirFontWhileTheyDoNotFit)
{
    auto* grp = m->findChild<QGroupBox*>(QStringLiteral("grpSum"));
    ASSERT_NE(grp, nullptr);
    ClickTabsTo(grp);
    ASSERT_TRUE(grp->isVisible());
    auto* alle = grp->findChild<QLabel*>(QStringLiteral("lbBestSumAlle"));
    ASSERT_TRUE(alle->text().startsWith(QStringLiteral("98765432109,5"))) << alle->text().toStdString();
    ExpectTotalsWhole("1280");
    const qreal small = alle->font().pointSizeF();
    EXPECT_LT(small, grp->font().pointSizeF());
    // A wider window gives the room back, up to the page's font.
    m->resize(1920, 1080);
    QApplication::processEvents();
    ExpectTotalsWhole("1920");
    EXPECT_GT(alle->font().pointSizeF(), small);
    m->resize(1280, 800);
    QApplication::processEvents();
    ExpectTotalsWhole("1280 again");
    EXPECT_EQ(alle->font().pointSizeF(), small);
}

class FormLayoutSmallSums : public FormLayoutBigSums {
protected:
    FormLayoutSmallSums() { big = false; }
};

TEST_F(FormLayoutSmallSums, TheOrderTotalsKeepThePagesFontWhileTheyFit)
{
    auto* grp = m->findChild<QGroupBox*>(QStringLiteral("grpSum"));
    ASSERT_NE(grp, nullptr);
    ClickTabsTo(grp);
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        m->resize(screen);
        QApplication::processEvents();
        ExpectTotalsWhole(std::to_string(screen.width()));
        for (QLabel* l : grp->findChildren<QLabel*>()) EXPECT_EQ(l->font(), grp->font()) << l->objectName().toStdString();
    }
}

// Pictures of the detail areas, squeezed as far as the handles go, at both screen
// sizes, with the order totals of eleven digits, to look at: VANTO_FIXTURE_OUT=/tmp/x build/tests/test_app
// --gtest_also_run_disabled_tests --gtest_filter='FormLayout*.DISABLED_*' (under X for real fonts).
TEST_F(FormLayoutBigSums, DISABLED_WriteSqueezedPages)
{
    const QString out = qEnvironmentVariable("VANTO_FIXTURE_OUT");
    ASSERT_FALSE(out.isEmpty());
    struct Shot {
        const char* file;
        const char* pane;  // squeezed by its splitter
        const char* toggle;  // clicked first, when named
    };
    const Shot shots[] = {
        {"adr", "panAdrMain", nullptr},         {"adrbank", "panAdrMain", "spAdrBankDet"},
        {"kontakte", "frmAdrKontakt", nullptr}, {"vertrieb", "Vertrieb", nullptr},
        {"bestell", "panBestMain", nullptr},    {"extras", "grpSMDCode", nullptr},
        {"ppos", "panPPos", "spPPosDet"},       {"einzel", "panPEMain", "spPEinzelDet"},
        {"case", "panCaseDetail", nullptr},     {"bvari", "panBVariDet", nullptr},
        {"hist1", "panHist1", "spHist1Det"},    {"hist", "panHist", "spHistDet"},
    };
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        m->resize(screen);
        for (const Shot& s : shots) {
            QWidget* pane = m->findChild<QWidget*>(QLatin1String(s.pane));
            ASSERT_NE(pane, nullptr) << s.pane;
            ClickTabsTo(pane);
            if (s.toggle) {
                auto* b = m->findChild<QAbstractButton*>(QLatin1String(s.toggle));
                if (!b->isChecked()) QTest::mouseClick(b, Qt::LeftButton);
                QApplication::processEvents();
            }
            if (auto* frame = dynamic_cast<TfrmAdrInline*>(pane)) pane = frame->findChild<QWidget*>(QStringLiteral("panAdrDet1"));
            for (QWidget* p = pane; p && p != m; p = p->parentWidget())
                if (auto* split = qobject_cast<QSplitter*>(p->parentWidget())) {
                    SqueezePane(split, split->indexOf(p));
                    break;
                }
            QApplication::processEvents();
            m->grab().save(out + QStringLiteral("/%1-%2.png").arg(QLatin1String(s.file)).arg(screen.width()));
            if (s.toggle) {
                QTest::mouseClick(m->findChild<QAbstractButton*>(QLatin1String(s.toggle)), Qt::LeftButton);
                QApplication::processEvents();
            }
        }
    }
}

}  // namespace

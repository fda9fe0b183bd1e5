// Every tab and sub page of the real main window, on a workshop with
// fractional prices, quantities, weights and discounts, under machine locales
// that write "0.25": no grid cell, edit, label or combo text shows a number in
// the English form. Data text typed by users (names, versions) is theirs and
// not looked at: only values the program formats. Tool tips show no raw "&".
// Then, in read-only mode, every window the pages' buttons and their menus
// open is read the same way (under en_US).
#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/fSqlConsole.h"
#include "platform/forms/Dialogs.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// "0.25", "12.5", "1234.5", "67,897.50": a number whose decimal mark is a
// point. Several points are a date, a version or German thousands ("1.234.567");
// one point before three digits is German thousands ("1.000") unless the
// number starts with "0" or has more than three digits before it.
bool GermanNumbersEnglish(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("(?<![\\w.,])-?\\d[\\d.,]*\\d(?![\\w]|[.,]\\d)"));
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured(0);
        const qsizetype dots = t.count(QLatin1Char('.')), commas = t.count(QLatin1Char(','));
        if (dots != 1) continue;
        if (commas > 0) {
            if (t.lastIndexOf(QLatin1Char('.')) > t.lastIndexOf(QLatin1Char(','))) return true;
            continue;
        }
        QString before = t.left(t.indexOf(QLatin1Char('.')));
        before.remove(QLatin1Char('-'));
        const QString after = t.mid(t.indexOf(QLatin1Char('.')) + 1);
        if (after.size() != 3 || before == QLatin1String("0") || before.size() > 3) return true;
    }
    return false;
}

TEST(GermanFormsClassifier, TellsTheForms)
{
    for (const char* english : {"0.25", "fehlen 0.5 von 1.25", "12.5", "1234.5", "67,897.50", "-37.445404", "0.004 s", "0.075"})
        EXPECT_TRUE(GermanNumbersEnglish(QString::fromUtf8(english))) << english;
    for (const char* german : {"0,25", "1.234,5", "1.000", "19.12.2026", "1.0.10", "12,500", "-37,445404", "v1.2.3", "Vanto.sq3",
                               "192.168.0.1", "05:06:14"})
        EXPECT_FALSE(GermanNumbersEnglish(QString::fromUtf8(german))) << german;
}

QString GermanNumbersWhere(const QWidget* w)
{
    QStringList path;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) path.prepend(w->objectName());
    return path.join(QLatin1Char('/'));
}

class TGermanNumbersWalk {
public:
    QStringList Found;
    QStringList RawTips;  // tool tips that show a caption's accelerator mark
    QStringList Cut;  // status texts wider than their column ("nicht freige…")
    QSet<QString> StatusTexts;  // every status text the walk measured
    int Cells = 0, Pages = 0;
    bool InWindows = false;  // reading the windows the pages open

    void Walk(QTabWidget* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* page = tabs->widget(i);
            ++Pages;
            Look(page);
            for (QTabWidget* inner : page->findChildren<QTabWidget*>())
                if (OwnerTabs(inner) == tabs) Walk(inner);
        }
    }

    // Reads one page or window.
    void Look(QWidget* page)
    {
        LookInside(page);
    }
    void Check(const QString& text, const QString& where)
    {
        ++Cells;
        if (GermanNumbersEnglish(text)) Found << where + QStringLiteral(": \"") + text + QLatin1Char('"');
    }

private:
    static QTabWidget* OwnerTabs(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* t = qobject_cast<QTabWidget*>(p)) return t;
        return nullptr;
    }
    // A field the program formats: numbers, dates, and text columns given a number format.
    static bool Formatted(const TField* f)
    {
        return f && (f->IsNumeric() || f->IsDateTimeType() || !f->DisplayFormat.isEmpty());
    }
    void LookInside(QWidget* page)
    {
        // The grid and edit classes have no meta object of their own: findChildren alone would hand out any table view.
        for (QTableView* view : page->findChildren<QTableView*>()) {
            auto* g = dynamic_cast<TDBGrid*>(view);
            if (!g || !g->isVisible() || !g->model()) continue;
            QAbstractItemModel* model = g->model();
            const int rows = std::min(model->rowCount(), 40);
            for (int c = 0; c < model->columnCount() && c < g->Columns().Count(); ++c) {
                TField* f = g->Columns()[c] ? g->Columns()[c]->Field() : nullptr;
                if (f && f->FieldName() == QLatin1String("Status") && !g->isColumnHidden(c))
                    for (int r = 0; r < rows; ++r) {
                        const QString text = model->index(r, c).data(Qt::DisplayRole).toString();
                        StatusTexts << text;
                        if (g->fontMetrics().horizontalAdvance(text) + 8 > g->columnWidth(c))
                            Cut << GermanNumbersWhere(g) + QStringLiteral("[%1,Status]: ").arg(r) + text;
                    }
                // In a window, the lists the program builds itself are its own texts too.
                const bool ownList = InWindows && f && dynamic_cast<TMemDataset*>(f->DataSet());
                if (!Formatted(f) && !ownList) continue;
                for (int r = 0; r < rows; ++r) {
                    const QString where = GermanNumbersWhere(g) + QStringLiteral("[%1,%2]").arg(r).arg(f->FieldName());
                    Check(model->index(r, c).data(Qt::DisplayRole).toString(), where);
                    // What the in-place editor starts with.
                    Check(model->index(r, c).data(Qt::EditRole).toString(), where + QStringLiteral(" edit"));
                }
            }
        }
        QList<QPointer<QLineEdit>> edits;
        for (QLineEdit* e : page->findChildren<QLineEdit*>()) edits << e;
        for (const QPointer<QLineEdit>& e : edits) {
            if (!e || !e->isVisible()) continue;
            if (auto* db = dynamic_cast<TDBEdit*>(e.data())) {
                if (!Formatted(db->Field())) continue;
                Check(e->text(), GermanNumbersWhere(e));
                // The edit text while it has the focus.
                e->setFocus();
                QApplication::processEvents();
                if (e) Check(e->text(), GermanNumbersWhere(e) + QStringLiteral(" focused"));
                continue;
            }
            if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
            Check(e->text(), GermanNumbersWhere(e));
        }
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisible()) Check(l->text(), GermanNumbersWhere(l));
        for (QComboBox* c : page->findChildren<QComboBox*>())
            if (c->isVisible()) Check(c->currentText(), GermanNumbersWhere(c));
        static const QRegularExpression mark(QStringLiteral("(^|[^&])&[^&\\s]"));
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisible() && mark.match(b->toolTip()).hasMatch()) RawTips << GermanNumbersWhere(b) + QStringLiteral(": ") + b->toolTip();
    }
};

// The windows the pages' buttons open. In read-only mode, so that nothing is
// written, every button of every page is clicked, and the menu its right
// click (or its own menu) offers has each entry chosen in turn. Every dialog,
// message, input box and window that comes up is read like a page, then
// closed; questions are answered "Nein" or "Abbrechen", file choosers cancelled.
class TGermanWindowsWalk {
public:
    explicit TGermanWindowsWalk(TGermanNumbersWalk& read) : read_(read) {}
    QSet<QString> Windows;  // the names of the windows read
    QStringList Thrown;     // errors a click left unhandled
    int Clicks = 0, Pages = 0;

    void Walk(TfrmMain* m)
    {
        const TDialogProvider before = SetDialogProvider([this](const TDialogRequest& r) { return Answer(r); });
        // A dialog run without the dialog service would wait for a user: read it and close it too.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [this] {
            // A menu that runs its own loop ends when hidden.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                if (menus_.contains(menu)) menu->hide();
                else menus_ << menu;
            }
            QWidget* d = QApplication::activeModalWidget();
            if (!d || handled_.contains(d)) return;
            handled_ << d;
            Windows << d->objectName();
            Read(d);
            if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
            else d->close();
        });
        guard.start(1000);
        WalkTabs(m, m->pgMain);
        guard.stop();
        SetDialogProvider(before);
    }

private:
    TGermanNumbersWalk& read_;
    QSet<QWidget*> handled_;
    QSet<QMenu*> menus_;

    // A window's own start (a list it fetches, values it loads) is over by then.
    static constexpr int kSettleMs = 300;

    // A window as it opens, then after each of its choices (radio buttons).
    void Read(QWidget* window)
    {
        read_.Look(window);
        QList<QPointer<QAbstractButton>> choices;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->inherits("QRadioButton") && b->isVisible() && b->isEnabled() && !b->isChecked()) choices << b;
        for (const QPointer<QAbstractButton>& b : choices) {
            if (!b || !b->isVisible() || !b->isEnabled()) continue;
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
            QApplication::processEvents();
            read_.Look(window);
        }
    }

    TDialogAnswer Answer(const TDialogRequest& r)
    {
        TDialogAnswer a;
        const QString where = QStringLiteral("dialog ") + (r.Name.isEmpty() ? r.Caption : r.Name);
        switch (r.Kind) {
        case TDialogKind::Message:
            read_.Check(r.Text, where);
            a.Result = (r.Buttons & mbNo) ? mrNo : (r.Buttons & mbCancel) ? mrCancel : mrOK;
            break;
        case TDialogKind::Input:
            read_.Check(r.Value, where + QStringLiteral(" input"));
            a.Result = mrCancel;
            break;
        case TDialogKind::Modal: {
            a.RunReal = true;
            QPointer<QWidget> d = r.Dialog;
            Windows << r.Name;
            // Read once the dialog's own start has run, then close it.
            handled_ << d.data();
            QTimer::singleShot(kSettleMs, d, [this, d] {
                if (!d) return;
                Read(d);
                if (auto* dlg = qobject_cast<QDialog*>(d.data())) dlg->reject();
                else d->close();
            });
            break;
        }
        default:
            a.Result = mrCancel;
        }
        return a;
    }

    static QList<QPair<QTabWidget*, QWidget*>> Chain(QWidget* page)
    {
        QList<QPair<QTabWidget*, QWidget*>> chain;
        for (QWidget* p = page; p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
                tabs && tabs->indexOf(p) >= 0)
                chain.prepend({tabs, p});
        return chain;
    }
    // Back on the page after a click that jumped elsewhere.
    static void Reshow(QWidget* page)
    {
        for (const auto& [tabs, p] : Chain(page))
            if (tabs->currentWidget() != p) tabs->setCurrentWidget(p);
        QApplication::processEvents();
    }
    static QWidget* OwnerPage(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
                tabs && tabs->indexOf(p) >= 0)
                return p;
        return nullptr;
    }

    // Reads and closes what a click left open: a window of its own, a menu.
    void Settle(const QSet<QWidget*>& before, TfrmMain* m)
    {
        QApplication::processEvents();
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (!t->isVisible() || before.contains(t) || t == m) continue;
            if (qobject_cast<QMenu*>(t)) {
                t->hide();
                continue;
            }
            Windows << t->objectName();
            QTest::qWait(kSettleMs);
            if (!t->isVisible()) continue;
            Read(t);
            t->close();
        }
        QApplication::processEvents();
    }
    static QSet<QWidget*> Shown()
    {
        QSet<QWidget*> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) out << t;
        return out;
    }

    void Chose(QMenu* menu, QWidget* page, TfrmMain* m, const std::function<void()>& open)
    {
        QList<QPointer<QAction>> items;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu() && !a->isCheckable()) items << a;
        menu->hide();
        for (const QPointer<QAction>& a : items) {
            if (!a) continue;
            Reshow(page);
            const QSet<QWidget*> before = Shown();
            // The menu opens again for each entry, so that its own opening handler runs.
            open();
            QApplication::processEvents();
            if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) shown->hide();
            if (!a || !a->isEnabled()) continue;
            ++Clicks;
            a->trigger();
            Settle(before, m);
        }
    }

    void Click(QAbstractButton* b, QWidget* page, TfrmMain* m)
    {
        const QPointer<QAbstractButton> button(b);
        // A button with a menu of its own: its entries in turn, then its own click.
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->menu()) {
            const QPointer<QMenu> menu(tb->menu());
            const QSet<QWidget*> before = Shown();
            Chose(menu, page, m, [menu, tb] {
                if (menu) menu->popup(tb->mapToGlobal(QPoint(0, tb->height())));
            });
            Settle(before, m);
            Reshow(page);
            if (!button || !button->isVisible() || !button->isEnabled()) return;
            const QSet<QWidget*> again = Shown();
            ++Clicks;
            button->click();
            Settle(again, m);
            return;
        }
        {
            const QSet<QWidget*> before = Shown();
            ++Clicks;
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
            QApplication::processEvents();
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                Chose(menu, page, m, [button] {
                    if (button && button->isVisible()) QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
                });
            Settle(before, m);
        }
        Reshow(page);
        if (!button || !button->isVisible() || !button->isEnabled()) return;
        const QSet<QWidget*> before = Shown();
        QTest::mouseClick(button, Qt::RightButton, {}, QPoint(3, 3));
        QApplication::processEvents();
        if (!button) return;
        // A right click also asks for the context menu.
        auto context = [button] {
            if (!button || !button->isVisible()) return;
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
            QApplication::sendEvent(button, &e);
        };
        const bool ownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        if (!ownMenu) context();
        QApplication::processEvents();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            Chose(menu, page, m, [button, ownMenu, context] {
                if (!button || !button->isVisible()) return;
                if (ownMenu) QTest::mouseClick(button, Qt::RightButton, {}, QPoint(3, 3));
                else context();
            });
        Settle(before, m);
    }

    void WalkTabs(TfrmMain* m, QTabWidget* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            QWidget* page = tabs->widget(i);
            Reshow(page);
            ++Pages;
            QList<QPointer<QAbstractButton>> buttons;
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
                if (OwnerPage(b) == page && !b->isCheckable() && !qobject_cast<QTabBar*>(b->parentWidget()) &&
                    !b->inherits("QCheckBox") && !b->inherits("QRadioButton"))
                    buttons << b;
            for (const QPointer<QAbstractButton>& b : buttons) {
                Reshow(page);
                if (!b || !b->isVisible() || !b->isEnabled()) continue;
                const QString name = b->objectName();
                try {
                    Click(b, page, m);
                } catch (const std::exception& e) {
                    Thrown << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
                }
            }
            Reshow(page);
            for (QTabWidget* inner : page->findChildren<QTabWidget*>())
                if (OwnerPage(inner) == page) WalkTabs(m, inner);
        }
    }
};

// The program loads Qt's German translation when its main window starts: the
// buttons and labels Qt builds itself (input boxes, file and print dialogs) read German.
TEST(GermanQtTexts, QtsOwnDialogsSpeakGerman)
{
    TWorkshop w;
    w.Main();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("&Nein"));
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Suchen in:"));
    auto* fileName = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), QStringLiteral("Datei&name:"));
    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), QStringLiteral("Drucken"));
    QStringList buttons;
    for (QPushButton* b : print.findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(QStringLiteral(" | ")).toStdString();
}

// Qt's file list under the machine's C locale: the export's own file dialog
// dates its files German and in full ("19.12.2026 08:04"), not "19 Dec 2026".
TEST(GermanQtTexts, TheFileDialogDatesItsFilesGerman)
{
    LocaleGuard locale(QStringLiteral("C"));
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    ASSERT_NE(m->SqlConsole, nullptr);
    m->SqlConsole->memDebugSQL->setPlainText(QStringLiteral("SELECT 1 AS x"));
    QTest::mouseClick(m->SqlConsole->findChild<QPushButton*>(QStringLiteral("btnDebugSQL")), Qt::LeftButton);
    ASSERT_TRUE(m->SqlConsole->qDebugSet->Active());
    auto* csv = m->SqlConsole->findChild<QAction*>(QStringLiteral("mnExpCSV"));
    ASSERT_TRUE(csv && csv->isEnabled());

    QString date, dir;
    int fileRows = 0, width = 0, needed = 0;
    const TDialogProvider before = SetDialogProvider([](const TDialogRequest&) {
        TDialogAnswer a;
        a.RunReal = true;
        return a;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dlg ? dlg->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!list) return;
        fileRows = list->model()->rowCount(list->rootIndex());
        if (fileRows == 0) return;
        date = list->model()->index(0, 3, list->rootIndex()).data().toString();
        dir = dlg->directory().absolutePath();
        width = list->header()->sectionSize(3);
        needed = list->fontMetrics().horizontalAdvance(date);
        dlg->reject();
    });
    poll.start(50);
    csv->trigger();
    poll.stop();
    SetDialogProvider(before);
    ASSERT_GT(fileRows, 0) << dir.toStdString();
    static const QRegularExpression german(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    EXPECT_TRUE(german.match(date).hasMatch()) << date.toStdString();
    EXPECT_GE(width, needed) << date.toStdString();
}

class GermanForms : public ::testing::TestWithParam<const char*> {};

TEST_P(GermanForms, NoPageShowsANumberInTheMachineForm)
{
    LocaleGuard locale(QString::fromLatin1(GetParam()));
    TWorkshop w;
    TZConnection& db = w.DB();
    const TWorkshopIds& id = w.Ids();
    AddWorkshopProjects(db, ProjectTwin());
    AddWorkshopProjects(db, DeviceTwin());
    AddWorkshopVersions(db, ProjectTwin());
    AddWorkshopKosten(db, ProjectTwin());
    AddWorkshopHistory(db, id);
    // Fractions everywhere a user reads amounts.
    w.Value("UPDATE projektpos SET Menge=0.25, EPreis=0.075, GPreis=0.01875, PosX=-37.445404, PosY=12.5");
    w.Value("UPDATE bauteilvariante SET EPreis=0.075, VPreis=0.125");
    w.Value("UPDATE bauteilkiste SET Menge=Menge+0.5");
    w.Value("UPDATE gehause SET Gewicht=0.125");
    w.Value("UPDATE adr SET Rabatt=12.5");
    w.Value("UPDATE kosten SET Rabatt=12.5, Status=1");  // the longest status texts too
    // Every status of a position, the longest ones included.
    w.Value("UPDATE projektpos SET Status=ID % 8");
    w.Value("UPDATE bestellen SET Menge=2.5, Lief1_EPreis=0.075");
    w.Value("UPDATE bauteiladr SET EPreis=0.075");
    // Every variant in stock, so that each stock page sums fractions; every box
    // labelled on the standard sheet (39,5 mm wide).
    w.Value("INSERT INTO bauteilkiste (Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge) SELECT v.Bauteil_ID, v.ID,"
            " (SELECT MIN(ID) FROM kiste), 2.5 FROM bauteilvariante v WHERE NOT EXISTS"
            " (SELECT 1 FROM bauteilkiste b WHERE b.BauteilVariante_ID=v.ID)");
    w.Value("UPDATE kiste SET ParEtikett='1;9;Arial;0;1;1;1;1;11000011'");
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TGermanNumbersWalk walk;
    walk.Walk(m->pgMain);
    EXPECT_GT(walk.Pages, 40);
    for (const char* longest : {"n.v. CSV Import", "n.v. Vanto", "Angebot gesendet"})
        EXPECT_TRUE(walk.StatusTexts.contains(QString::fromUtf8(longest))) << longest;
    EXPECT_TRUE(walk.Cut.isEmpty()) << walk.Cut.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(walk.RawTips.isEmpty()) << walk.RawTips.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(walk.Found.isEmpty()) << "Numbers in the machine's form:\n  " << walk.Found.join(QStringLiteral("\n  ")).toStdString();

    // The windows the pages' buttons open, in read-only mode: read under en_US
    // alone, the long walk. Its English form (a decimal point, group commas) is
    // the C locale's and more, so a number formatted by the machine's locale
    // shows there as it would under C.
    if (QLatin1String(GetParam()) != QLatin1String("en_US")) return;
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    TGermanNumbersWalk inWindows;
    inWindows.InWindows = true;
    TGermanWindowsWalk windows(inWindows);
    windows.Walk(m);
    for (const char* name : {"frmVersion", "frmDruckEtikett", "frmEdit"})
        EXPECT_TRUE(windows.Windows.contains(QLatin1String(name))) << name << " not opened; opened: "
                                                                  << QStringList(windows.Windows.values()).join(QLatin1Char(' ')).toStdString();
    // An error a click raises is the program's error handling's to show; the walk goes on.
    for (const QString& t : windows.Thrown) fprintf(stderr, "Raised by a click: %s\n", t.toUtf8().constData());
    EXPECT_GT(windows.Pages, 40);
    fprintf(stderr, "%d pages, %d clicks; windows read: %s\n", windows.Pages, windows.Clicks, QStringList(windows.Windows.values()).join(QLatin1Char(' ')).toUtf8().constData());
    EXPECT_TRUE(inWindows.RawTips.isEmpty()) << inWindows.RawTips.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(inWindows.Found.isEmpty()) << windows.Clicks << " clicks; numbers in the machine's form:\n  "
                                           << inWindows.Found.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, GermanForms, ::testing::Values("C", "en_US"),
                         [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "en_US"); });

}  // namespace

// The box contents dialog on the workshop, driven through its tree, grids,
// buttons and drops; the place dialogs answered through the dialog service.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uscaledpi.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBGrid.h"
#include "stock/StockPage.h"
#include "stock/fKisteTausch.h"
#include "stock/fKisteTauschDlg.h"
#include "stock/fKisteTauschFach.h"

#include <QComboBox>
#include <QDataStream>
#include <QSplitter>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const char* const kOld = "2001-01-01 00:00:00";

class KisteTauschTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopBoxes b;
    TfrmMain* m = nullptr;
    std::unique_ptr<TfrmKisteTausch> dlg;
    void SetUp() override
    {
        b = AddWorkshopBoxes(w.DB(), id);
        // Old change times, so every write shows in them.
        WorkshopValue(w.DB(), QString("UPDATE bauteilkiste SET AendDatum = '%1'").arg(kOld));
        m = w.Main();
        Open();
    }
    void Open()
    {
        dlg = std::make_unique<TfrmKisteTausch>(m, &m->DB);
        dlg->show();  // drops find their node by its place on the screen
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    QTreeWidgetItem* Node(const QString& box, const QString& place = {}) const
    {
        for (int i = 0; i < dlg->tvKiste->topLevelItemCount(); ++i) {
            QTreeWidgetItem* n = dlg->tvKiste->topLevelItem(i);
            if (n->text(0) != box) continue;
            if (place.isEmpty()) return n;
            for (int c = 0; c < n->childCount(); ++c)
                if (n->child(c)->text(0) == place) return n->child(c);
        }
        return nullptr;
    }
    void Select(const QString& box, const QString& place = {})
    {
        QTreeWidgetItem* n = Node(box, place);
        ASSERT_NE(n, nullptr) << box.toStdString() << "/" << place.toStdString();
        dlg->tvKiste->setCurrentItem(n);
    }
    QStringList Children(const QString& box) const
    {
        QStringList out;
        if (QTreeWidgetItem* n = Node(box))
            for (int c = 0; c < n->childCount(); ++c) out << n->child(c)->text(0);
        return out;
    }
    QList<qint64> ContentIds()
    {
        QList<qint64> out;
        for (dlg->qInhalt.First(); !dlg->qInhalt.Eof(); dlg->qInhalt.Next()) out << dlg->qInhalt.FieldByName("ID")->AsLargeInt();
        dlg->qInhalt.First();
        return out;
    }
    // Box, store number, X, Y and whether the row was written (its change time moved).
    QString Place(qint64 row)
    {
        const QVariantList r =
            w.Rows("SELECT Kiste_ID, LagerNr, LagerPosX, LagerPosY, AendDatum FROM bauteilkiste WHERE ID = ?", {row}).value(0);
        auto v = [](const QVariant& x) { return x.isNull() ? QString("-") : x.toString(); };
        return v(r[0]) + "|" + v(r[1]) + "|" + v(r[2]) + "|" + v(r[3]) + (r[4].toString() > kOld ? "|new" : "|old");
    }
    QString BoxId(qint64 box) { return QString::number(box); }
    void DropOn(QWidget* view, const QPoint& at, const char* source)
    {
        QMimeData mime;
        mime.setData("application/x-vanto-kistetausch", source);
        // As a drag arrives: it enters (the target accepts it), then it is dropped.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drop);
    }
    void DropOnNode(QTreeWidgetItem* node, const char* source)
    {
        ASSERT_EQ(dlg->tvKiste->itemAt(dlg->tvKiste->visualItemRect(node).center()), node);
        DropOn(dlg->tvKiste->viewport(), dlg->tvKiste->visualItemRect(node).center(), source);
    }
    int Journal() { return w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(); }
};

TEST_F(KisteTauschTest, TreeListsBoxesAndTheirPlaces)
{
    EXPECT_EQ(dlg->windowTitle(), "Lager-Nr/Fach tauschen");
    QStringList top;
    for (int i = 0; i < dlg->tvKiste->topLevelItemCount(); ++i) top << dlg->tvKiste->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"*", "Box 12", "Kiste A1", "Kiste A2", "Kiste Alt", "Regal A"}));
    // NULL and 0 make two compartments.
    EXPECT_EQ(Children("Kiste A2"), (QStringList{"F1", "F2", "F2 Y:0"}));
    EXPECT_EQ(Children("Box 12"), QStringList{"A3 X:2"});

    struct Case {
        const char* box;
        const char* place;
        QList<qint64> rows;
        bool add, rename;
    };
    const Case cases[] = {
        {"*", "", {b.stockDO35NoBox}, false, false},  // no box, no place
        {"Kiste A2", "", {id.stock1N4148A2}, true, false},  // the box node: rows without a place
        {"Kiste A2", "F2", {b.stockBC847F2}, true, true},
        {"Kiste A2", "F2 Y:0", {b.stockS1N4F2Y0}, true, true},
        {"Kiste Alt", "", {b.stockAltDeleted}, true, false},
    };
    for (const Case& c : cases) {
        Select(c.box, c.place);
        EXPECT_EQ(ContentIds(), c.rows) << c.box << "/" << c.place;
        EXPECT_EQ(dlg->btnFachAdd->isEnabled(), c.add) << c.box;
        EXPECT_EQ(dlg->btnFachRen->isEnabled(), c.rename) << c.box;
    }
}

TEST_F(KisteTauschTest, PartsGoIntoAPlaceAndComeOutAgain)
{
    TTestResponder r;
    Select("Kiste A2", "F1");
    ASSERT_TRUE(dlg->qBauteil.Locate("KID", id.stockBC547A1));
    QTest::mouseClick(dlg->btnBauteilInFach, Qt::LeftButton);
    EXPECT_EQ(Place(id.stockBC547A1), BoxId(id.boxA2) + "|F1|-|-|new");
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {id.stockBC547A1}).toDouble(), 50);
    EXPECT_EQ(ContentIds(), (QList<qint64>{b.stock10kF1, id.stockBC547A1}));

    // A part without a variant gets one, and a stock row in the place.
    ASSERT_TRUE(dlg->qBauteil.Locate("BID", b.partLoetzinn));
    QTest::mouseClick(dlg->btnBauteilInFach, Qt::LeftButton);
    const QVariant vid = w.Value("SELECT ID FROM bauteilvariante WHERE Bauteil_ID = ?", {b.partLoetzinn});
    ASSERT_TRUE(vid.isValid());
    const qint64 row = w.Value("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID = ?", {vid}).toLongLong();
    EXPECT_EQ(Place(row), BoxId(id.boxA2) + "|F1|-|-|new");
    EXPECT_EQ(w.Value("SELECT Bauteil_ID FROM bauteilkiste WHERE ID = ?", {row}).toLongLong(), b.partLoetzinn);

    // Out of the compartment (the box stays), then out of the box.
    ASSERT_TRUE(dlg->qInhalt.Locate("ID", b.stock10kF1));
    QTest::mouseClick(dlg->btnBauteilFachEntf, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), BoxId(id.boxA2) + "|-|-|-|new");
    Select("Kiste A2");
    ASSERT_TRUE(dlg->qInhalt.Locate("ID", b.stock10kF1));
    QTest::mouseClick(dlg->btnBauteilKisteEntf, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), "-|-|-|-|new");
    EXPECT_EQ(Journal(), 1);  // places change, quantities don't: no journal rows
}

TEST_F(KisteTauschTest, CompartmentsAreRenamedAndTheirContentMoved)
{
    TTestResponder r;
    Select("Kiste A2", "F1");
    r.ExpectModal("frmKisteTauschFach", mrOK, [](QWidget* d) {
        auto* f = static_cast<TfrmKisteTauschFach*>(d);
        EXPECT_EQ(f->edKiste->text(), "Kiste A2");
        EXPECT_EQ(f->edLagerNr->text(), "F1");
        f->edLagerNr->setText("  F9 ");
        f->edLagerPosX->setText("3");
    });
    QTest::mouseClick(dlg->btnFachRen, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), BoxId(id.boxA2) + "|F9|3|-|new");
    EXPECT_EQ(Children("Kiste A2"), (QStringList{"F9 X:3", "F2", "F2 Y:0"}));
    EXPECT_EQ(Place(b.stockBC847F2), BoxId(id.boxA2) + "|F2|-|-|old");  // another place is left alone

    r.ExpectModal("frmKisteTauschDlg", mrOK, [](QWidget* d) {
        auto* f = static_cast<TfrmKisteTauschDlg*>(d);
        EXPECT_EQ(f->lbVon->text(), "Kiste A2 / F9 X:3");
        f->cboKiste->setCurrentIndex(f->cboKiste->findText("Box 12"));
        f->cboLagerNr->setEditText("B1");
        f->edLagerPosX->clear();
    });
    QTest::mouseClick(dlg->btnFachMove, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), BoxId(b.box12) + "|B1|-|-|new");
    ASSERT_NE(dlg->tvKiste->currentItem(), nullptr);
    EXPECT_EQ(dlg->tvKiste->currentItem()->text(0), "B1");
    EXPECT_EQ(ContentIds(), QList<qint64>{b.stock10kF1});

    // Cancelled dialogs change nothing.
    r.ExpectModal("frmKisteTauschFach", mrCancel);
    QTest::mouseClick(dlg->btnFachRen, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), BoxId(b.box12) + "|B1|-|-|new");
}

TEST_F(KisteTauschTest, DropsMoveRowsAndCompartments)
{
    TTestResponder r;
    // Contents onto "*": out of every box and place.
    Select("Kiste A2", "F1");
    DropOnNode(Node("*"), "grdInhalt");
    EXPECT_EQ(Place(b.stock10kF1), "-|-|-|-|new");

    // A compartment onto a box that has one of that name: No merges them.
    Select("Kiste A1");
    r.ExpectModal("frmKisteTauschFach", mrOK, [](QWidget* d) { static_cast<TfrmKisteTauschFach*>(d)->edLagerNr->setText("F2"); });
    QTest::mouseClick(dlg->btnFachAdd, Qt::LeftButton);  // only in the tree so far
    EXPECT_EQ(Children("Kiste A1"), QStringList{"F2"});
    Select("Kiste A2", "F2");
    r.ExpectMessage("existiert bereits in der Kiste", mrNo);
    DropOnNode(Node("Kiste A1"), "tvKiste");
    EXPECT_EQ(Place(b.stockBC847F2), BoxId(id.boxA1) + "|F2|-|-|new");
    EXPECT_EQ(Place(b.stockS1N4F2Y0), BoxId(id.boxA2) + "|F2|-|0|old");  // Y 0 is another place
    EXPECT_EQ(Children("Kiste A1"), QStringList{"F2"});
    EXPECT_EQ(Children("Kiste A2"), (QStringList{"F1", "F2 Y:0"}));  // emptied places stay until the dialog closes

    // Parts dropped on a node go into it; the same variant selected three times goes once.
    ASSERT_TRUE(dlg->qBauteil.Locate("KID", b.stockBC547Box12));
    const int before = w.Value("SELECT COUNT(*) FROM bauteilkiste").toInt();
    DropOnNode(Node("Kiste A2", "F2 Y:0"), "grdBauteil");
    EXPECT_EQ(Place(b.stockBC547Box12), BoxId(id.boxA2) + "|F2|-|0|new");
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste").toInt(), before);
}

TEST_F(KisteTauschTest, ReadOnlyRefusesEveryChange)
{
    TTestResponder r;
    Select("Kiste A2", "F1");
    dlg->DoSetReadOnly(true);
    for (QPushButton* btn : {dlg->btnBauteilKisteEntf, dlg->btnBauteilInFach, dlg->btnFachAdd, dlg->btnBauteilFachEntf,
                             dlg->btnFachRen, dlg->btnFachMove})
        EXPECT_FALSE(btn->isEnabled()) << btn->objectName().toStdString();
    EXPECT_FALSE(dlg->CanDrop("grdInhalt", dlg->tvKiste, Node("*")));
    DropOnNode(Node("*"), "grdInhalt");
    EXPECT_EQ(Place(b.stock10kF1), BoxId(id.boxA2) + "|F1|-|-|old");

    // Should a path miss the flag, the read-only connection still refuses the write.
    dlg->DoSetReadOnly(false);
    m->DB.ReadOnly = true;
    ASSERT_TRUE(dlg->btnBauteilKisteEntf->isEnabled());
    QTest::mouseClick(dlg->btnBauteilKisteEntf, Qt::LeftButton);
    m->DB.ReadOnly = false;
    EXPECT_EQ(Place(b.stock10kF1), BoxId(id.boxA2) + "|F1|-|-|old");
}

TEST_F(KisteTauschTest, SeveralRowsMoveTogetherOrNotAtAll)
{
    TTestResponder r;
    const qint64 second = WorkshopInsert(w.DB(), "bauteilkiste",
                                         {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                          {"Kiste_ID", id.boxA2}, {"LagerNr", "F1"}, {"Menge", 1}});
    Open();
    Select("Kiste A2", "F1");
    ASSERT_EQ(ContentIds().size(), 2);
    dlg->grdInhalt->selectAll();
    ASSERT_TRUE(dlg->qInhalt.Locate("ID", b.stock10kF1));
    // The second row's write fails: the first one's is undone.
    WorkshopValue(w.DB(), QString("CREATE TRIGGER refuse_second BEFORE UPDATE ON bauteilkiste WHEN OLD.ID = %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(second));
    r.ExpectMessage(QStringLiteral("Die Datenbank meldet einen Fehler"), mrOK);  // the user reads it
    QTest::mouseClick(dlg->btnBauteilKisteEntf, Qt::LeftButton);
    r.Verify();
    EXPECT_EQ(Place(b.stock10kF1), BoxId(id.boxA2) + "|F1|-|-|old");
    WorkshopValue(w.DB(), "DROP TRIGGER refuse_second");
    dlg->grdInhalt->selectAll();
    QTest::mouseClick(dlg->btnBauteilKisteEntf, Qt::LeftButton);
    EXPECT_EQ(Place(b.stock10kF1), "-|-|-|-|new");
    EXPECT_EQ(Place(second), "-|-|-|-|new");
}

TEST_F(KisteTauschTest, BoxPageButtonOpensTheDialogOnItsBox)
{
    dlg.reset();
    TStockPage* s = m->Stock;
    m->pgMain->setCurrentWidget(s->tabKiste);
    ASSERT_TRUE(s->qKiste.Locate("ID", b.box12));
    TTestResponder r;
    QString shown;
    r.ExpectModalRun("frmKisteTausch", [&](QWidget* d) {
        auto* f = static_cast<TfrmKisteTausch*>(d);
        shown = f->tvKiste->currentItem() ? f->tvKiste->currentItem()->text(0) : QString();
        QTest::mouseClick(f->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(s->spKFach, Qt::LeftButton);
    EXPECT_EQ(shown, "Box 12");
    EXPECT_EQ(frmKisteTausch, nullptr);
}

TEST_F(KisteTauschTest, PanelWidthsAndPlaceAreKeptInTheLayoutFile)
{
    SetScreenPixelsPerInch(96);  // the design resolution: the file's numbers are the screen's
    struct Restore {
        QString file = GridContext().TableFile;
        ~Restore()
        {
            GridContext().TableFile = file;
            SetScreenPixelsPerInch(0);
        }
    } restore;
    const QString file = w.Dir() + QStringLiteral("/kt-layout.txt");
    GridContext().TableFile = file;
    auto keys = [&] {
        TStringList list;
        LoadStringsUTF8(list, file);
        QList<int> v;
        for (const char* k : {"panLeft", "panRight", "Left", "Top", "Width", "Height"})
            v << list.Values(QStringLiteral("frmKisteTausch.") + QLatin1String(k)).toInt();
        return v;
    };
    // A dialog closing in its normal state writes its widths and its place.
    dlg->splMain->setSizes({240, dlg->width() - 240 - 530, 530});
    dlg->setGeometry(12, 14, dlg->width(), dlg->height());
    const QList<int> shown{dlg->splMain->sizes()[0], dlg->splMain->sizes()[2], 12, 14, dlg->width(), dlg->height()};
    dlg.reset();
    EXPECT_EQ(keys(), shown);

    auto write = [&](const QList<int>& v) {
        TStringList list;
        LoadStringsUTF8(list, file);
        int i = 0;
        for (const char* k : {"panLeft", "panRight", "Left", "Top", "Width", "Height"})
            list.SetValues(QStringLiteral("frmKisteTausch.") + QLatin1String(k), QString::number(v[i++]));
        SaveStringsUTF8(list, file);
    };
    // The widths the splitter is to take at its first show.
    auto requested = [](QSplitter* splitter) {
        return QList<int>{splitter->property("panLeft").toInt(), splitter->property("panRight").toInt()};
    };
    // Read back: the place as stored, the panels at their stored widths or the designed ones when narrower.
    struct Case {
        QList<int> stored;
        QList<int> panels;
    };
    const Case cases[] = {
        {{280, 600, 7, 9, 700, 500}, {280, 600}},
        {{100, 300, 7, 9, 700, 500}, {TfrmKisteTausch::kDesignLeft, TfrmKisteTausch::kDesignRight}},
    };
    for (const Case& c : cases) {
        write(c.stored);
        TfrmKisteTausch d(m, &m->DB);
        EXPECT_EQ(d.geometry(), QRect(7, 9, 700, 500)) << c.stored[1];
        EXPECT_EQ(requested(d.splMain), c.panels) << c.stored[1];
    }
    // A place outside the screen is brought back onto it.
    write({280, 600, -300, 5000, 20000, 20000});
    {
        TfrmKisteTausch d(m, &m->DB);
        EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry()))
            << d.frameGeometry().x() << "," << d.frameGeometry().y() << " " << d.width() << "x" << d.height();
    }
    auto d = std::make_unique<TfrmKisteTausch>(m, &m->DB);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->SaveLayout(file);
    const QList<int> saved = keys();
    EXPECT_FALSE(d->SaveLayout(file));  // nothing changed: the file is not written again
    // A maximised window keeps the normal place in the file.
    d->setWindowState(Qt::WindowMaximized);
    d->SaveLayout(file);
    EXPECT_EQ(keys().mid(2), saved.mid(2));
}

TEST_F(KisteTauschTest, BoxPageButtonOpensTheDialogAtItsStoredPanelWidths)
{
    dlg.reset();
    SetScreenPixelsPerInch(96);  // the design resolution: the file's numbers are the screen's
    struct Restore {
        QString file = GridContext().TableFile;
        ~Restore()
        {
            GridContext().TableFile = file;
            SetScreenPixelsPerInch(0);
        }
    } restore;
    const QString file = w.Dir() + QStringLiteral("/kt-open.txt");
    GridContext().TableFile = file;
    TStockPage* s = m->Stock;
    m->pgMain->setCurrentWidget(s->tabKiste);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored left, right, window width; the left and right panels as shown.
    struct Case {
        int left, right, width;
        int shownLeft, shownRight;
    };
    const Case cases[] = {
        {260, 530, 1240, 260, 530},  // both fit beside the middle
        {240, 520, 1180, 240, 520},  // the designed window
    };
    for (const Case& c : cases) {
        // A screen narrower than the window (the default offscreen one) fits the window to it.
        const bool fits = area.width() >= c.width + 20;
        TStringList list;
        const QList<int> v{c.left, c.right, area.left() + 10, area.top() + 10, c.width, 600};
        int i = 0;
        for (const char* k : {"panLeft", "panRight", "Left", "Top", "Width", "Height"})
            list.SetValues(QStringLiteral("frmKisteTausch.") + QLatin1String(k), QString::number(v[i++]));
        SaveStringsUTF8(list, file);
        TTestResponder r;
        QList<int> shown;
        int rightLeast = 0;
        r.ExpectModalRun("frmKisteTausch", [&](QWidget* d) {
            auto* f = static_cast<TfrmKisteTausch*>(d);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
            QTest::qWait(50);  // the first layout and what follows it
            shown = {f->panLeft->width(), f->panRight->width(), f->width()};
            rightLeast = std::max(f->panRight->minimumWidth(), f->panRight->minimumSizeHint().width());
            QTest::mouseClick(f->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(s->spKFach, Qt::LeftButton);
        ASSERT_EQ(shown.size(), 3) << c.width;
        if (fits)
            EXPECT_EQ(shown, (QList<int>{c.shownLeft, c.shownRight, c.width})) << c.width;
        else  // too narrow for both: the right panel gives way before the left does
            EXPECT_TRUE(shown[0] == c.shownLeft || shown[1] == rightLeast)
                << c.width << ": " << shown[0] << " " << shown[1] << " least " << rightLeast;
    }
}

}  // namespace

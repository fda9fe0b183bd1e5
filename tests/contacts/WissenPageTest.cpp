// The knowledge base page of the real main window on the workshop: the topic
// picker on the topic filter's right click, the copy button, the marks' texts
// and editors, and the topic tree rebuilt only when a topic changed.
#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBControls.h"
#include "support/GridMouse.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

class WissenPage : public testing::Test {
protected:
    void SetUp() override
    {
        auto ins = [this](const char* name, const char* thema) {
            QList<QPair<QString, QVariant>> v{{"Bezeichnung", QString::fromUtf8(name)}};
            if (thema) v << qMakePair(QStringLiteral("Thema"), QVariant(QString::fromUtf8(thema)));
            return WorkshopInsert(w.DB(), QStringLiteral("wissen"), v);
        };
        smd = ins("Lötpaste dosieren", "Löten/SMD");
        tht = ins("Durchsteckteile", "Löten/THT");
        messen = ins("Oszilloskop erden", "Messen");
        ohne = ins("Werkstattregeln", nullptr);
        m = w.Main();
        page = m->Contacts;
        QWidget* sheet = m->Tab(QStringLiteral("tabExtraWissen"));
        for (QWidget* p = sheet; p; p = p->parentWidget())
            if (auto* t = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                t->setCurrentWidget(p);
        QApplication::processEvents();
        ASSERT_TRUE(sheet->isVisible());
        ASSERT_TRUE(page->qWissen->Active());
    }

    QSet<qint64> Listed()
    {
        QSet<qint64> ids;
        TDataSet* q = page->qWissen;
        for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        q->First();
        return ids;
    }

    // Right click on the topic filter; the picker answers with the node of the path.
    void PickTopic(const QString& path, bool sub)
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmTypAuswahl"), mrOK, [path, sub](QWidget* dlg) {
            auto* tree = dlg->findChild<QTreeWidget*>(QStringLiteral("tvTyp"));
            ASSERT_TRUE(tree);
            QTreeWidgetItem* hit = nullptr;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QString p;
                for (QTreeWidgetItem* i = *it; i; i = i->parent()) p = i->text(0) + (p.isEmpty() ? QString() : QStringLiteral("/") + p);
                if (p == path) hit = *it;
            }
            ASSERT_TRUE(hit) << path.toStdString();
            tree->setCurrentItem(hit);
            auto* box = dlg->findChild<QCheckBox*>(QStringLiteral("chkSubItems"));
            ASSERT_TRUE(box);
            box->setChecked(sub);
        });
        QToolButton* b = page->spFilterWissenThema;
        QTest::mouseClick(b, Qt::RightButton, {}, b->rect().center());
        QApplication::processEvents();
        r.Verify();
    }

    TWorkshop w;
    TfrmMain* m = nullptr;
    TContactsPage* page = nullptr;
    qint64 smd = 0, tht = 0, messen = 0, ohne = 0;
};

TEST_F(WissenPage, TheTopicPickerFiltersTheList)
{
    EXPECT_EQ(Listed(), (QSet<qint64>{smd, tht, messen, ohne}));
    PickTopic(QStringLiteral("Löten"), true);  // the topic and everything below it
    EXPECT_TRUE(page->spFilterWissenThema->isChecked());
    EXPECT_EQ(Listed(), (QSet<qint64>{smd, tht}));
    PickTopic(QStringLiteral("Löten/SMD"), false);
    EXPECT_EQ(Listed(), (QSet<qint64>{smd}));
    PickTopic(QStringLiteral("Messen"), false);
    EXPECT_EQ(Listed(), (QSet<qint64>{messen}));
    // A left click releases the filter.
    QTest::mouseClick(page->spFilterWissenThema, Qt::LeftButton);
    EXPECT_FALSE(page->spFilterWissenThema->isChecked());
    EXPECT_EQ(Listed(), (QSet<qint64>{smd, tht, messen, ohne}));
}

TEST_F(WissenPage, CopyMakesANewEntryWithTheSameTextsAndTopic)
{
    TDataSet* q = page->qWissen;
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), messen));
    q->Edit();
    q->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("Masse zuerst"));
    q->FieldByName(QStringLiteral("OptA"))->SetAsInteger(1);
    auto* copy = m->findChild<QToolButton*>(QStringLiteral("spWCopy"));
    ASSERT_TRUE(copy && copy->isVisible());
    QTest::mouseClick(copy, Qt::LeftButton);  // the pending edit is saved first
    ASSERT_EQ(q->State(), dsInsert);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), "Oszilloskop erden");
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    ASSERT_EQ(q->State(), dsBrowse);
    const auto rows = w.Rows(QStringLiteral("SELECT ID, Thema, Info, OptA, IDGUID FROM wissen WHERE Bezeichnung=? ORDER BY ID"),
                             {QStringLiteral("Oszilloskop erden")});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][1].toString(), "Messen");
    EXPECT_EQ(rows[1][2].toString(), "Masse zuerst");
    EXPECT_EQ(rows[1][3].toInt(), 1);
    EXPECT_NE(rows[1][4].toString(), rows[0][4].toString());
    // The mark shows its text, not its number.
    EXPECT_EQ(q->FieldByName(QStringLiteral("OptA"))->DisplayText(), "ja");
}

TEST_F(WissenPage, TheTreeIsRebuiltOnlyWhenATopicChanged)
{
    QTest::qWait(450);  // past the rebuild guard of the opening
    auto topNode = [this](const QString& text) -> QTreeWidgetItem* {
        for (int i = 0; i < page->tvWissen->topLevelItemCount(); ++i)
            if (page->tvWissen->topLevelItem(i)->text(0) == text) return page->tvWissen->topLevelItem(i);
        return nullptr;
    };
    QTreeWidgetItem* loeten = topNode(QStringLiteral("Löten"));
    ASSERT_TRUE(loeten);
    loeten->setData(0, Qt::UserRole, 4711);
    TDataSet* q = page->qWissen;
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), ohne));
    QApplication::processEvents();
    auto* info = m->findChild<QLineEdit*>(QStringLiteral("dbedWissenInfo"));
    ASSERT_TRUE(info && info->isVisible());
    info->setFocus();
    QTest::keyClicks(info, QStringLiteral("nur der Text"));
    ASSERT_EQ(q->State(), dsEdit);
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Info FROM wissen WHERE ID=?"), {ohne}).toString(), QStringLiteral("nur der Text"));
    ASSERT_EQ(topNode(QStringLiteral("Löten")), loeten);
    EXPECT_EQ(loeten->data(0, Qt::UserRole).toInt(), 4711);  // the same node: no rebuild

    QTest::qWait(450);
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), ohne));
    QApplication::processEvents();
    QComboBox* topic = page->cboWissenThema;
    ASSERT_TRUE(topic->isEditable() && topic->lineEdit());
    topic->setFocus();
    QTest::keyClicks(topic->lineEdit(), QStringLiteral("Ordnung"));
    ASSERT_EQ(q->State(), dsEdit);
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Thema FROM wissen WHERE ID=?"), {ohne}).toString(), QStringLiteral("Ordnung"));
    EXPECT_TRUE(topNode(QStringLiteral("Ordnung")));
    EXPECT_GE(page->cboWissenThema->findText(QStringLiteral("Ordnung")), 1);
}

TEST_F(WissenPage, TheGridEditsTopicAndMarksThroughTheirLists)
{
    TDataSet* q = page->qWissen;
    TDBGrid* g = page->grdWissen;
    // The user shows the hidden mark column through the grid's column menu.
    q->FieldByName(QStringLiteral("OptB"))->SetVisible(true);
    q->NotifyLayoutChange();
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), tht));
    QApplication::processEvents();
    // A double click on a cell opens the cell's editor.
    auto editCell = [g](const char* column) {
        return qobject_cast<QComboBox*>(DoubleClickCell(g, std::max(0, g->currentIndex().row()), column));
    };
    QComboBox* topic = editCell("Thema");
    ASSERT_TRUE(topic);
    EXPECT_GE(topic->findText(QStringLiteral("Löten/SMD")), 1);
    QTest::keyClick(topic, Qt::Key_Escape);
    QApplication::processEvents();
    q->Cancel();

    QComboBox* mark = editCell("OptB");
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->count(), 3);  // empty, "ja", "nein"
    EXPECT_EQ(mark->itemText(2), "nein");
    QTest::keyClick(mark, Qt::Key_End);  // the last item: "nein"
    ASSERT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName(QStringLiteral("OptB"))->AsInteger(), 2);
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT OptB FROM wissen WHERE ID=?"), {tht}).toInt(), 2);
}

// Drags a splitter's handle by dy pixels, as a user does with the mouse.
void WissenDragHandle(QSplitter* split, int index, int dy)
{
    QWidget* h = split->handle(index);
    const QPoint at = h->rect().center();
    QTest::mousePress(h, Qt::LeftButton, {}, at);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(h, at + QPoint(0, dy * step / 4));
    QTest::mouseRelease(h, Qt::LeftButton, {}, at + QPoint(0, dy));
    QApplication::processEvents();
    QApplication::processEvents();
}

// The lower area made smaller from above: the remark panel gives way, the
// description memo stays whole above the remark's splitter.
TEST_F(WissenPage, TheRemarkPanelGivesWayToTheDescription)
{
    m->resize(1280, 800);
    QApplication::processEvents();
    auto* lower = m->findChild<QWidget*>(QStringLiteral("Panel50"));
    auto* split = m->findChild<QSplitter*>(QStringLiteral("Splitter24"));
    auto* remark = m->findChild<QWidget*>(QStringLiteral("Panel17"));
    auto* memo = m->findChild<QWidget*>(QStringLiteral("DBMemoWissen"));
    ASSERT_TRUE(lower && split && remark && memo);
    ASSERT_EQ(remark->findChild<QWidget*>(QStringLiteral("DBMemoWissenBem"))->parentWidget(), remark);
    auto* outer = qobject_cast<QSplitter*>(lower->parentWidget());
    ASSERT_TRUE(outer);
    // The remark as tall as it may get, then the list above pulled down over the lower area.
    WissenDragHandle(split, 1, -400);
    const int remarkTall = remark->height();
    WissenDragHandle(outer, 1, 250);
    ASSERT_TRUE(memo->isVisible());
    const int memoBottom = memo->mapTo(split, QPoint(0, memo->height())).y();
    EXPECT_LE(memoBottom, split->handle(1)->geometry().top());
    EXPECT_GE(memo->height(), memo->minimumHeight());
    EXPECT_LT(remark->height(), remarkTall);
    EXPECT_GE(remark->height(), remark->minimumHeight());
    EXPECT_GT(remark->minimumHeight(), 0);
}

// The arrow keys on the topic box do not change the topic of an entry that is
// only looked at; once the entry is being edited they pick the next topic.
TEST_F(WissenPage, ArrowKeysOnTheTopicBoxChangeOnlyAnEntryBeingEdited)
{
    TDataSet* q = page->qWissen;
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), smd));
    QApplication::processEvents();
    QComboBox* topic = page->cboWissenThema;
    ASSERT_TRUE(topic->isVisible());
    ASSERT_EQ(topic->currentText(), QStringLiteral("Löten/SMD"));
    topic->setFocus();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) QTest::keyClick(topic, k);
    QApplication::processEvents();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(topic->currentText(), QStringLiteral("Löten/SMD"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("Thema"))->AsString(), QStringLiteral("Löten/SMD"));

    // Typing in the name puts the entry into editing; Down then takes the next topic.
    auto* name = m->findChild<QLineEdit*>(QStringLiteral("dbedWissenBez"));
    ASSERT_TRUE(name && name->isVisible());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" (bleifrei)"));
    ASSERT_EQ(q->State(), dsEdit);
    topic->setFocus();
    QTest::keyClick(topic, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(topic->currentText(), QStringLiteral("Löten/THT"));
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Thema FROM wissen WHERE ID=?"), {smd}).toString(), QStringLiteral("Löten/THT"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Bezeichnung FROM wissen WHERE ID=?"), {smd}).toString(),
              QStringLiteral("Lötpaste dosieren (bleifrei)"));
}

}  // namespace

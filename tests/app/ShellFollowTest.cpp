// The shell on the workshop: the record buttons of every page as the read-only
// switch flips, the help page a schema update asks for, reopening every list,
// closing with a record that fails its check on any page, Ctrl+C on the log
// and the selection colour every page grid shares.
#include "AppTestUtil.h"
#include "ShellShown.h"
#include "support/MainWindowPages.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "db/fSqlConsole.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "online/fHilfe.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <tuple>

// The record buttons of every page follow the switch while their page is shown.
TEST(ReadOnlySwitch, TheRecordButtonsOfEveryPageFollowAtOnce)
{
    TWorkshop w;
    AddWorkshopProjects(w.DB(), ProjectTwin());
    WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Lötstation")}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    const struct {
        const char* tab;
        std::vector<const char*> buttons;
    } pages[] = {
        {"tabBestell", {"spONew", "spOCopy", "spODelete"}},
        {"tabCase", {"spCNew", "spCCopy", "spCDelete"}},
        {"tabKiste", {"spKNew", "spKCopy"}},
        {"tabAdr", {"spANew", "spACopy", "spADelete"}},
        {"tabPUebers", {"spPNew", "spPCopy", "spPDelete"}},
        {"tabExtraWissen", {"spWNew", "spWCopy", "spWDelete"}},
        {"tabExtraHistorie", {"spHNew", "spHCopy"}},
        {"tabPDoku", {"spPDNew"}},
        {"tabPGUebers", {"spPGNew", "spPGCopy"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.tab);
        ASSERT_TRUE(ShowTabChain(m, page.tab));
        std::vector<QWidget*> shown;
        for (const char* n : page.buttons) {
            auto* b = m->findChild<QToolButton*>(QLatin1String(n));
            ASSERT_NE(b, nullptr) << n;
            EXPECT_TRUE(b->isEnabled()) << n << " before the switch";
            shown.push_back(b);
        }
        SwitchMode(m);
        ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
        for (QWidget* b : shown) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " in read-only mode";
        SwitchMode(m);
        ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RW"));
        for (QWidget* b : shown) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString() << " back in read-write mode";
    }
}

TEST(ShellActivation, TheHelpPageOfASchemaUpdateIsShown)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    if (frmHilfe) frmHilfe->hide();
    // What the last schema update step leaves behind.
    SchemaUpdate().PendingHelpPage = 4;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m, &activate);
    EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 3000));
    EXPECT_EQ(GridContext().PendingHelpPage, 0);
    if (frmHilfe) frmHilfe->hide();
}

TEST(ShellReopen, AllesOeffnenReopensEveryListAndKeepsTheTimer)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    ASSERT_NE(m->SqlConsole, nullptr);
    auto* button = m->SqlConsole->findChild<QPushButton*>(QStringLiteral("btnDebugOeffnen"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("&Alles Öffnen"));
    auto showDatabasePage = [&] {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
        QApplication::processEvents();
    };
    // The part's type as the pages show it, before and after: the type path comes from the type tree.
    const QStringList shownBefore = WhatThePagesShowOf(m, w.Ids().part1N4148);
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("dbedTyp: Halbleiter/Dioden/Schaltdioden")))
        << shownBefore.join(QLatin1String("; ")).toStdString();
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("Typ: Halbleiter/Dioden/Schaltdioden")))
        << shownBefore.join(QLatin1String("; ")).toStdString();
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("page: tabTyp")));
    ASSERT_TRUE(shownBefore.last().contains(QStringLiteral("Schaltdioden")));
    // The history and knowledge pages were never shown.
    showDatabasePage();
    ASSERT_TRUE(m->tmrBackground->isActive());
    QStringList openBefore;
    for (const char* q : {"qBauteil", "qAdr", "qKiste", "qGehause", "qBestell", "qTyp", "qProjekt", "qHist", "qWissen"})
        if (TZAbstractQuery* d = m->Query(QLatin1String(q)); d && d->Active()) openBefore << QLatin1String(q);
    ASSERT_TRUE(openBefore.contains(QStringLiteral("qBauteil")));
    TLogLines log;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(m->tmrBackground->isActive()) << "the background timer runs on after the reopen";
    for (const QString& q : openBefore) EXPECT_TRUE(m->Query(q)->Active()) << q.toStdString();
    EXPECT_FALSE(log.Has(QStringLiteral("Empty SQL statement")));
    EXPECT_EQ(WhatThePagesShowOf(m, w.Ids().part1N4148).join(QLatin1String("; ")), shownBefore.join(QLatin1String("; ")));
    showDatabasePage();

    // Shown once, the history and knowledge lists are read again too: rows another workstation wrote appear.
    for (const char* tab : {"tabExtraHistorie", "tabExtraWissen"}) {
        m->pgExtra->setCurrentWidget(m->Tab(QLatin1String(tab)));
        QApplication::processEvents();
    }
    TZAbstractQuery* hist = m->Query(QStringLiteral("qHist"));
    TZAbstractQuery* wissen = m->Query(QStringLiteral("qWissen"));
    ASSERT_TRUE(hist && hist->Active() && wissen && wissen->Active());
    const int histRows = hist->RecordCount(), wissenRows = wissen->RecordCount();
    WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Entlöten")}});
    WorkshopInsert(w.DB(), QStringLiteral("historie"), {{"Bezeichnung", QStringLiteral("Werkstattbuch")}});
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(hist->Active() && wissen->Active());
    EXPECT_EQ(wissen->RecordCount(), wissenRows + 1);
    EXPECT_EQ(hist->RecordCount(), histRows + 1);
    EXPECT_TRUE(m->tmrBackground->isActive());
}

// On every page whose record has a check of its own, a "Yes" on closing with a record that
// fails it keeps the window open and the record as typed, and writes nothing.
TEST(ShellClose, AYesOnARecordThatFailsItsCheckKeepsTheWindowAndTheRecord)
{
    TWorkshop w;
    AddWorkshopProjects(w.DB(), ProjectTwin());
    AddWorkshopProjects(w.DB(), DeviceTwin());
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    const struct {
        const char *tab, *newButton, *typedInto, *table, *refusal;
    } cases[] = {
        {"tabBestell", "spONew", "dbedBestInfo", "bestellen", "Bitte Bezeichnung eingeben!"},
        {"tabCase", "spCNew", "DBMemoCase", "gehause", "Bitte Gehäuse Bezeichnung eingeben!"},
        {"tabKiste", "spKNew", "DBMemoKiste", "kiste", "Bitte Kisten Bezeichnung eingeben!"},
        {"tabAdr", "spANew", "dbedAdrInfo", "adr", "Bitte Adress-Bezeichnung eingeben!"},
        {"tabPUebers", "spPNew", "dbedProjektInfo", "projekt", "Bitte Projekt Bezeichnung eingeben!"},
        {"tabPGUebers", "spPGNew", "dbedPGeraetInfo", "projekt", "Bitte Geräte Bezeichnung eingeben!"},
        {"tabExtraWissen", "spWNew", "dbedWissenInfo", "wissen", "Bitte Bezeichnung eingeben!"},
        {"tabExtraHistorie", "spHNew", "DBMemoHist", "historie", "Bitte Bezeichnung eingeben!"},
        {"tabPDoku", "spPDNew", "dbedDokuInfo", "doku", "Bitte Bezeichnung eingeben!"},
        {"tabPPDoku", "spPPDNew", "dbedPPDokuInfo", "projektdoku", "Bitte Bezeichnung eingeben!"},
        {"tabPGDoku", "spPGDNew", "dbedPGDokuInfo", "projektdoku", "Bitte Bezeichnung eingeben!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        if (!m->isVisible()) m->show();
        ASSERT_TRUE(ShowTabChain(m, c.tab));
        auto* add = m->findChild<QToolButton*>(QLatin1String(c.newButton));
        QWidget* edit = m->findChild<QWidget*>(QLatin1String(c.typedInto));
        ASSERT_TRUE(add && edit) << c.newButton << " " << c.typedInto;
        TField* field = nullptr;
        if (auto* e = dynamic_cast<TDBEdit*>(edit)) field = e->Field();
        else if (auto* memo = dynamic_cast<TDBMemo*>(edit)) field = memo->Field();
        ASSERT_NE(field, nullptr) << c.typedInto;
        TDataSet* ds = field->DataSet();
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table));
        const int before = w.Value(count).toInt();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(ds->State(), dsInsert);
        ASSERT_TRUE(edit->isVisible()) << c.typedInto;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("halb getippt"));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            r.ExpectMessage(QString::fromUtf8(c.refusal), mrOK);
            EXPECT_FALSE(m->close());
        }
        QApplication::processEvents();
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(ds->State(), dsInsert);
        EXPECT_EQ(field->AsString(), QStringLiteral("halb getippt"));
        EXPECT_EQ(w.Value(count).toInt(), before);
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
            EXPECT_TRUE(m->close());
        }
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(w.Value(count).toInt(), before);
    }
}

TEST(ShellKeys, CtrlCCopiesTheSelectedLineOfTheDebugList)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    m->ShowLogPage();
    QApplication::processEvents();
    ASSERT_NE(m->lstDebug, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return m->lstDebug->model()->rowCount() > 0; }));
    const QModelIndex first = m->lstDebug->model()->index(0, 0);
    m->lstDebug->setCurrentIndex(first);
    m->lstDebug->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(m->lstDebug, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), first.data(Qt::DisplayRole).toString());
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST(GridDrawing, ThePageGridsShowTheSharedSelectionColour)
{
    TWorkshop w;
    workshop::AddEinzelRows(w.DB());
    // Projects and devices with versions.
    const TWorkshopProjIds proj = AddWorkshopProjects(w.DB(), ProjectTwin());
    const TWorkshopProjIds dev = AddWorkshopProjects(w.DB(), DeviceTwin());
    // An order due in five days is an appointment.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Termin1=? WHERE ID=?"), {QDate::currentDate().addDays(5), w.Ids().orderBC547});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    const struct {
        const char* tab;
        const char* sub;  // page of pgBauteil, or nullptr
        const char* grid;
    } grids[] = {{"tabBauteil", "tabBBauteil", "grdBauteil"}, {"tabBauteil", "tabBGehause", "grdBVari"},
                 {"tabBestell", nullptr, "grdBestell"},       {"tabCase", nullptr, "grdCase"},
                 {"tabKiste", nullptr, "grdKiste"},           {"tabPEUebers", nullptr, "grdPGEinzel"},
                 {"tabExtraTermin", nullptr, "grdTermin"}};
    auto selectedColour = [&](TDBGrid* g) {
        g->setFocus();
        QApplication::processEvents();
        const QModelIndex at = g->currentIndex();
        if (!at.isValid()) return QColor();
        const QRect cell = g->visualRect(at);
        return QColor(g->viewport()->grab().toImage().pixel(cell.left() + 1, cell.top() + 2));
    };
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung) VALUES ('Farbe')"));
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    QApplication::processEvents();
    auto* addresses = m->findChild<TDBGrid*>(QStringLiteral("grdAddr"));
    ASSERT_NE(addresses, nullptr);
    if (addresses->DataSet()) RefreshQuery(addresses->DataSet());
    const QColor shared = selectedColour(addresses);
    ASSERT_TRUE(shared.isValid());
    for (const auto& c : grids) {
        ShowTabChain(m, c.tab);
        if (c.sub) m->pgBauteil->setCurrentWidget(m->Tab(QLatin1String(c.sub)));
        QApplication::processEvents();
        auto* g = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(g, nullptr) << c.grid;
        ASSERT_TRUE(g->DataSet() && g->DataSet()->Active() && !g->DataSet()->IsEmpty()) << c.grid;
        EXPECT_EQ(selectedColour(g), shared) << c.grid;
    }
    // Sorted by a column, that column is tinted in the rows not selected.
    auto sortTinted = [&](TDBGrid* g) {
        const std::string name = g->objectName().toStdString();
        int sortCol = -1, otherCol = -1;
        for (int c = 0; c < g->Columns().Count(); ++c) {
            const QString f = g->Columns()[c]->Field() ? g->Columns()[c]->Field()->FieldName() : QString();
            if (f == QLatin1String("Bezeichnung")) sortCol = c;
            else if (otherCol < 0 && g->Columns()[c]->Visible() && f != QLatin1String("Status") && !f.isEmpty()) otherCol = c;
        }
        ASSERT_TRUE(sortCol >= 0 && otherCol >= 0) << name;
        QHeaderView* h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(h->sectionViewportPosition(sortCol) + h->sectionSize(sortCol) / 2, h->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(g->DataSet()->SortedFields().startsWith(QLatin1String("Bezeichnung"))) << name;
        const int row = g->currentIndex().row() == 0 ? 1 : 0;
        ASSERT_LT(row, g->model()->rowCount()) << name;
        const QImage shot = g->viewport()->grab().toImage();
        auto pixel = [&](int col) {
            const QRect cell = g->visualRect(g->model()->index(row, col));
            return QColor(shot.pixel(cell.right() - 2, cell.top() + 2));
        };
        EXPECT_LT(pixel(sortCol).red(), pixel(otherCol).red()) << name;
    };
    // The version lists of projects and devices, and the positions of a version beside them.
    for (const auto& [twin, node, version] :
         {std::tuple{&ProjectTwin(), proj.b, proj.v1}, std::tuple{&DeviceTwin(), dev.b, dev.v1}}) {
        TProjPage* page = ShowTwinPage(m, *twin);
        SelectTwinNode(page, node);
        page->pgSub->setCurrentWidget(page->versTab);
        QApplication::processEvents();
        TDBGrid* g = page->versGrid;
        ASSERT_TRUE(g->DataSet() && g->DataSet()->Active() && !g->DataSet()->IsEmpty()) << g->objectName().toStdString();
        EXPECT_EQ(selectedColour(g), shared) << g->objectName().toStdString();
        sortTinted(g);

        ASSERT_TRUE(g->DataSet()->Locate(QStringLiteral("ID"), version));
        QApplication::processEvents();
        auto* positions = m->findChild<TDBGrid*>(twin->Typ == 1 ? QStringLiteral("grdPGVersB") : QStringLiteral("grdPVersB"));
        ASSERT_NE(positions, nullptr);
        ASSERT_TRUE(positions->isVisible());
        ASSERT_TRUE(positions->DataSet() && positions->DataSet()->Active());
        ASSERT_GE(positions->model()->rowCount(), 2) << positions->objectName().toStdString();
        EXPECT_EQ(selectedColour(positions), shared) << positions->objectName().toStdString();
        sortTinted(positions);
    }
}

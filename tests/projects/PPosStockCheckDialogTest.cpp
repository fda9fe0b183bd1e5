// The quantity check dialog opened from the project and the device page of
// the real main window, driven through its controls: the result list, the
// orders it places for its own project, the moves into the owners' box, and
// read-only mode.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"
#include "support/WorkshopMenge.h"
#include "print/labels/LabelPrinter.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjectsPage.h"
#include "projects/fPPosStockCheck.h"
#include "projects/uProjMenge.h"
#include "db/AppContext.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "platform/core/StringList.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The program's label printer writes a PDF file of the given page.
void UsePdfLabelPrinter(const QString& path)
{
    QPrinter& p = LabelPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    p.setResolution(300);
    p.setPageSize(QPageSize(QSizeF(62, 30), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    LabelPrinterChosen() = false;
    LabelContext().PrinterNames = [] { return QStringList(); };
    LabelContext().SetPrinter = [](QPrinter&, const QString&) {};
}

// The text of a PDF file, read by pdftotext.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PPosTestDialog : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopMenge x = AddWorkshopMenge(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    void TearDown() override { delete frmPPosTest; }
    TfrmPPosTest* Open(qint64 owner)
    {
        SelectTwinNode(page, owner);
        EXPECT_TRUE(page->List->q->Locate(QStringLiteral("ID"), owner));
        page->mnProjMengeTest->trigger();
        QApplication::processEvents();
        EXPECT_NE(frmPPosTest, nullptr);
        return frmPPosTest;
    }
    static bool Row(TfrmPPosTest* d, qint64 variant) { return d->qPBauteil.Locate(QStringLiteral("VID"), variant); }
    static QVariant Field(TfrmPPosTest* d, const char* name) { return d->qPBauteil.FieldByName(QLatin1String(name))->Value(); }
};

TEST_P(PPosTestDialog, ListsTheOwnersDemandAndOrdersWhatIsMissing)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Überprüfung Bestand"));
    EXPECT_EQ(d->pgMain->currentWidget(), d->tabBauteil);
    EXPECT_EQ(d->lbSum->text(), QStringLiteral("4"));
    ASSERT_TRUE(Row(d, x.varS2));
    EXPECT_EQ(Field(d, "PMenge").toDouble(), 4.0);
    EXPECT_EQ(Field(d, "LMengeRest").toDouble(), -2.0);
    EXPECT_EQ(Field(d, "MengeVerwandt").toDouble(), 1.0);
    ASSERT_TRUE(Row(d, x.varV));
    EXPECT_EQ(Field(d, "MengeBestellt").toDouble(), 7.0);
    // The node of the owner is checked, and shows its open quantity.
    ASSERT_EQ(d->CheckedNodes().size(), 1);
    EXPECT_TRUE(d->CheckedNodes().first()->text(0).endsWith(QStringLiteral("(2x)")));
    // "Alle fehlende": only S2 lacks anything; the order belongs to the dialog's project,
    // even when the main window shows another one by now.
    ASSERT_TRUE(d->btnBestellBauteilAll->isEnabled());
    page->List->q->Locate(QStringLiteral("ID"), x.prod);
    d->btnBestellBauteilAll->click();
    EXPECT_EQ(w.Rows("SELECT BauteilVariante_ID, Menge, Projekt_ID FROM bestellen WHERE ID NOT IN (?, ?) AND BauteilVariante_ID IN (?, ?, ?, ?, ?)",
                     {x.orderV, x.orderS1, x.varV, x.varW, x.varS1, x.varS2, x.varY}),
              (QList<QVariantList>{{x.varS2, 2.0, x.check}}));
    // Unchecking the owner empties the list.
    d->CheckedNodes().first()->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(d->qPBauteil.Active());
    EXPECT_EQ(d->lbSum->text(), QStringLiteral("0"));
}

TEST_P(PPosTestDialog, MovesStockIntoTheOwnersBox)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Row(d, x.varV));
    d->pgMain->setCurrentWidget(d->tabKiste);
    QApplication::processEvents();
    ASSERT_TRUE(d->qKiste.Active());
    ASSERT_TRUE(d->qLKiste2.Locate(QStringLiteral("ID"), x.stockVL1));
    EXPECT_EQ(d->edKMenge->text(), QStringLiteral("8"));
    ASSERT_TRUE(d->spKInBox->isEnabled());
    EXPECT_FALSE(d->spKOutBox->isEnabled());
    d->edKMenge->setText(QStringLiteral("12"));
    d->spKInBox->click();
    // 10 were there: they moved, 2 are still to be taken from elsewhere.
    EXPECT_EQ(d->edKMenge->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockVL1}).toDouble(), 0.0);
    EXPECT_EQ(w.Value("SELECT SUM(Menge) FROM bauteilkiste WHERE Kiste_ID = ? AND BauteilVariante_ID = ?", {x.boxProjekt, x.varV}).toDouble(), 10.0);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung WHERE Projekt_ID = ?", {x.check}).toInt(), 2);
    EXPECT_EQ(d->qLKiste.RecordCount(), 1);
}

TEST_P(PPosTestDialog, ReadOnlyModeDisablesOrdersAndBookings)
{
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->qPBauteil.Active());
    for (QPushButton* b : {d->btnBestellBauteil, d->btnBestellBauteilAll, d->btnBestellBauteilAllPos}) EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(d->spBestAuftragFct->isEnabled());
    d->btnBestellBauteilAll->click();
    ASSERT_TRUE(Row(d, x.varV));
    d->pgMain->setCurrentWidget(d->tabKiste);
    QApplication::processEvents();
    d->qLKiste2.Locate(QStringLiteral("ID"), x.stockVL1);
    EXPECT_FALSE(d->spKInBox->isEnabled());
    d->spKInBoxClick();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bestellen WHERE BauteilVariante_ID = ?", {x.varS2}).toInt(), 0);
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockVL1}).toDouble(), 10.0);
    m->stBarDblClick(0);
}

TEST_P(PPosTestDialog, PageChecksBooksProductionAndAPosition)
{
    const bool device = GetParam()->Typ == 1;
    auto select = [&](qint64 owner) {
        SelectTwinNode(page, owner);
        ASSERT_TRUE(page->List->q->Locate(QStringLiteral("ID"), owner));
    };
    select(x.prod);
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(171), mrOK);
        page->mnProjMengePruefe->trigger();
    }
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(device ? 142 : 56), mrYes);
        r.ExpectMessage(QStringLiteral("wurde nicht eingelagert"), mrOK);  // the product has no stock row
        page->mnProjMengeBuche->trigger();
    }
    EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("MengeOffen"))->AsInteger(), 0);
    EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("MengeFertig"))->AsInteger(), 3);
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}).toDouble(), 41.0);
    // One position out of stock, the owners' box preferred: 8 of 10 from the box, the position to check.
    select(x.buchung);
    page->pgSub->setCurrentWidget(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
    QApplication::processEvents();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.posY));
    page->mnPPProjKiste->trigger();
    // With the stock list hidden no listed row is chosen: the preferred box alone decides.
    page->Lager->mnKisteBauteil->setChecked(false);
    page->mnPPBuchen->trigger();
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockY8}).toDouble(), 0.0);
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID = ?", {x.posY}).toInt(), 4);
    page->mnPPProjKiste->trigger();  // off again
    EXPECT_FALSE(ProjKisteList().contains(x.buchung));
}

TEST_P(PPosTestDialog, AuftragMenuOpensOnThePlainRightButton)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->spBestAuftragFct->isEnabled());
    QTest::mouseClick(d->spBestAuftragFct, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(d->popOAuft->isVisible());
    QTest::mouseClick(d->spBestAuftragFct, Qt::RightButton);
    EXPECT_TRUE(d->popOAuft->isVisible());
    EXPECT_TRUE(d->mnOAuftAutoNum->isEnabled());
    d->popOAuft->hide();
}

TEST_P(PPosTestDialog, KeepsItsPlaceAndStateInTheLayoutFile)
{
    const QString keep = GridContext().TableFile;
    const QString file = w.Dir() + QStringLiteral("/Tables.txt");
    GridContext().TableFile = file;
    auto write = [&](const QString& value) {
        TStringList list;
        list.SetValues(QStringLiteral("frmPPosTest.FormPos"), value);
        SaveStringsUTF8(list, file);
    };
    auto read = [&] {
        TStringList list;
        LoadStringsUTF8(list, file);
        return list.Values(QStringLiteral("frmPPosTest.FormPos"));
    };
    write(QStringLiteral("40;30;640;430;0;0"));
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->geometry().topLeft(), QPoint(40, 30));  // the width grows to what its controls need
    EXPECT_EQ(d->height(), 400);
    d->move(60, 50);  // the user moves it; the timer's tick keeps the place too
    d->tmrBackgroundTimer();
    EXPECT_EQ(d->tmrBackground->interval(), 500);
    const QRect g = d->geometry();
    EXPECT_NE(g.topLeft(), QPoint(40, 30));
    delete d;
    EXPECT_TRUE(read().startsWith(QStringLiteral("%1;%2;%3;%4;0;").arg(g.x()).arg(g.y()).arg(g.x() + g.width()).arg(g.y() + g.height())))
        << read().toStdString();

    // A maximised dialog comes back maximised, with its normal place kept.
    write(QStringLiteral("40;30;640;430;2;0"));
    d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
    delete d;
    EXPECT_TRUE(read().startsWith(QStringLiteral("40;30;640;430;2;"))) << read().toStdString();
    GridContext().TableFile = keep;
}

// A variant needed by two positions is one row with the summed demand, and
// the order buttons order that sum.
TEST_P(PPosTestDialog, OneRowPerVariantAndItsOrdersOrderTheSum)
{
    WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", x.check}, {"Bezeichnung", "Pos"}, {"Bauteil_ID", x.part},
                                          {"BauteilVariante_ID", x.varS2}, {"Menge", 1}, {"Verwandt", 0}, {"Status", 1}});
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lbSum->text(), QStringLiteral("4"));
    ASSERT_TRUE(Row(d, x.varS2));
    // (2 + 1) x 2 of S2, which holds 1; of F's 5 free S1 takes 4 first, S2 the last one.
    EXPECT_EQ(Field(d, "PMenge").toDouble(), 6.0);
    EXPECT_EQ(Field(d, "LMengeRest").toDouble(), -4.0);
    EXPECT_EQ(Field(d, "MengeVerwandt").toDouble(), 1.0);
    auto ordered = [&] { return w.Value("SELECT SUM(Menge) FROM bestellen WHERE BauteilVariante_ID = ?", {x.varS2}).toDouble(); };
    d->btnBestellBauteil->click();  // what the own stock lacks
    EXPECT_EQ(ordered(), 5.0);
    // The whole demand once more; asked only about the line just placed.
    WorkshopValue(w.DB(), "DELETE FROM bestellen WHERE ID IN (?, ?)", {x.orderV, x.orderS1});
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(37), mrYes);
        d->btnBestellBauteilAllPos->click();
    }
    EXPECT_EQ(ordered(), 11.0);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bestellen WHERE BauteilVariante_ID = ? AND (Projekt_ID IS NULL OR Projekt_ID <> ?)",
                      {x.varS2, x.check}).toInt(), 0);
}

// The box bookings and the correction stop as soon as read-only mode is on,
// also in a dialog opened before.
TEST_P(PPosTestDialog, BoxBookingsStopInReadOnlyMode)
{
    WorkshopValue(w.DB(), "UPDATE kiste SET Status = 7 WHERE ID = ?", {x.boxProjekt});  // to be checked: correction allowed
    TfrmPPosTest* d = Open(x.buchung);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Row(d, x.varY));
    d->pgMain->setCurrentWidget(d->tabKiste);
    QApplication::processEvents();
    ASSERT_TRUE(d->qLKiste.Locate(QStringLiteral("ID"), x.stockY8));
    ASSERT_TRUE(d->qLKiste2.Locate(QStringLiteral("ID"), x.stockY6));
    QWidget* const controls[] = {d->spKInBox, d->spKOutBox, d->spKKorr, d->edKKorr, d->lbKKorr};
    for (QWidget* c : controls) EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    d->edKMenge->setText(QStringLiteral("3"));
    d->edKKorr->setText(QStringLiteral("5"));
    d->spKInBoxClick();
    d->spKOutBoxClick();
    d->spKKorrClick();
    EXPECT_EQ(w.Rows("SELECT ID, Menge FROM bauteilkiste WHERE BauteilVariante_ID = ? ORDER BY ID", {x.varY}),
              (QList<QVariantList>{{x.stockY6, 6.0}, {x.stockY8, 8.0}}));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung WHERE BauteilVariante_ID = ?", {x.varY}).toInt(), 0);
    d->SetKUpDown();
    for (QWidget* c : controls) EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    m->stBarDblClick(0);
    ASSERT_FALSE(AppContext().ReadOnlyMode);
    d->SetKUpDown();
    EXPECT_TRUE(d->spKInBox->isEnabled());
}

// The box page's label button prints the variant of the box compartment in
// view; it is enabled only while that variant or its type has a text.
TEST_P(PPosTestDialog, InfoLabelOfTheBoxCompartmentsVariant)
{
    TfrmPPosTest* d = Open(x.buchung);
    ASSERT_NE(d, nullptr);
    auto showBox = [&] {
        ASSERT_TRUE(Row(d, x.varY));
        d->pgMain->setCurrentWidget(d->tabKiste);
        QApplication::processEvents();
        ASSERT_TRUE(d->qLKiste.Locate(QStringLiteral("ID"), x.stockY8));
    };
    showBox();
    ASSERT_TRUE(d->spInfoEtikett);
    EXPECT_EQ(d->spInfoEtikett->toolTip(), QStringLiteral("Drucke Etikett"));
    EXPECT_TRUE(d->spInfoEtikett->isVisibleTo(d));
    EXPECT_FALSE(d->spInfoEtikett->isEnabled());  // no text yet
    // The type's text alone will do.
    WorkshopValue(w.DB(), "UPDATE tree_typ SET VInfo = 'Typ' WHERE ID = (SELECT Tree_Typ_ID FROM bauteil WHERE ID = ?)", {x.part});
    d->pgMain->setCurrentWidget(d->tabBauteil);
    EXPECT_FALSE(d->spInfoEtikett->isEnabled());  // the box list is closed
    showBox();
    EXPECT_TRUE(d->spInfoEtikett->isEnabled());
    WorkshopValue(w.DB(), "UPDATE bauteilvariante SET Info = 'Variante $ID$' WHERE ID = ?", {x.varY});
    d->pgMain->setCurrentWidget(d->tabBauteil);
    showBox();
    ASSERT_TRUE(d->spInfoEtikett->isEnabled());

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("info.pdf"));
    UsePdfLabelPrinter(pdf);
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        d->spInfoEtikett->click();
    }
    // The label is that of the variant itself.
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Variante %1").arg(x.varY))) << PdfText(pdf).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Twins, PPosTestDialog, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace

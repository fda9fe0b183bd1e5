// The label commands on the pages of the real main window: the info buttons
// print the record in view with a code that reads back, the barcode menu
// prints and numbers the variant, and the label form follows the places
// saved on the compartment page.
#include "LabelTestUtil.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "app/fMain_Labels.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "print/codes/Code2D.h"
#include "print/labels/fDruckEtikett.h"
#include "stock/PartStockPage.h"
#include "stock/StockPage.h"
#include "support/Workshop.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

class LabelCommands : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    const TWorkshopIds& id = w.Ids();
    TestTempDir out;

    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        ASSERT_TRUE(p);
    }
    void TearDown() override
    {
        if (frmDruckEtikett) delete frmDruckEtikett;
    }
    void ShowVariant(qint64 part, qint64 variant, QWidget* page)
    {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
        p->GotoBauteil(part, variant);
        p->pgBauteil->setCurrentWidget(page);
        ASSERT_TRUE(p->qBVari->Active());
    }
    template <class T>
    T* Named(const char* name)
    {
        return m->findChild<T*>(QLatin1String(name));
    }
    // What the one page of the printed PDF holds as DataMatrix.
    QList<QByteArray> Printed(const QString& pdf, int dpi) { return ReadDataMatrix(RasterPdf(pdf, dpi).value(0), 1); }
};

// Every record page with an Info column has its label button, and a right
// click on it offers the extra tape length.
TEST_F(LabelCommands, InfoButtonsOfTheRecordPages)
{
    const struct {
        const char* name;
        bool mouseUp;
    } buttons[] = {{"spBInfoEtikett", true},      {"spVInfoEtikett", true},      {"spBKInfoEtikett", true},
                   {"spTypInfoEtikett", true},    {"spCInfoEtikett", true},      {"spKInfoEtikett", true},
                   {"spOInfoEtikett", true},      {"spPPDokuInfoEtikett", true}, {"spPKInfoEtikett", false},
                   {"spPKPInfoEtikett", true},    {"spPGDokuInfoEtikett", true}, {"spPGKInfoEtikett", true},
                   {"spPGKPInfoEtikett", true},   {"spPEinzelInfoEtikett", true}, {"spPDokuInfoEtikett", true},
                   {"spWInfoEtikett", true},      {"spMP3InfoEtikett", false},   {"spAInfoEtikett", true},
                   {"spProjektInfoEtikett", true}, {"spPVersInfoEtikett", true}, {"spPGVersInfoEtikett", true}};
    for (const auto& c : buttons) {
        auto* b = Named<QToolButton>(c.name);
        if (!b) {
            ADD_FAILURE() << "missing " << c.name;
            continue;
        }
        EXPECT_EQ(b->toolTip(), QStringLiteral("Drucke Etikett")) << c.name;
        EXPECT_EQ(b->contextMenuPolicy() == Qt::CustomContextMenu, c.mouseUp) << c.name;
    }
}

// The compartment page's button prints the compartment's label: the code
// holds the part, the variant and the compartment in view.
TEST_F(LabelCommands, CompartmentInfoButtonPrintsTheCodeOfTheRowInView)
{
    ShowVariant(id.part1N4148, id.var1N4148SOD80, p->tabBKiste);
    ASSERT_TRUE(m->Lager->qBKiste->Locate(QStringLiteral("ID"), id.stock1N4148A2));
    auto* b = Named<QToolButton>("spBKInfoEtikett");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Drucke Etikett"));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isEnabled());  // no template, no default
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Info='$B2D$' WHERE ID=?", {id.stock1N4148A2});
    m->RefreshDataSet(m->Lager->qBKiste.get());
    ASSERT_EQ(m->Lager->qBKiste->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.stock1N4148A2);
    EXPECT_TRUE(b->isEnabled());

    const QByteArray meant = GenerateBarcode2DString(&m->DB, false, nullptr, Code2DPageInView(m));
    EXPECT_TRUE(meant.contains(QByteArray("\x1D" "1I") + QByteArray::number(id.stock1N4148A2))) << meant.toStdString();
    const QString pdf = out.File(QStringLiteral("fach.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 60));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    b->click();
    EXPECT_EQ(Printed(pdf, 300), QList<QByteArray>{meant});
    EXPECT_TRUE(b->isEnabled());
}

// The address page's button sits beside the address's Info edit, is enabled
// only while the address has a text there, and prints it.
TEST_F(LabelCommands, AddressInfoButtonPrintsTheAddressText)
{
    auto* b = Named<QToolButton>("spAInfoEtikett");
    auto* edit = Named<QLineEdit>("dbedAdrInfo");
    ASSERT_TRUE(b && edit);
    EXPECT_EQ(b->parentWidget(), edit->parentWidget());
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    TDataSet* adr = m->Query(QStringLiteral("qAdr"));
    ASSERT_TRUE(adr && adr->Active());
    ASSERT_TRUE(adr->Locate(QStringLiteral("ID"), id.adrReichelt));
    EXPECT_TRUE(b->isVisibleTo(m));
    EXPECT_FALSE(b->isEnabled());
    w.DB().ExecuteDirect("UPDATE adr SET Info='Reichelt Etikett' WHERE ID=?", {id.adrReichelt});
    m->RefreshDataSet(adr);
    ASSERT_EQ(adr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);
    EXPECT_EQ(edit->text(), QStringLiteral("Reichelt Etikett"));
    EXPECT_TRUE(b->isEnabled());
    ASSERT_TRUE(adr->Locate(QStringLiteral("ID"), id.adrVishay));
    EXPECT_FALSE(b->isEnabled());
    ASSERT_TRUE(adr->Locate(QStringLiteral("ID"), id.adrReichelt));
    ASSERT_TRUE(b->isEnabled());

    const QString pdf = out.File(QStringLiteral("adr.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 30));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    b->click();
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains("Reichelt Etikett"));
}

// "Drucke 2D Barcode" of the variant's barcode menu, and the number the menu
// gives a variant without one.
TEST_F(LabelCommands, BarcodeMenuOfTheVariantPrintsAndNumbers)
{
    ShowVariant(id.part1N4148, id.var1N4148SOD80, p->tabBGehause);
    auto* b = Named<QToolButton>("spBLBarFormat");
    auto* menu = Named<QMenu>("popBarcode");
    ASSERT_TRUE(b && menu);
    ASSERT_TRUE(b->isEnabled());
    b->click();
    EXPECT_TRUE(menu->isVisible());
    QAction* gen = Named<QAction>("mnLGBarcGen");
    QAction* print = Named<QAction>("mnLGBarcDruck");
    QAction* info = Named<QAction>("mnDruckInfo2");
    ASSERT_TRUE(gen && print && info);
    EXPECT_TRUE(gen->isVisible() && gen->isEnabled());  // no barcode yet
    EXPECT_FALSE(Named<QAction>("mnLGBarcTest")->isEnabled());
    EXPECT_TRUE(print->isEnabled());
    EXPECT_FALSE(info->isVisible());  // not for the barcode buttons of variants and compartments
    EXPECT_FALSE(Named<QAction>("mnDruckInfoVari")->isVisible());  // boxes page only
    menu->hide();

    TCode2DPage page;
    page.kind = TCode2DPage::Parts;
    page.qBauteil = p->qBauteil.get();
    page.qBVari = p->qBVari.get();
    const QByteArray meant = GenerateBarcode2DString(&m->DB, false, nullptr, page);
    ASSERT_TRUE(meant.contains("1N4148-GS08"));
    const QString pdf = out.File(QStringLiteral("vari.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 60));
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        print->trigger();
    }
    EXPECT_EQ(Printed(pdf, 300), QList<QByteArray>{meant});

    gen->trigger();
    ASSERT_TRUE(p->qBVari->IsEditing());  // left for the user to save
    EXPECT_FALSE(p->qBVari->FieldByName(QStringLiteral("Barcode"))->AsString().isEmpty());
    p->qBVari->Cancel();
}

// The boxes page: its barcode button and the print button's right click open
// the same menu with the box's info label.
TEST_F(LabelCommands, BoxesPageOffersTheBoxLabel)
{
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabKiste")));
    TDataSet* kiste = &m->Stock->qKiste;
    if (!kiste->Active()) kiste->Open();
    ASSERT_TRUE(kiste->Locate(QStringLiteral("ID"), id.boxA1));
    w.DB().ExecuteDirect("UPDATE kiste SET Info='$B2D$' WHERE ID=?", {id.boxA1});
    m->RefreshDataSet(kiste);
    auto* b = Named<QToolButton>("spKBarFormat");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isEnabled());
    b->click();
    auto* menu = Named<QMenu>("popBarcode");
    QAction* info = Named<QAction>("mnDruckInfo2");
    EXPECT_TRUE(info->isVisible() && info->isEnabled());
    EXPECT_FALSE(Named<QAction>("mnLGBarcGen")->isVisible());
    menu->hide();
    const QString pdf = out.File(QStringLiteral("kiste.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 60));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    info->trigger();
    EXPECT_EQ(Printed(pdf, 300), QList<QByteArray>{GenerateBarcode2DString(&m->DB, false, nullptr, Code2DPageInView(m))});
}

// A stock row saved at a place the open label form does not list yet: the
// form's place list takes it, and keeps the place chosen there.
TEST_F(LabelCommands, LabelFormFollowsAPlaceSavedOnTheCompartmentPage)
{
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='F1' WHERE ID=?", {id.stock1N4148A1});
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='F2' WHERE ID=?", {id.stockBC547A1});
    TfrmDruckEtikett* f = spBEtikettClick(m);
    f->FormActivate();
    f->cboKiste->setCurrentIndex(f->cboKiste->findData(id.boxA1));
    ASSERT_EQ(f->KisteID(), id.boxA1);
    auto places = [f] {
        QStringList l;
        for (int i = 1; i < f->cboFach->count(); ++i) l << f->cboFach->itemText(i);
        return l;
    };
    ASSERT_EQ(places().size(), 2);
    f->cboFach->setCurrentIndex(2);
    const QString chosen = f->cboFach->currentText();

    ShowVariant(id.part1N4148, id.var1N4148SOD80, p->tabBKiste);
    ASSERT_TRUE(m->Lager->qBKiste->Locate(QStringLiteral("ID"), id.stock1N4148A1));
    m->Lager->qBKiste->Edit();
    m->Lager->qBKiste->FieldByName(QStringLiteral("Lagernr"))->SetAsString(QStringLiteral("F9"));
    m->Lager->spBKSave->click();
    ASSERT_FALSE(m->Lager->qBKiste->IsEditing());
    ASSERT_EQ(w.Value("SELECT LagerNr FROM bauteilkiste WHERE ID=?", {id.stock1N4148A1}).toString(), QStringLiteral("F9"));
    EXPECT_EQ(places().size(), 2);  // F1 gone, F9 new: the form reads the places again
    EXPECT_TRUE(places().join(QLatin1Char('|')).contains(QStringLiteral("F9"))) << places().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->cboFach->currentText(), chosen);
    ASSERT_EQ(f->KisteFachList.size(), 2);
}

// The form's content grid sorts by a title click, and the sort comes back
// with the form of the next program run.
TEST_F(LabelCommands, LabelFormGridKeepsItsSort)
{
    const bool saveSort = Settings.TableSaveSort;
    Settings.TableSaveSort = true;  // [Programm] TableSaveSort=1
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='F1' WHERE ID=?", {id.stock1N4148A1});
    TfrmDruckEtikett* f = spBEtikettClick(m);
    f->FormActivate();
    f->cboKiste->setCurrentIndex(f->cboKiste->findData(id.boxA1));
    f->spData->click();
    ASSERT_TRUE(f->qData.Active());
    ASSERT_GE(f->qData.RecordCount(), 2);
    ASSERT_TRUE(f->grdData->OnTitleClick);
    TColumn* col = f->grdData->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung"));
    ASSERT_TRUE(col);
    f->grdData->OnTitleClick(col);
    f->grdData->OnTitleClick(col);  // the second click turns the order round
    const QString sorted = f->qData.SortedFields();
    ASSERT_TRUE(sorted.startsWith(QStringLiteral("Bezeichnung DESC"))) << sorted.toStdString();
    f->qData.First();
    EXPECT_EQ(f->qData.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("BC547"));
    f->hide();
    delete f;
    ASSERT_FALSE(frmDruckEtikett);

    f = spBEtikettClick(m);
    f->FormActivate();
    f->cboKiste->setCurrentIndex(f->cboKiste->findData(id.boxA1));
    f->spData->click();
    ASSERT_TRUE(f->qData.Active());
    EXPECT_EQ(f->qData.SortedFields(), sorted);
    Settings.TableSaveSort = saveSort;
}

}  // namespace

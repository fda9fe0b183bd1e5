// The label form offscreen, driven through its controls: the box list, the
// storage places, the print button, a print run to PDF and the settings
// stored per box.
#include "LabelTestUtil.h"

#include "db/AppContext.h"
#include "print/labels/fDruckEtikett.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

using namespace workshop_labels;

// A click on the indicator: the centre of a wide radio button is no hit.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Gives each test a visible form on a filled database of its own. The label rows and
// AppContext().DB must be set before the form is made, since tests choose a box without loading
// the list themselves.
class DruckEtikettForm : public ::testing::Test {
protected:
    DruckEtikettForm()
    {
        AddLabelWorkshopRows(w.db.c);
        AppContext().DB = &w.db.c;
        form = std::make_unique<TfrmDruckEtikett>();
        form->show();
    }
    ~DruckEtikettForm() override
    {
        // The form goes first, while the connection it works with is still set; the pointer is
        // cleared before w and its database end.
        form.reset();
        AppContext().DB = nullptr;
    }
    void ChooseBox(const QString& name)
    {
        const int i = form->cboKiste->findText(name);
        // A failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_GE(i, 0) << name.toStdString();
        form->cboKiste->setCurrentIndex(i);
    }
    QString Stored(qint64 box)
    {
        auto q = CreateROQuery(&w.db.c);
        q->SQL.SetText(QStringLiteral("SELECT ParEtikett FROM kiste WHERE ID=%1").arg(box));
        q->Open();
        return q->Fields(0)->AsString();
    }
    void Store(qint64 box, const QString& text)
    {
        auto q = CreateQuery(&w.db.c);
        q->SQL.SetText(QStringLiteral("UPDATE kiste SET ParEtikett= :P WHERE ID= :ID"));
        // Bound as a parameter because the settings text can hold quotes.
        q->ParamByName(QStringLiteral("P"))->SetValue(text);
        q->ParamByName(QStringLiteral("ID"))->SetValue(box);
        q->ExecSQL();
    }
    TPrintWorkshop w;
    std::unique_ptr<TfrmDruckEtikett> form;
};

TEST_F(DruckEtikettForm, BoxesWithPlacesAndTheirPlaces)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vanto - Etikettendruck"));
    // Other tests find the boxes without this call, so the list is already filled; activating the
    // form must not double its two entries.
    form->FormActivate();
    ASSERT_EQ(form->cboKiste->count(), 2);
    EXPECT_EQ(form->cboKiste->itemText(0), QStringLiteral("Regal 1"));
    EXPECT_EQ(form->cboKiste->itemText(1), QStringLiteral("Sortierkasten 1"));
    EXPECT_FALSE(form->cboFach->isEnabled());
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    EXPECT_TRUE(form->cboFach->isEnabled());
    // One empty entry and the five storage places.
    ASSERT_EQ(form->cboFach->count(), 6);
    EXPECT_EQ(form->cboFach->itemText(0), QString());
    EXPECT_TRUE(form->chkGroupBy->ItemEnabled(0));
    EXPECT_FALSE(form->chkGroupBy->ItemEnabled(1));  // no X positions in this box
    EXPECT_EQ(form->rGrpSortTag, 3);  // store numbers 1..5 are numbers
}

TEST_F(DruckEtikettForm, PrintButtonAndCodeControls)
{
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    EXPECT_FALSE(form->btnPrint->isEnabled());  // no format chosen
    // Format 1 brings a fixed width and locks the field, so printing is possible at once. Format 0
    // leaves the width to the user, and then the button needs it filled in.
    Click(form->rgrpAuswahl->Button(1));
    EXPECT_EQ(form->edWidth->text(), QStringLiteral("39,5"));
    EXPECT_FALSE(form->edWidth->isEnabled());
    EXPECT_TRUE(form->btnPrint->isEnabled());
    Click(form->rgrpAuswahl->Button(0));
    EXPECT_TRUE(form->edWidth->isEnabled());
    form->edWidth->clear();
    EXPECT_FALSE(form->btnPrint->isEnabled());
    QTest::keyClicks(form->edWidth, QStringLiteral("50"));
    EXPECT_TRUE(form->btnPrint->isEnabled());

    EXPECT_FALSE(form->edBarcodeHeigh->isEnabled());
    form->cboBarcode->setCurrentIndex(2);
    EXPECT_TRUE(form->edBarcodeHeigh->isEnabled());
    EXPECT_TRUE(form->chkMitCodeText->isEnabled());
    // Code 5 is the Data Matrix that the print run below reads back; for it the controls for
    // height and bar width are off.
    form->cboBarcode->setCurrentIndex(5);
    EXPECT_FALSE(form->edBarcodeHeigh->isEnabled());
    EXPECT_FALSE(form->cboBarcodeWidth->isEnabled());
}

TEST_F(DruckEtikettForm, PrintRunStoresTheBoxSettings)
{
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    Click(form->rgrpAuswahl->Button(1));
    form->cboBarcode->setCurrentIndex(5);
    const QString pdf = w.db.dir.File(QStringLiteral("form.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(210, 297), QMarginsF(5, 5, 5, 5));
    {
        TTestResponder r;
        // Must be announced before the click, because the dialog opens and closes inside it.
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
    }
    EXPECT_TRUE(form->LastRun.printed);
    EXPECT_EQ(form->LastRun.labels, 5);
    EXPECT_EQ(ReadDataMatrix(RasterPdf(pdf, 300).value(0), 5).size(), 5);
    const QString stored = Stored(BoxSortier);
    EXPECT_EQ(stored, LabelSettingsText(form->Settings()));
    // The text begins with the chosen format 1 and the font size 9. With format 0, width and
    // height stand between the two, as in the 0;80;30 text of the next test.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("1;9;"))) << stored.toStdString();

    // Another box and back: the stored settings come back.
    ChooseBox(QStringLiteral("Regal 1"));
    // Changed on purpose: the 5 after switching back can then come from the stored text alone.
    form->cboBarcode->setCurrentIndex(0);
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    EXPECT_EQ(form->cboBarcode->currentIndex(), 5);

    // A cancelled dialog prints and stores nothing.
    form->cboBarcode->setCurrentIndex(2);
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("PrintDlg"), mrCancel);
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
    }
    EXPECT_EQ(Stored(BoxSortier), stored);
}

TEST_F(DruckEtikettForm, UnreadableStoredSettingsGiveTheDefaults)
{
    Store(BoxSortier, QStringLiteral("0;\"80;30;9;Arial;5"));
    // A value other than the default, so that the 0 below proves the reset.
    form->cboBarcode->setCurrentIndex(3);
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    EXPECT_EQ(form->cboBarcode->currentIndex(), 0);
    EXPECT_EQ(form->rgrpAuswahl->ItemIndex(), -1);
    EXPECT_EQ(form->edFontHeigh->value(), 9);

    // The font size 300 is cut to 30 and the code 9 to index 5, while the width 80 is kept.
    Store(8, QStringLiteral("0;80;30;300;Arial;9;9;9;1;7;11111111100;;9"));  // out of range: limited
    // The other box comes first, because setting a combo box to the index it already has signals
    // no change.
    ChooseBox(QStringLiteral("Regal 1"));
    ChooseBox(QStringLiteral("Sortierkasten 1"));
    EXPECT_EQ(form->rgrpAuswahl->ItemIndex(), 0);
    EXPECT_EQ(form->edWidth->text(), QStringLiteral("80"));
    EXPECT_EQ(form->edFontHeigh->value(), 30);
    EXPECT_EQ(form->cboBarcode->currentIndex(), 5);
    EXPECT_EQ(form->rGrpAusricht->ItemIndex(), 1);
}

TEST_F(DruckEtikettForm, RenamedAndDeletedBoxes)
{
    form->TestKisteItem(QStringLiteral("Regal Eins"), workshop_print::BoxRegal);
    EXPECT_GE(form->cboKiste->findText(QStringLiteral("Regal Eins")), 0);
    form->DeleteKisteItem(workshop_print::BoxRegal);
    EXPECT_LT(form->cboKiste->findData(workshop_print::BoxRegal), 0);
    // One entry is left of two, so the renaming changed the existing entry and did not add
    // another.
    EXPECT_EQ(form->cboKiste->count(), 1);
}

}  // namespace

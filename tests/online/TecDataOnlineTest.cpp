// The online technical data of a variant: values converted into the unit of
// a field, the proposal from the learned mapping, and what confirming writes.
#include "online/fTecDataOnline.h"

#include "online/uWebabfrage.h"
#include "parts/uTecData.h"
#include "platform/db/Connection.h"

#include "support/LocaleGuard.h"
#include "support/Workshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

// Checks how values from a supplier become the technical data of a variant. WertText is tried
// alone first; the dialog tests then work on a workshop database, where param row 43 holds the
// learned mapping and row 23 the known fields. An answer arrives through the replaceable
// DigikeyQuery, started by tmrStartTimer, or directly through FillAnswer with TestArtikelNr after
// it. It fills the grid, and confirming writes the variant's TecData and the mapping. DigikeyQuery
// and the web query state outlive a test, so the fixture restores them.
TEST(TecDataOnline, ValueInTheUnitOfTheField)
{
    // U+2126 is the ohm sign, not the Greek letter that looks the same. The value spells the unit
    // as "Ohms", and both must be taken for one unit.
    const QString ohm(QChar(0x2126));
    // The prefix depends on the unit in the field name. With [mA] the m belongs to the unit, so
    // "100mA, 200mA" gives 100, the first value; with the bare ohm sign the k has to stay, so "10
    // kOhms" gives 10k.
    const struct {
        QString field, value, expected;
    } cases[] = {
        {QStringLiteral("Strom [mA]"), QStringLiteral("100mA, 200mA"), QStringLiteral("100")},
        {QStringLiteral("R [") + ohm + QLatin1Char(']'), QStringLiteral("10 kOhms"), QStringLiteral("10k")},
        {QStringLiteral("Toleranz [%]"), QStringLiteral("±1%"), QStringLiteral("1")},
        {QStringLiteral("C (F)"), QStringLiteral("4.7µF"), QStringLiteral("4.7µ")},
        // Without a unit, or with a value that is no number, the text stays.
        {QStringLiteral("Bauform"), QStringLiteral("10 kOhms"), QStringLiteral("10 kOhms")},
        {QStringLiteral("Leer []"), QStringLiteral("5V"), QStringLiteral("5V")},
        {QStringLiteral("U [V]"), QStringLiteral("Auto"), QStringLiteral("Auto")},
        {QStringLiteral("U [V]"), QStringLiteral("0V"), QStringLiteral("0V")},
    };
    // Pins the decimal point, so 4.7µ does not become 4,7µ on a German machine.
    LocaleGuard locale(QStringLiteral("C"));
    for (const auto& c : cases)
        EXPECT_EQ(TfrmTecDataOnline::WertText(c.field, c.value), c.expected) << c.field.toStdString() << " / " << c.value.toStdString();
}

// Sets up a variant that already has technical data, one learned mapping and one order number to
// look up.
class TecDataOnlineDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = w.Ids().var1N4148SOD80;
        // DigikeyQuery is a static member, so a replacement would carry over into later tests
        // unless the old one is kept.
        oldQuery = TfrmTecDataOnline::DigikeyQuery;
        ResetWebabfrage();
        // Set after the reset, which could otherwise undo it.
        WebDigikey().AdrID = int(w.Ids().adrReichelt);
        // One line per learned parameter, the supplier's parameter number to the left and the
        // field name to the right.
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValMemo) VALUES (43, 'DigiKeyTecData', ?)"),
                             {QStringLiteral("ID2049=Strom [mA]\n")});
        w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=23"));
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValMemo) VALUES (23, 'TecData', ?)"),
                             {QStringLiteral("Gehäuse\nStrom [mA]\n")});
        // The plain attribute has to survive confirming, while the list $Alt$ has to give way to
        // the new supplier's list.
        w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET TecData = ? WHERE ID = ?"),
                             {QStringLiteral(R"({ "Farbe" : "rot", "$Alt$" : [ { "Name" : "x", "Value" : "y" } ] })"), v});
        d = std::make_unique<TfrmTecDataOnline>(nullptr, &w.DB());
        d->Typ = 2;
        d->AdressID = w.Ids().adrReichelt;
        d->VarianteID = v;
        d->LiefName = QStringLiteral("DigiKey");
        d->OrderNrList = {QStringLiteral("1N4148FS-ND")};
    }
    void TearDown() override
    {
        d.reset();
        ResetWebabfrage();
        TfrmTecDataOnline::DigikeyQuery = oldQuery;
    }
    // Holds awkward spots on purpose: blanks around the maker's number and the RoHS status, two
    // values in one parameter, a list element that is only a string, and a nested category.
    static ojson Answer()
    {
        return ojson::parse(R"({"Product": {
            "ProductUrl": "https://www.digikey.de/de/products/detail/1N4148",
            "QuantityAvailable": 1200,
            "ProductStatus": {"Status": "Active"},
            "Manufacturer": {"Name": "Vishay"},
            "ManufacturerProductNumber": " 1N4148-TAP ",
            "Discontinued": false, "EndOfLife": true,
            "Parameters": [
              {"ParameterId": 2049, "ParameterText": "Current", "ValueText": "150mA, 300mA"},
              {"ParameterId": 16, "ParameterText": "Package", "ValueText": "DO-35"},
              "nonsense"
            ],
            "Series": {"Name": "Small Signal"},
            "Category": {"Name": "Dioden", "ChildCategories": [{"Name": "Gleichrichter"}]},
            "Classifications": {"RohsStatus": " ROHS3 "}
        }})");
    }
    // Gives an empty text for a missing cell too, so an untouched row can be checked without a
    // null access.
    QString Cell(int r, int c) { return d->grdData->item(r, c) ? d->grdData->item(r, c)->text() : QString(); }

    TWorkshop w;
    qint64 v = 0;
    std::unique_ptr<TfrmTecDataOnline> d;
    std::function<TfrmTecDataOnline::TAnswer(const QString&)> oldQuery;
};

TEST_F(TecDataOnlineDialog, AnswerFillsTheGridWithTheLearnedField)
{
    TfrmTecDataOnline::DigikeyQuery = [](const QString& nr) {
        EXPECT_EQ(nr, QStringLiteral("1N4148FS-ND"));
        TfrmTecDataOnline::TAnswer a;
        a.Ok = true;
        a.HTTPStatus = 200;
        a.Body = Answer().dump();
        return a;
    };
    // Called directly, so the look-up is finished when it returns and the test need not wait for
    // the timer.
    d->tmrStartTimer();
    // Three rows for the Parameters elements, the unusable one included, then one each for series,
    // category and RoHS status.
    ASSERT_EQ(d->grdData->rowCount(), 6);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("2049"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("Strom [mA]"));
    // The learned field has the unit mA, so "150mA, 300mA" is converted to 150.
    EXPECT_EQ(Cell(0, 4), QStringLiteral("150"));
    EXPECT_TRUE(Cell(1, 3).isEmpty());
    EXPECT_TRUE(Cell(2, 1).isEmpty());  // an element that is no parameter keeps its row empty
    EXPECT_EQ(Cell(3, 1), QStringLiteral("Serie"));
    // The main category and its child are joined with a slash.
    EXPECT_EQ(Cell(4, 2), QStringLiteral("Dioden/Gleichrichter"));
    EXPECT_EQ(Cell(5, 2), QStringLiteral("ROHS3"));
    EXPECT_EQ(d->edHerstBez->text(), QStringLiteral("1N4148-TAP"));
    EXPECT_EQ(d->edLager->text(), QStringLiteral("1200"));
    // The variant has its own article number; Vishay is its maker already.
    EXPECT_TRUE(d->chkArtikelNr->isEnabled());
    EXPECT_FALSE(d->chkArtikelNr->isChecked());
    EXPECT_TRUE(d->chkHersteller->isEnabled());
    EXPECT_FALSE(d->chkHersteller->isChecked());
    EXPECT_TRUE(d->btnOK->isEnabled());
}

TEST_F(TecDataOnlineDialog, ConfirmingWritesFieldsListAndMapping)
{
    d->FillAnswer(200, Answer());
    // FillAnswer alone is not enough: this second step settles the article number and maker boxes
    // that confirming looks at.
    d->TestArtikelNr();
    // The package gets a field through the combo box; the current field is cleared.
    d->grdData->setCurrentCell(1, 3);
    EXPECT_FALSE(d->cboVeTecData->isHidden());
    d->cboVeTecData->setEditText(QStringLiteral("Gehäuse"));
    d->cboVeTecDataChange();
    // Gehäuse names no unit, so the supplier's text is taken over as it is.
    EXPECT_EQ(Cell(1, 4), QStringLiteral("DO-35"));
    d->grdData->setCurrentCell(0, 3);
    // A field another row uses is not offered; the row's own one is.
    EXPECT_FALSE(d->FieldChoices(0).contains(QStringLiteral("Gehäuse"), Qt::CaseInsensitive));
    EXPECT_TRUE(d->FieldChoices(0).contains(QStringLiteral("Strom [mA]")));
    EXPECT_TRUE(d->FieldChoices(1).contains(QStringLiteral("Gehäuse")));
    // An empty text takes the field away from row 0, so its current is not written as an
    // attribute.
    d->cboVeTecData->setEditText(QString());
    d->cboVeTecDataChange();
    d->btnOK->click();

    const TTecData data = ParseTecData(w.Value(QStringLiteral("SELECT TecData FROM bauteilvariante WHERE ID=?"), {v}).toString());
    // Farbe was there before and Gehäuse is new; Strom [mA] is missing because its field was
    // cleared.
    ASSERT_EQ(data.Attributes.size(), 2);
    EXPECT_EQ(data.Attributes[0], (TTecDataAttr{QStringLiteral("Farbe"), QStringLiteral("rot")}));
    EXPECT_EQ(data.Attributes[1], (TTecDataAttr{QStringLiteral("Gehäuse"), QStringLiteral("DO-35")}));
    // One list, of this supplier; the old one is gone.
    ASSERT_EQ(data.Arrays.size(), 1);
    EXPECT_EQ(data.Arrays[0].Key, QStringLiteral("$DigiKey$"));
    const ojson list = ojson::parse(data.Arrays[0].Json);
    // Six grid rows less the one without a parameter.
    ASSERT_EQ(list.size(), 5u);
    // The list keeps the supplier's own wording, not the converted 150, and keeps the parameter
    // although it has no field.
    EXPECT_EQ(list[0].dump(), R"({"ID":"2049","Name":"Current","Value":"150mA, 300mA"})");
    // Series has no parameter number, so its entry carries no ID.
    EXPECT_EQ(list[2].dump(), R"({"Name":"Serie","Value":"Small Signal"})");

    const QString mapping = w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=43")).toString();
    EXPECT_EQ(mapping, QStringLiteral("ID16=Gehäuse\n"));  // the cleared field left the mapping
    EXPECT_TRUE(ReadTecDataDefs(&w.DB()).contains(QStringLiteral("Gehäuse")));
    // TecData is the name of row 23 itself and must not turn up as a field.
    EXPECT_FALSE(ReadTecDataDefs(&w.DB()).contains(QStringLiteral("TecData")));
}

TEST_F(TecDataOnlineDialog, UnknownMakerKeepsTheVariantsAddress)
{
    ojson a = Answer();
    // A maker the address table does not know.
    a["Product"]["Manufacturer"]["Name"] = "Niemand GmbH";
    // Read before confirming, since the check is that this value does not move.
    const QVariant before = w.Value(QStringLiteral("SELECT Adr_ID FROM bauteilvariante WHERE ID=?"), {v});
    d->FillAnswer(200, a);
    d->TestArtikelNr();
    EXPECT_FALSE(d->chkHersteller->isEnabled());
    d->btnOKClick();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Adr_ID FROM bauteilvariante WHERE ID=?"), {v}), before);
}

// Not a check: the dialog with an answer, saved as a picture (VANTO_LOOK_OUT=<folder>).
TEST_F(TecDataOnlineDialog, DISABLED_Look)
{
    TfrmTecDataOnline::DigikeyQuery = [](const QString&) {
        TfrmTecDataOnline::TAnswer a;
        a.Ok = true;
        a.HTTPStatus = 200;
        a.Body = Answer().dump();
        return a;
    };
    d->show();
    QTest::qWait(400);  // the start timer runs the look-up
    // Brings the combo box into the picture.
    d->grdData->setCurrentCell(1, 3);
    QTest::qWait(200);
    const QString out = qEnvironmentVariable("VANTO_LOOK_OUT", QStringLiteral("/tmp"));
    d->grab().save(out + QStringLiteral("/tecdata-online.png"));
}

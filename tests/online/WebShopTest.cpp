// The web-shop dialog on replayed answers, driven through its controls, and
// the take-over of price tiers into bauteiladr.
#include "online/fWebShop.h"
#include "online/uHttp.h"
#include "online/uWebQuery.h"
#include "online/uWebShopTiers.h"
#include "online/uWebabfrage.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/SecretStore.h"
#include "platform/db/Connection.h"
#include "support/ReplayServer.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/WorkshopWeb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Built for the dialog's rules: the last price has the same upper and lower quantity and must be
// dropped, while the pack size of 10 and the order quantity of 5 differ, so that a mix-up of the
// two columns would show.
const QByteArray kShopFarnellAnswer = R"({"premierFarnellPartNumberReturn":{"numberOfResults":1,"products":[{"sku":"2443334",
"displayName":"VISHAY Kleinsignaldiode 100 V","productStatus":"NO_LONGER_STOCKED","translatedManufacturerPartNumber":"1N4148-TAP",
"translatedMinimumOrderQuality":5,"packSize":10,"unitOfMeasure":"EACH",
"prices":[{"to":9,"from":1,"cost":0.1},{"to":99,"from":10,"cost":0.05},{"to":999,"from":100,"cost":0.03},{"to":100,"from":100,"cost":0.5}],
"datasheets":[{"type":"T","description":"Datenblatt","url":"https://example.invalid/1n4148.pdf"}],"stock":{"level":1234,"status":-3}}]}})";

// The euro sign is written as its UTF-8 bytes, once after and once before the price. The break of
// quantity 0 must not be listed, and Mult is the order multiple that ends up in DivMenge.
const QByteArray kMouserAnswer =
    "<SearchResponseRoot><Errors></Errors><SearchResults><NumberOfResult>1</NumberOfResult><Parts><MouserPart>"
    "<Description>Dioden 100V 300mA</Description><ManufacturerPartNumber>1N4148</ManufacturerPartNumber>"
    "<DataSheetUrl>https://example.invalid/m.pdf</DataSheetUrl><Mult>10</Mult><AvailabilityInStock>5000</AvailabilityInStock>"
    "<LifecycleStatus>Aktiv</LifecycleStatus><PriceBreaks>"
    "<Pricebreaks><Quantity>1</Quantity><Price>0,12 \xE2\x82\xAC</Price></Pricebreaks>"
    "<Pricebreaks><Quantity>10</Quantity><Price>\xE2\x82\xAC 0,456</Price></Pricebreaks>"
    "<Pricebreaks><Quantity>0</Quantity><Price>0,01 \xE2\x82\xAC</Price></Pricebreaks>"
    "</PriceBreaks></MouserPart></Parts></SearchResults></SearchResponseRoot>";

// The same setup as for the plain queries, with the global settings redirected for one test, plus
// an outdated price tier in bauteiladr. The tests open the real dialog, work its controls and then
// read the table.
class WebShop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(srv.Ok()) << "openssl could not make the test certificates";
        // The key must be known before the next line writes rows with protected secrets, and both
        // are needed by InitWebshop at the end.
        SetSecretKeyIni(w.IniFile());
        web = AddWorkshopWeb(w.DB(), w.Ids());
        oldDefault = DefaultConnection();
        SetDefaultConnection(&w.DB());
        savedHosts = WebHosts();
        PointWebHostsAt(srv.Base());
        savedHttp = HttpSettings();
        HttpSettings().Ssl = ReplayClientSsl();
        HttpSettings().Proxy = [] { return THttpProxy(); };
        SetOpenSSLFound(1);
        InitWebshop(&w.DB());
        // A tier of 5000 pieces the shop no longer lists.
        oldTier = WorkshopInsert(w.DB(), QStringLiteral("bauteiladr"),
                                 {{QStringLiteral("Adr_ID"), web.adrFarnell},
                                  {QStringLiteral("Bauteil_ID"), w.Ids().part1N4148},
                                  {QStringLiteral("BauteilVariante_ID"), w.Ids().var1N4148SOD80},
                                  {QStringLiteral("BestellNr"), QStringLiteral("2443334")},
                                  {QStringLiteral("EPMenge"), 5000},
                                  {QStringLiteral("EPreis"), 0.01}});
    }
    // Restores the global settings while w still exists; the default connection points into it.
    void TearDown() override
    {
        SetOpenSSLFound(-1);
        HttpSettings() = savedHttp;
        WebHosts() = savedHosts;
        SetDefaultConnection(oldDefault);
        ResetWebabfrage();
        SetSecretKeyIni(QString());
    }
    // Describes the row from which a user would open the dialog. The supplier is chosen by
    // RowAdrID; LiefName stays "Farnell" even when a test passes the Mouser address.
    TWebShopCall Call(qint64 adr, const char* nr)
    {
        TWebShopCall c;
        c.DB = &w.DB();
        c.BauteilID = w.Ids().part1N4148;
        c.RowVarianteID = w.Ids().var1N4148SOD80;
        c.RowAdrID = int(adr);
        c.RowBestellNr = QLatin1String(nr);
        c.LiefName = QStringLiteral("Farnell");
        // Stands in for opening a link: it reports success and starts no browser.
        c.OpenLink = [](const QString&) { return true; };
        return c;
    }
    // Reads the tiers of one supplier, order number and variant, sorted by quantity, so the first
    // index is the tier. The second is the column: 0 id, 1 quantity, 2 price, 3 packaging unit, 4
    // order multiple.
    QList<QVariantList> Tiers(qint64 adr, const char* nr)
    {
        return w.Rows(QStringLiteral("SELECT ID, EPMenge, EPreis, VPEMenge, DivMenge FROM bauteiladr WHERE Adr_ID=? AND BestellNr=? "
                                     "AND BauteilVariante_ID=? ORDER BY EPMenge"),
                      {adr, QLatin1String(nr), w.Ids().var1N4148SOD80});
    }

    TWorkshop w;
    TWorkshopWeb web;
    TReplayServer srv{true};
    TZConnection* oldDefault = nullptr;
    TWebHosts savedHosts;
    THttpSettings savedHttp;
    qint64 oldTier = 0;
};

}  // namespace

// Before the take-over the table has a tier of 1 piece and the outdated one of 5000. Afterwards 1
// is updated under its old id, 10 and 100 are new and 5000 is gone.
TEST_F(WebShop, ThreeConfirmedFarnellTiersReplaceTheOldOnesAndKeepExistingIds)
{
    srv.Route("/catalog/products", TReplayResponse::Json(kShopFarnellAnswer));
    TTestResponder r;
    // Registered before ShowWebShop, which does not return until the modal dialog closes; the
    // checks run while it is open. An ASSERT in here leaves just this function, not the test.
    r.ExpectModalRun(QStringLiteral("frmWebShop"), [](QWidget* d) {
        auto* dlg = static_cast<TfrmWebShop*>(d);
        // The answer arrives asynchronously, and an enabled OK button is the sign that it has been
        // shown. Checks made earlier would see empty lists.
        ASSERT_TRUE(WaitUntil([&] { return dlg->btnOK->isEnabled(); }, 10000));
        // Four prices came in, but the one from 100 to 100 is dropped. Otherwise there would be
        // two tiers for 100 pieces, at 0.03 and at 0.5.
        EXPECT_EQ(dlg->lstPreise->topLevelItemCount(), 3) << "a tier whose upper quantity is not above its start is left out";
        EXPECT_EQ(dlg->lstPreise->topLevelItem(0)->text(0), QStringLiteral("1"));
        EXPECT_TRUE(dlg->lstPreise->isColumnHidden(2));
        EXPECT_TRUE(dlg->chkPreise->isChecked());
        EXPECT_EQ(dlg->edBezeichnung->text(), QStringLiteral("1N4148-TAP"));
        EXPECT_EQ(dlg->edLager->text(), QStringLiteral("No Longer Manufactured"));
        EXPECT_FALSE(dlg->edStatus->isVisible()) << "with price rows the status field stays hidden";
        EXPECT_EQ(dlg->lstDatenb->topLevelItemCount(), 1);
        // The variant has a name and an article number already: not offered for overwriting.
        EXPECT_FALSE(dlg->chkBezeichnung->isChecked());
        EXPECT_FALSE(dlg->chkArtikelNr->isChecked());
        // The raw view shows the request with the key masked.
        const QString url = dlg->TVJSON->topLevelItem(0)->child(0)->text(0);
        EXPECT_TRUE(url.contains(QStringLiteral("callInfo.apiKey=*"))) << url.toStdString();
        EXPECT_FALSE(url.contains(QStringLiteral("farn%26key")));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowWebShop(Call(web.adrFarnell, "2443334")));
    r.Verify();
    const QList<QVariantList> t = Tiers(web.adrFarnell, "2443334");
    ASSERT_EQ(t.size(), 3) << "exactly the three confirmed tiers";
    // Keeping the id matters to whatever refers to the row; deleting and inserting again would
    // give the same prices under a new one.
    EXPECT_EQ(t[0][0].toLongLong(), web.rowFarnell) << "the existing tier of 1 piece was updated in place";
    EXPECT_EQ(t[0][1].toInt(), 1);
    EXPECT_NEAR(t[0][2].toDouble(), 0.1, 1e-9);
    EXPECT_EQ(t[1][1].toInt(), 10);
    EXPECT_NEAR(t[1][2].toDouble(), 0.05, 1e-9);
    EXPECT_EQ(t[2][1].toInt(), 100);
    EXPECT_EQ(t[2][3].toInt(), 10) << "packaging unit";
    EXPECT_EQ(t[2][4].toInt(), 5) << "order multiple";
    // A count of 0 reads as false: the tier of 5000 pieces was deleted.
    EXPECT_FALSE(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteiladr WHERE ID=?"), {oldTier}).toInt());
}

// The take-over is one transaction. With the rows in the order 1, 10, 100, the trigger strikes
// after two tiers have been handled, and those must be undone as well.
TEST_F(WebShop, AFailedTakeOverLeavesTheOldTiers)
{
    const QList<QVariantList> before = Tiers(web.adrFarnell, "2443334");
    // The database refuses the third tier half way through.
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse100 BEFORE INSERT ON bauteiladr WHEN NEW.EPMenge = 100 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TWebTierTarget t;
    t.BauteilID = w.Ids().part1N4148;
    t.VarianteID = w.Ids().var1N4148SOD80;
    t.AdressID = web.adrFarnell;
    // Quantity and price are texts, as the dialog's list holds them, so the decimal comma is
    // converted during the write.
    QList<TWebPriceRow> rows;
    for (const char* m : {"1", "10", "100"}) {
        TWebPriceRow r;
        r.Menge = QLatin1String(m);
        r.Preis = QStringLiteral("0,07");
        rows << r;
    }
    // The database error reaches the caller as an exception and is not turned into a count of 0.
    EXPECT_ANY_THROW(WriteWebTiers(w.DB(), t, {QStringLiteral("2443334")}, rows));
    // An open transaction left behind would take in whatever is written next on this connection.
    EXPECT_FALSE(w.DB().InTransaction());
    // The comparison covers ids and prices, so even a tier deleted and inserted again with equal
    // values would be noticed.
    EXPECT_EQ(Tiers(web.adrFarnell, "2443334"), before) << "nothing changed, nothing deleted";
    // Without the refusal the same rows go in.
    w.DB().ExecuteDirect(QStringLiteral("DROP TRIGGER refuse100"));
    // Returns the number of tiers written. Three are left in the table as well, so the one of 5000
    // pieces has now been removed.
    EXPECT_EQ(WriteWebTiers(w.DB(), t, {QStringLiteral("2443334")}, rows), 3);
    EXPECT_EQ(Tiers(web.adrFarnell, "2443334").size(), 3);
}

// Follows Mouser's price texts, with comma and euro sign, through the list into numeric columns.
// The two valid breaks remain, and the existing row for 1 piece keeps its id.
TEST_F(WebShop, MouserPricesAreReadFromTheirTexts)
{
    srv.Route("/api/v1/search/partnumber", TReplayResponse::Xml(kMouserAnswer));
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmWebShop"), [](QWidget* d) {
        auto* dlg = static_cast<TfrmWebShop*>(d);
        ASSERT_TRUE(WaitUntil([&] { return dlg->btnOK->isEnabled(); }, 10000));
        ASSERT_EQ(dlg->lstPreise->topLevelItemCount(), 2) << "a break of quantity 0 is not listed";
        EXPECT_EQ(dlg->iMengeDiv, 10);
        EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Aktiv"));
        // The rows still hold text. StrToFloatAnySep accepts comma or point, so the check does not
        // depend on the machine's locale.
        const QList<TWebPriceRow> rows = dlg->PriceRows();
        EXPECT_DOUBLE_EQ(StrToFloatAnySep(rows[0].Preis, 0), 0.12);
        EXPECT_DOUBLE_EQ(StrToFloatAnySep(rows[1].Preis, 0), 0.456);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowWebShop(Call(web.adrMouser, "512-1N4148")));
    const QList<QVariantList> t = Tiers(web.adrMouser, "512-1N4148");
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0][0].toLongLong(), web.rowMouser);
    EXPECT_NEAR(t[0][2].toDouble(), 0.12, 1e-9);
    EXPECT_NEAR(t[1][2].toDouble(), 0.456, 1e-9);
    EXPECT_EQ(t[1][4].toInt(), 10) << "the order multiple of the answer";
}

TEST_F(WebShop, WithoutTlsMouserIsAskedInItsSoapFormAndTheEnvelopeIsRead)
{
    // A server without TLS on this machine, the one place the unencrypted SOAP form may be sent
    // to.
    TReplayServer plain;
    ASSERT_TRUE(plain.Ok());
    PointWebHostsAt(plain.Base());
    SetOpenSSLFound(0);
    // The same content as the HTTPS answer under another root element and inside an envelope, so
    // the dialog must come to the same two prices and the same status.
    QByteArray result = kMouserAnswer;
    result.replace("<SearchResponseRoot>", "<SearchByMouserPartnumberWithCountryCurrencyLanguageResult>");
    result.replace("</SearchResponseRoot>", "</SearchByMouserPartnumberWithCountryCurrencyLanguageResult>");
    plain.Route("/service/searchapi.asmx",
                TReplayResponse::Xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                     "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                     "<SearchByMouserPartnumberWithCountryCurrencyLanguageResponse xmlns=\"http://api.mouser.com/service\">" +
                                     result +
                                     "</SearchByMouserPartnumberWithCountryCurrencyLanguageResponse></soap:Body></soap:Envelope>"));
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmWebShop"), [](QWidget* d) {
        auto* dlg = static_cast<TfrmWebShop*>(d);
        ASSERT_TRUE(WaitUntil([&] { return dlg->btnOK->isEnabled(); }, 10000));
        EXPECT_EQ(dlg->lstPreise->topLevelItemCount(), 2);
        EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Aktiv"));
        // The raw data: the request with one node per body line, the key masked,
        // and the answer from inside the envelope.
        const QTreeWidgetItem* top = dlg->TVJSON->topLevelItem(0);
        // Has to stop here on null, because the lines below use the pointer.
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->text(0), QStringLiteral("WebQuery HttpPOST"));
        ASSERT_GE(top->childCount(), 2);
        EXPECT_TRUE(top->child(0)->text(0).endsWith(QLatin1String("/service/searchapi.asmx")));
        const QTreeWidgetItem* body = top->child(1);
        // The body is shown on one line, with its line breaks made visible; the single lines are
        // the child nodes.
        EXPECT_TRUE(body->text(0).contains(QStringLiteral("¶")));
        // Ten lines up to the opening soap:Body, seven for the operation from its opening to its
        // closing tag, and two closing tags make 19. The operation therefore starts at index 10.
        ASSERT_EQ(body->childCount(), 19);
        EXPECT_TRUE(body->child(10)->text(0).startsWith(QLatin1String(" <SearchByMouserPartnumberWithCountryCurrencyLanguage ")));
        // Every line is checked rather than just the one with PartnerID, so the key cannot turn up
        // elsewhere in the view.
        for (int i = 0; i < body->childCount(); ++i) EXPECT_FALSE(body->child(i)->text(0).contains(QLatin1String(kMouserKey)));
        EXPECT_TRUE(dlg->TVJSON->findItems(QStringLiteral("soap:Envelope"), Qt::MatchRecursive).isEmpty());
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowWebShop(Call(web.adrMouser, "512-1N4148")));
    ASSERT_EQ(plain.Requests.size(), 1);
    // The masking belongs to the view alone: the request that was sent must contain the real key.
    EXPECT_TRUE(plain.Requests[0].Body.contains("<PartnerID>" + QByteArray(kMouserKey) + "</PartnerID>\r"));
    const QList<QVariantList> t = Tiers(web.adrMouser, "512-1N4148");
    ASSERT_EQ(t.size(), 2);
    EXPECT_NEAR(t[1][2].toDouble(), 0.456, 1e-9);
}

// Covers two ways of ending without a change: the user cancels after the prices have arrived, and
// a supplier that has no web shop.
TEST_F(WebShop, CancelWritesNothingAndAnUnknownSupplierOpensNothing)
{
    srv.Route("/catalog/products", TReplayResponse::Json(kShopFarnellAnswer));
    const QList<QVariantList> before = Tiers(web.adrFarnell, "2443334");
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmWebShop"), [](QWidget* d) {
        auto* dlg = static_cast<TfrmWebShop*>(d);
        ASSERT_TRUE(WaitUntil([&] { return dlg->btnOK->isEnabled(); }, 10000));
        // Pressed after OK has become available, so there really were prices that could have been
        // written.
        QTest::mouseClick(dlg->btnAbbruch, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowWebShop(Call(web.adrFarnell, "2443334")));
    EXPECT_EQ(Tiers(web.adrFarnell, "2443334"), before);
    // Reichelt is no web shop: no dialog (the responder would report one).
    EXPECT_FALSE(ShowWebShop(Call(w.Ids().adrReichelt, "1N 4148")));
    // -1 stands for "no web shop". The look test below uses the other values to set the dialog's
    // Typ.
    EXPECT_EQ(WebShopTyp(int(w.Ids().adrReichelt)), -1);
    EXPECT_EQ(WebShopTyp(int(web.adrDigikey)), 2);
}

// Not a check: shows the dialog on a replayed answer and saves a picture of
// it (VANTO_LOOK_OUT names the folder), for a person to look at.
TEST_F(WebShop, DISABLED_Look)
{
    // googletest skips a test whose name starts with DISABLED_ unless it is asked to run those
    // too.
    srv.Route("/catalog/products", TReplayResponse::Json(kShopFarnellAnswer));
    srv.Route("/products/v4/search/1N4148FS-ND/productdetails",
              TReplayResponse::Json(R"J({"Product":{"ManufacturerProductNumber":"1N4148FS","Description":{"DetailedDescription":"Diode 100 V 200mA SOD-523F"},
"QuantityAvailable":81234,"ProductStatus":{"Status":"Active"},"DatasheetUrl":"https://example.invalid/dk.pdf","Discontinued":false,"EndOfLife":false,
"ProductVariations":[{"DigiKeyProductNumber":"1N4148FSCT-ND","PackageType":{"Name":"Cut Tape (CT)"},"StandardPackage":1,
"StandardPricing":[{"BreakQuantity":1,"UnitPrice":0.19},{"BreakQuantity":10,"UnitPrice":0.127}]},
{"DigiKeyProductNumber":"1N4148FS-ND","PackageType":{"Name":"Tape & Reel (TR)"},"StandardPackage":3000,
"StandardPricing":[{"BreakQuantity":3000,"UnitPrice":0.0215},{"BreakQuantity":6000,"UnitPrice":0.019}]}]}})J"));
    // The Digi-Key query needs a token before it can ask for the product.
    srv.Route("/v1/oauth2/token", TReplayResponse::Json(R"({"access_token":"look-token-1","expires_in":600})"));
    const QString out = qEnvironmentVariable("VANTO_LOOK_OUT", QStringLiteral("/tmp"));
    const struct {
        qint64 adr;
        const char* nr;
        const char* file;
        bool raw;
    } looks[] = {{web.adrFarnell, "2443334", "/webshop-farnell.png", false},
                 {web.adrFarnell, "2443334", "/webshop-farnell-raw.png", true},
                 {web.adrDigikey, "1N4148FS-ND", "/webshop-digikey.png", false}};
    for (const auto& l : looks) {
        // Built directly instead of through ShowWebShop, so it is not modal and the loop can go on
        // to photograph it. The fields ShowWebShop would take from its call must therefore be set
        // by hand before show().
        TfrmWebShop dlg(nullptr, &w.DB());
        dlg.Typ = WebShopTyp(int(l.adr));
        dlg.AdressID = int(l.adr);
        dlg.VarianteID = w.Ids().var1N4148SOD80;
        dlg.LiefName = l.adr == web.adrFarnell ? QStringLiteral("Farnell") : QStringLiteral("Digi-Key");
        dlg.OrderNrList = QStringList{QLatin1String(l.nr)};
        dlg.show();
        ASSERT_TRUE(WaitUntil([&] { return dlg.btnOK->isEnabled(); }, 10000));
        if (l.raw) {
            // Switches to the raw data and unfolds the tree, which would otherwise appear closed
            // in the picture.
            dlg.spView->click();
            dlg.TVJSON->expandToDepth(3);
        }
        // The condition never becomes true, so this waits the full 300 ms and gives the window
        // time to finish painting.
        WaitUntil([] { return false; }, 300);
        dlg.grab().save(out + QLatin1String(l.file));
        dlg.close();
    }
}

// The Nexar search against a replayed service: the token and search requests
// as sent, the part, seller and price lists, and the take-over of tiers.
#include "online/fNexarQuery.h"

#include "db/SecretStore.h"
#include "online/uHttp.h"
#include "online/uOnlineSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include "support/ReplayServer.h"
#include "support/TempDir.h"
#include "support/Workshop.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

// Runs the search dialog against a TLS replay server that plays both the token and the GraphQL
// address. A search takes the client id and secret from param row 41, fetches a token unless a
// usable one is stored there, then asks for parts and fills the part, seller and price lists. The
// tests compare those lists, the recorded requests, and the bauteiladr rows that btnOKClick writes
// for the chosen variant. TLS set-up, service addresses and key file are shared by the whole
// process, so they are set before the dialog is built and reset after it is gone.
const QString kSecret = QStringLiteral("s3cr&t=+x");

// Only the first part can be bought: it has one regular seller, one with text where numbers belong
// and a script link, one with a blank sku and one without prices. The second part has an offer but
// no price tiers.
QByteArray SearchAnswer(int hits = 2)
{
    ojson a = ojson::parse(R"J({"data": {"supSearchMpn": {"hits": 2, "results": [
      {"part": {"mpn": "1N4148", "totalAvail": 1000, "sellers": [
        {"company": {"name": "Reichelt Elektronik "}, "offers": [
          {"sku": "1N 4148", "inventoryLevel": 800, "clickUrl": "https://www.reichelt.de/?ARTICLE=1", "orderMultiple": 1,
           "multipackQuantity": 10, "prices": [
             {"quantity": 1, "convertedPrice": 0.05}, {"quantity": 100, "convertedPrice": 0.03},
             {"quantity": 250, "convertedPrice": 0.02}]}]},
        {"company": {"name": "Mouser"}, "offers": [
          {"sku": "78-1N4148", "inventoryLevel": "viele", "clickUrl": "javascript:alert(1)", "orderMultiple": 5,
           "prices": [{"quantity": 10, "convertedPrice": 0.123456}, {"quantity": 50, "convertedPrice": "n/a"}]}]},
        {"company": {"name": "Ohne Nummer"}, "offers": [{"sku": " ", "prices": [{"quantity": 1, "convertedPrice": 1}]}]},
        {"company": {"name": "Ohne Preise"}, "offers": [{"sku": "X1", "prices": []}]}
      ]}},
      {"part": {"mpn": "1N4148-TAP", "sellers": [{"company": {"name": "Mouser"}, "offers": [{"sku": "Y", "prices": []}]}]}}
    ]}}})J");
    // Only the count changes; the result list stays filled. SearchAnswer(0) therefore shows
    // whether the dialog goes by the count.
    a["data"]["supSearchMpn"]["hits"] = hits;
    return QByteArray::fromStdString(a.dump());
}

// Holds a workshop database, a key folder, the server and the dialog. The dialog is declared last,
// so it would be destroyed before the server and the database it uses.
class NexarQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(srv.Ok());
        oldSsl = HttpSettings().Ssl;
        HttpSettings().Ssl = ReplayClientSsl();
        OnlineSettings().NexarTokenURL = srv.Base() + QStringLiteral("/connect/token");
        OnlineSettings().NexarApiURL = srv.Base() + QStringLiteral("/graphql");
        // Set before ProtectSecret runs below, so that protecting the secret and revealing it
        // later use the same key file.
        SetSecretKeyFile(keys.File(QStringLiteral("secret.key")));
        // Row 41 also stores the token. Removing it first means each test begins without one and
        // the insert meets no older row.
        w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=41"));
        // ValText holds the client id and the protected secret, parted by a bar. The space in the
        // id shows up again in the form check.
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (41, 'NexarAPI', ?)"),
                             {QStringLiteral("client id|") + ProtectSecret(kSecret)});
        // An hour of validity outlasts the test, so a second search can rely on the stored token.
        srv.Route("/connect/token", TReplayResponse::Json(R"({"access_token":"tok-123","expires_in":3600})"));
        srv.Route("/graphql", TReplayResponse::Json(SearchAnswer()));
        d = std::make_unique<TfrmNexarQuery>(nullptr, &w.DB());
        // These two say which part and variant a take-over writes its tiers to.
        d->PartID = w.Ids().part1N4148;
        d->VariantID = w.Ids().var1N4148SOD80;
    }
    void TearDown() override
    {
        // The dialog goes first, while the settings it works with still stand.
        d.reset();
        HttpSettings().Ssl = oldSsl;
        // Besides the addresses this drops the OpenUrl callback, which holds a reference to a
        // local variable of the test that set it.
        OnlineSettings() = TOnlineSettings();
        SetSecretKeyFile(QString());
    }
    // Types the text and presses the search button. The click returns when the search is done, so
    // callers read the lists at once, without waiting for events.
    void Search(const QString& text)
    {
        d->cboSuche->setEditText(text);
        d->spSuche->click();
    }
    QStringList Column(QTreeWidget* t, int c)
    {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(c);
        return out;
    }
    // The tiers of the test variant in a fixed order, so that two snapshots can be compared as a
    // whole.
    QList<QVariantList> Offers()
    {
        return w.Rows(QStringLiteral("SELECT Adr_ID, BestellNr, EPMenge, EPreisM, VPEMenge, DivMenge FROM bauteiladr "
                                     "WHERE BauteilVariante_ID=? ORDER BY Adr_ID, EPMenge"),
                      {w.Ids().var1N4148SOD80});
    }

    TWorkshop w;
    TestTempDir keys;
    TReplayServer srv{true};
    QSslConfiguration oldSsl;
    std::unique_ptr<TfrmNexarQuery> d;
};

}  // namespace

TEST_F(NexarQuery, RequestsCarryTextAsVariableAndSecretsEncoded)
{
    // The quote and the braces would end the string and open a new operation if the text were
    // pasted into the query. It must arrive unchanged in variables.q while the query text stays
    // free of it.
    Search(QStringLiteral("1N4148\" } mutation { x"));
    ASSERT_EQ(srv.Requests.size(), 2);
    const TReplayRequest& token = srv.Requests[0];
    EXPECT_EQ(token.Path, QByteArray("/connect/token"));
    EXPECT_EQ(token.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(token.Header("User-Agent"), QByteArray("curl/7.81.0"));
    QUrlQuery form(QString::fromLatin1(token.Body));
    // The secret contains &, = and +, which would split or change the form if sent raw; decoding
    // has to give back exactly the original.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded), kSecret);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), QStringLiteral("client id"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("scope")), QStringLiteral("supply.domain"));
    EXPECT_FALSE(token.Body.contains(kSecret.toUtf8()));  // encoded, not as it stands

    const TReplayRequest& search = srv.Requests[1];
    EXPECT_EQ(search.Header("Authorization"), QByteArray("Bearer tok-123"));
    const ojson body = ojson::parse(search.Body.toStdString());
    EXPECT_EQ(body["variables"]["q"].get<std::string>(), std::string("1N4148\" } mutation { x"));
    EXPECT_EQ(body["variables"]["currency"].get<std::string>(), std::string("EUR"));
    EXPECT_EQ(body["query"].get<std::string>().find("mutation"), std::string::npos);
    EXPECT_NE(body["query"].get<std::string>().find("supSearchMpn(currency: $currency, q: $q, limit: 5)"), std::string::npos);

    // The token is kept for the next runs, protected.
    const QString stored = w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=41")).toString();
    EXPECT_TRUE(IsProtectedSecret(stored));
    // The value in ValMemo is not readable as it stands, but reveals to the token the server
    // handed out.
    EXPECT_EQ(RevealSecret(stored), QStringLiteral("tok-123"));
    EXPECT_GT(w.Value(QStringLiteral("SELECT ValFloat FROM param WHERE ParNr=41")).toDouble(), 0);

    // A valid cached token is used without asking for a new one, also by a new dialog.
    d = std::make_unique<TfrmNexarQuery>(nullptr, &w.DB());
    // Empties the recorded requests and keeps the routes, so the single request counted below
    // belongs to the new dialog.
    srv.Clear();
    Search(QStringLiteral("1N4148"));
    ASSERT_EQ(srv.Requests.size(), 1);
    EXPECT_EQ(srv.Requests[0].Path, QByteArray("/graphql"));
}

TEST_F(NexarQuery, PartsSellersAndTheTierLimit)
{
    // Written in lower case on purpose: the part is named 1N4148, and its button must still end up
    // checked.
    Search(QStringLiteral("1n4148"));
    // The count comes from the answer, so it says 2 although only one part gets a button.
    EXPECT_EQ(d->lbHits->text(), QStringLiteral("2"));
    // Only the part with priced offers is offered, and the search text chose it.
    ASSERT_EQ(d->rgBezButtons->buttons().size(), 1);
    EXPECT_EQ(d->rgBezButtons->buttons()[0]->text(), QStringLiteral("1N4148"));
    EXPECT_TRUE(d->rgBezButtons->buttons()[0]->isChecked());
    // Sellers without sku or prices are left out; the known supplier is ticked and first.
    EXPECT_EQ(Column(d->lstAdr, 0), (QStringList{QStringLiteral("Reichelt Elektronik"), QStringLiteral("Mouser")}));
    EXPECT_EQ(d->lstAdr->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(d->lstAdr->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Only ticked sellers contribute tiers, so at first the three from Reichelt stand alone.
    EXPECT_EQ(Column(d->lstPreis, 2), (QStringList{"1", "100", "250"}));
    EXPECT_EQ(Column(d->lstPreis, 3), (QStringList{"0.05", "0.03", "0.02"}));

    // Ticking all sellers refills the price list: three tiers from Reichelt and two from Mouser
    // make five rows, with Mouser starting at index 3.
    d->chkAll->click();
    EXPECT_EQ(Column(d->lstPreis, 1), (QStringList{"1N 4148", "1N 4148", "1N 4148", "78-1N4148", "78-1N4148"}));
    // The stock was sent as the word "viele"; what is no number is shown as n.v.
    EXPECT_EQ(d->lstPreis->topLevelItem(3)->data(0, TfrmNexarQuery::RoleInventory).toString(), QStringLiteral("n.v."));
    EXPECT_EQ(d->lstPreis->topLevelItem(3)->checkState(0), Qt::Unchecked);  // no supplier address

    d->cboMengeMax->setCurrentText(QStringLiteral("100"));
    d->FillPrices();
    // The limit includes its own value: with 100 the tier of 100 stays and only the one of 250
    // drops out.
    EXPECT_EQ(Column(d->lstPreis, 2), (QStringList{"1", "100", "10", "50"}));
    d->chkNone->click();
    EXPECT_EQ(d->lstPreis->topLevelItemCount(), 0);
}

TEST_F(NexarQuery, NoHitsLeavesTheListsEmpty)
{
    // Replaces the answer routed in SetUp. Its results are still filled, so the lists stay empty
    // because of the count alone.
    srv.Route("/graphql", TReplayResponse::Json(SearchAnswer(0)));
    Search(QStringLiteral("1N4148"));
    EXPECT_EQ(d->lbHits->text(), QStringLiteral("0"));
    EXPECT_TRUE(d->rgBezButtons->buttons().isEmpty());
    EXPECT_EQ(d->lstAdr->topLevelItemCount(), 0);
}

TEST_F(NexarQuery, TakeOverReplacesTheSuppliersTiers)
{
    const qint64 reichelt = w.Ids().adrReichelt;
    // A tier of another supplier on the same variant, which the take-over must leave alone.
    const qint64 other = WorkshopInsert(w.DB(), QStringLiteral("bauteiladr"),
                                        {{QStringLiteral("Bauteil_ID"), w.Ids().part1N4148},
                                         {QStringLiteral("BauteilVariante_ID"), w.Ids().var1N4148SOD80},
                                         {QStringLiteral("Adr_ID"), w.Ids().adrVishay},
                                         {QStringLiteral("BestellNr"), QStringLiteral("V-1")},
                                         {QStringLiteral("EPMenge"), 1}});
    Search(QStringLiteral("1N4148"));
    // The rows run 1, 100, 250 for Reichelt, so index 2 is the last tier. An unticked row is not
    // written.
    d->lstPreis->topLevelItem(2)->setCheckState(0, Qt::Unchecked);  // not the 250 tier
    d->btnOKClick();
    const QList<QVariantList> rows = Offers();
    // Two new Reichelt tiers plus the Vishay row inserted above; the tiers the workshop started
    // with are replaced.
    ASSERT_EQ(rows.size(), 3);
    QList<QVariantList> ours;
    for (const QVariantList& r : rows)
        if (r[0].toLongLong() == reichelt) ours << r;
    ASSERT_EQ(ours.size(), 2);
    EXPECT_EQ(ours[0][1].toString(), QStringLiteral("1N 4148"));
    EXPECT_EQ(ours[0][2].toInt(), 1);
    EXPECT_DOUBLE_EQ(ours[0][3].toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(ours[0][4].toDouble(), 10);  // multipackQuantity
    EXPECT_EQ(ours[1][2].toInt(), 100);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteiladr WHERE ID=?"), {other}).toInt(), 1);
}

TEST_F(NexarQuery, FailedTakeOverKeepsTheOldTiers)
{
    const QList<QVariantList> before = Offers();
    ASSERT_FALSE(before.isEmpty());
    // The trigger lets the tier of 1 through and aborts at 100, so the failure strikes halfway,
    // after rows have already changed.
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER nexar_fail BEFORE INSERT ON bauteiladr WHEN NEW.EPMenge = 100 "
                                        "BEGIN SELECT RAISE(ABORT, 'kein Platz'); END"));
    Search(QStringLiteral("1N4148"));
    EXPECT_ANY_THROW(d->btnOKClick());
    // The old rows must all be back, which holds only if removing and inserting happen in one
    // transaction.
    EXPECT_EQ(Offers(), before);
}

TEST_F(NexarQuery, PriceWithoutNumberAndRounding)
{
    Search(QStringLiteral("1N4148"));
    d->chkAll->click();
    // Rows 3 and 4 are Mouser's. They start unticked for want of a supplier address, so they are
    // ticked by hand and Reichelt's are cleared.
    for (int i = 0; i < d->lstPreis->topLevelItemCount(); ++i)
        d->lstPreis->topLevelItem(i)->setCheckState(0, i >= 3 ? Qt::Checked : Qt::Unchecked);
    d->btnOKClick();
    // Offers of a seller without an address are stored with no Adr_ID, so the query looks for 0 or
    // NULL.
    const QList<QVariantList> rows = w.Rows(QStringLiteral("SELECT EPMenge, EPreisM, DivMenge FROM bauteiladr "
                                                           "WHERE BauteilVariante_ID=? AND (Adr_ID=0 OR Adr_ID IS NULL) ORDER BY EPMenge"),
                                            {w.Ids().var1N4148SOD80});
    ASSERT_EQ(rows.size(), 2);
    // Prices are kept to four decimals: 0.123456 becomes 0.1235.
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 0.1235);
    // DivMenge takes the orderMultiple of 5.
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 5);
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), 0);  // "n/a" in the list reads as 0
}

TEST_F(NexarQuery, ShopPageOpensOnlyWebLinks)
{
    QStringList opened;
    // Records the address instead of starting a browser, and returns true as if the page had
    // opened.
    OnlineSettings().OpenUrl = [&](const QString& u) {
        opened << u;
        return true;
    };
    Search(QStringLiteral("1N4148"));
    d->chkAll->click();
    // The button acts on the current row, not on the ticked ones.
    d->lstPreis->setCurrentItem(d->lstPreis->topLevelItem(0));
    d->spGotoLiefOnline->click();
    d->lstPreis->setCurrentItem(d->lstPreis->topLevelItem(3));  // a javascript: address
    d->spGotoLiefOnline->click();
    // One entry after two clicks: the javascript: address never reached the callback.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.reichelt.de/?ARTICLE=1")});
}

// Not a check: shows the dialog with a replayed answer and saves a picture of it
// (run with --gtest_also_run_disabled_tests, VANTO_LOOK_OUT=<folder>).
TEST_F(NexarQuery, DISABLED_Look)
{
    Search(QStringLiteral("1N4148"));
    d->chkAll->click();
    d->resize(1000, 600);
    d->show();
    d->lstPreis->setCurrentItem(d->lstPreis->topLevelItem(1));
    // Gives the window time to lay out and paint before the picture is taken.
    QTest::qWait(300);
    const QString out = qEnvironmentVariable("VANTO_LOOK_OUT", QStringLiteral("/tmp"));
    d->grab().save(out + QStringLiteral("/nexar.png"));
    d->spRoh->click();
    QTest::qWait(300);
    d->grab().save(out + QStringLiteral("/nexar-roh.png"));
}

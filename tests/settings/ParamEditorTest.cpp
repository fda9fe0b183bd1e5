// The param-row editor behind "Adressen Kontakte bearbeiten": new rows get
// the number and the fixed name, unique columns refuse a duplicate with a
// message and the row stays in edit, a NULL is no duplicate of another NULL.
#include "settings/fParam.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "settings/fKonfig.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(ParamEditor, ContactCategoriesStayUnique)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=22"));
    TfrmKonfig k(m);
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmParAdrkontakt"), [&](QWidget* dialog) {
        auto* p = static_cast<TfrmParam*>(dialog);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Adressen Kontakte bearbeiten"));
        EXPECT_FALSE(p->edValFloat->isVisible());
        EXPECT_FALSE(p->spSave->isEnabled());
        auto add = [&](const QString& text, const QString& order) {
            QTest::mouseClick(p->spNew, Qt::LeftButton);
            if (!text.isEmpty()) QTest::keyClicks(p->edValText, text);
            if (!order.isEmpty()) QTest::keyClicks(p->edValInt, order);
            QTest::mouseClick(p->spSave, Qt::LeftButton);
        };
        add(QStringLiteral("Kunden"), QStringLiteral("1"));
        EXPECT_EQ(p->qParam->State(), dsBrowse);
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParNr"))->AsInteger(), 22);
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParName"))->AsString(), QStringLiteral("AdrKontaktArt"));

        add(QStringLiteral("Kunden"), QStringLiteral("2"));  // refused: the tab name exists
        EXPECT_EQ(p->qParam->State(), dsInsert) << "the refused row stays for correction";
        p->edValText->selectAll();
        QTest::keyClicks(p->edValText, QStringLiteral("Lieferanten"));
        QTest::mouseClick(p->spSave, Qt::LeftButton);
        EXPECT_EQ(p->qParam->State(), dsBrowse);

        add(QStringLiteral("Service"), QString());  // no order number
        add(QStringLiteral("Privat"), QString());   // nor here: NULL is nobody's duplicate
        EXPECT_EQ(p->qParam->State(), dsBrowse);
        add(QStringLiteral("Presse"), QStringLiteral("1"));  // refused: the order number exists
        EXPECT_EQ(p->qParam->State(), dsInsert);
        QTest::mouseClick(p->spAbort, Qt::LeftButton);
        QTest::mouseClick(p->btnClose, Qt::LeftButton);
    });
    r.ExpectMessage(QStringLiteral("Tab Name"), mrOK);
    r.ExpectMessage(QStringLiteral("Reihenfolge"), mrOK);
    QTest::mouseClick(k.btnAdrkontakt, Qt::LeftButton);
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ValText FROM param WHERE ParNr=22 ORDER BY ValText")),
              (QList<QVariantList>{{QStringLiteral("Kunden")}, {QStringLiteral("Lieferanten")}, {QStringLiteral("Privat")},
                                   {QStringLiteral("Service")}}));
}

}  // namespace

// The translation table editor opened from the Info page: quick search in
// find and filter mode with literal text, the search column from a title
// click, and the difference view from its menu.
#include "settings/fTranslate.h"

#include "app/fMain.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "settings/SettingsPage.h"
#include "support/Workshop.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(TranslateEditor, SearchFilterAndDifference)
{
    TWorkshop w;
    for (const auto& [name, current, de, en] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, const char*>>{
             {"a.rabatt", "Rabatt", "50% Rabatt", "50% off"}, {"a.stueck", nullptr, "500 Stück", "500 pieces"},
             {"a.gleich", "Strom", "Strom", "Current"}})
        WorkshopInsert(w.DB(), QStringLiteral("translate"),
                       {{"SWTyp", 1}, {"BezName", QString::fromUtf8(name)},
                        {"Current", current ? QVariant(QString::fromUtf8(current)) : QVariant()},
                        {"DE", QString::fromUtf8(de)}, {"EN", QString::fromUtf8(en)}});
    TfrmMain* m = w.Main();
    m->SettingsPage->btnLangTranslate->click();
    TfrmTranslate* t = m->SettingsPage->frmTranslate;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Translate"));
    EXPECT_EQ(t->qTrans->RecordCount(), 3);

    QTest::keyClicks(t->edSchnellsuche, QStringLiteral("500"));
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.stueck")) << "find mode";
    t->edSchnellsuche->clear();
    QTest::mouseClick(t->spFilter, Qt::LeftButton);
    QTest::keyClicks(t->edSchnellsuche, QStringLiteral("50%"));
    EXPECT_EQ(t->qTrans->RecordCount(), 1) << "50% searched literally";
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.rabatt"));

    t->grdTranslate->OnTitleClick(t->grdTranslate->Columns().ColumnByFieldName(QStringLiteral("EN")));
    EXPECT_EQ(t->lbSuchIn->text(), QStringLiteral("(EN)"));
    t->edSchnellsuche->setText(QStringLiteral("500 p"));
    EXPECT_EQ(t->qTrans->RecordCount(), 1);
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.stueck"));

    for (QAction* a : t->mnDiff->actions())
        if (a->text() == QLatin1String("DE")) a->trigger();
    EXPECT_FALSE(t->spFilter->isChecked());
    EXPECT_EQ(t->qTrans->RecordCount(), 1) << "only a set Current that differs";
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.rabatt"));
    QTest::mouseClick(t->btnClose, Qt::LeftButton);
    EXPECT_FALSE(t->isVisible());
    m->SettingsPage->btnLangTranslate->click();
    EXPECT_EQ(m->SettingsPage->frmTranslate, t) << "one editor per run";
}

}  // namespace

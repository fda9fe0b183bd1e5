// The translation table editor opened from the Info page: quick search in
// find and filter mode with literal text, the search column from a title
// click, and the difference view from its menu.
#include "settings/fTranslate.h"

#include "app/fMain.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "db/AppContext.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintTemplate.h"
#include "settings/fTranslateDlg.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "settings/SettingsPage.h"
#include "support/Workshop.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Works through the translation editor as a user would, from the button on the settings page to
// closing or hiding it. The first test inserts three rows and narrows them by quick search, by
// column and by difference, so each step starts from the filter state left by the one before. The
// second follows one row through the memo, the Ctrl keys, the printed page and the export. The
// search and export checks depend on the exact wording of the inserted texts.
TEST(TranslateEditor, SearchFilterAndDifference)
{
    TWorkshop w;
    // The rows differ in Current against DE: "a.rabatt" has another text, "a.stueck" has NULL and
    // "a.gleich" has the same text. Only the first may appear in the difference view.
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

    // Find mode only moves to the matching row and hides none.
    QTest::keyClicks(t->edSchnellsuche, QStringLiteral("500"));
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.stueck")) << "find mode";
    t->edSchnellsuche->clear();
    QTest::keyClicks(t->edSchnellsuche, QStringLiteral("*ck"));
    EXPECT_TRUE(t->spFilter->isChecked()) << "a typed * switches the filter on";
    EXPECT_EQ(t->qTrans->RecordCount(), 1);
    t->edSchnellsuche->clear();
    // The filter is still on from the star typed before. If % acted as an SQL wildcard, "50%"
    // would match "500 Stück" as well and give 2 rows instead of 1.
    QTest::keyClicks(t->edSchnellsuche, QStringLiteral("50%"));
    EXPECT_EQ(t->qTrans->RecordCount(), 1) << "50% searched literally";
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.rabatt"));

    // Clicking a title makes its column the one to be searched, and the label shows which it is.
    t->grdTranslate->OnTitleClick(t->grdTranslate->Columns().ColumnByFieldName(QStringLiteral("EN")));
    EXPECT_EQ(t->lbSuchIn->text(), QStringLiteral("(EN)"));
    // "500 p" occurs only in the English "500 pieces"; the German text reads "500 Stück", so a hit
    // proves that EN is searched.
    t->edSchnellsuche->setText(QStringLiteral("500 p"));
    EXPECT_EQ(t->qTrans->RecordCount(), 1);
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.stueck"));

    // The entry is found by its text. If there were none, nothing would be triggered and the
    // checks below would fail.
    for (QAction* a : t->mnDiff->actions())
        if (a->text() == QLatin1String("DE")) a->trigger();
    // The difference view replaces the search filter: the row shown changes from "a.stueck" to
    // "a.rabatt".
    EXPECT_FALSE(t->spFilter->isChecked());
    EXPECT_EQ(t->qTrans->RecordCount(), 1) << "only a set Current that differs";
    EXPECT_EQ(t->qTrans->FieldByName(QStringLiteral("BezName"))->AsString(), QStringLiteral("a.rabatt"));
    // Closing only hides the editor, so t stays valid and the next click shows the same object.
    QTest::mouseClick(t->btnClose, Qt::LeftButton);
    EXPECT_FALSE(t->isVisible());
    m->SettingsPage->btnLangTranslate->click();
    EXPECT_EQ(m->SettingsPage->frmTranslate, t) << "one editor per run";
}

TEST(TranslateEditor, RecordKeysPrintMemoAndLanguageDialog)
{
    TWorkshop w;
    // The German text has two lines and the English one has one, so the memo checks can tell both
    // the language and a shortened text.
    WorkshopInsert(w.DB(), QStringLiteral("translate"),
                   {{"SWTyp", 1}, {"BezName", QStringLiteral("a.lang")}, {"DE", QStringLiteral("Erste Zeile\nzweite Zeile")},
                    {"EN", QStringLiteral("first line")}});
    TfrmMain* m = w.Main();
    m->SettingsPage->btnLangTranslate->click();
    TfrmTranslate* t = m->SettingsPage->frmTranslate;
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->spTPrint->isEnabled());
    EXPECT_EQ(t->lbID->text(), t->qTrans->FieldByName(QStringLiteral("ID"))->AsString());
    // Needed beside the comparison above, which two empty texts would pass as well.
    EXPECT_FALSE(t->lbID->text().isEmpty());
    EXPECT_EQ(t->dbmemTxt->toPlainText(), QStringLiteral("Erste Zeile\nzweite Zeile")) << "the memo shows the whole text";
    // Calls the click handler with the field of the cell; the memo then shows that column instead
    // of DE.
    t->grdTranslateCellClick(t->qTrans->FieldByName(QStringLiteral("EN")));
    EXPECT_EQ(t->dbmemTxt->toPlainText(), QStringLiteral("first line"));

    // The form sees its Ctrl keys first, also in the search field.
    QTest::keyClick(t->edSchnellsuche, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(t->qTrans->State(), dsInsert);
    EXPECT_TRUE(t->spTSave->isEnabled());
    // Cancels the new row, though the focus is in a text field, where the keys would normally
    // select all.
    QTest::keyClick(t->edSchnellsuche, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(t->qTrans->State(), dsBrowse);
    QTest::keyClick(t->edSchnellsuche, Qt::Key_S, Qt::ControlModifier);  // nothing pending: nothing happens
    EXPECT_EQ(t->qTrans->State(), dsBrowse);
    // The cancelled insert left no row behind.
    EXPECT_EQ(t->qTrans->RecordCount(), 1);

    QString opened;
    // Takes the path of the finished page instead of having it opened. The function refers to the
    // local variable, so it has to be removed again before the test ends; this is done right after
    // the key press.
    PrintContext().OpenOutput = [&opened](const QString& path, bool) { opened = path; };
    QTest::keyClick(t->grdTranslate, Qt::Key_P, Qt::ControlModifier);
    PrintContext().OpenOutput = nullptr;
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("Translate.htm"));
    const QString page = QString::fromUtf8(ReadTestFile(opened));
    EXPECT_TRUE(page.contains(QStringLiteral("Vanto Translate")));
    EXPECT_TRUE(page.contains(QStringLiteral("first line")));

    // Export through the language choice: OK waits for a language, which proposes the file name.
    {
        TTestResponder r;
        // Runs while the export dialog is open; w is the dialog here and hides the workshop of the
        // same name.
        r.ExpectModalRun(QStringLiteral("frmTranslateDlg"), [](QWidget* w) {
            auto* d = static_cast<TfrmTranslateDlg*>(w);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Export Languagefile"));
            EXPECT_FALSE(d->btnOK->isEnabled());
            EXPECT_EQ(d->grpLanguage->buttons().size(), 10);
            // The buttons are named rbLanguage_ plus the language code, and the same code appears
            // in the proposed file name.
            auto* en = d->rgrpLanguage->findChild<QRadioButton*>(QStringLiteral("rbLanguage_EN"));
            ASSERT_TRUE(en);
            en->click();
            EXPECT_TRUE(d->btnOK->isEnabled());
            EXPECT_EQ(d->edFile->text(), QStringLiteral("Lang_EN.txt"));
            // The dialog is ended either way: if OK is still disabled, reject closes it, and the
            // failed check doesn't leave the test waiting in an open dialog.
            if (d->btnOK->isEnabled()) d->btnOK->click();
            else d->reject();
        });
        t->mnExport->trigger();
    }
    // The proposed name has no directory, and the file is written to the program's temporary
    // directory.
    const QString exported = QDir(AppContext().TempDir).filePath(QStringLiteral("Lang_EN.txt"));
    // An exported line is made of BezName and the text in the chosen language, here EN.
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(exported)).contains(QStringLiteral("a.lang=first line")));
    {
        TTestResponder r;
        // Import asks through the same dialog; cancelling must bring up nothing further.
        r.ExpectModal(QStringLiteral("frmTranslateDlg"), mrCancel);
        t->mnImport->trigger();
    }
    t->hide();
}

}  // namespace

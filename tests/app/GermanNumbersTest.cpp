// Every tab and sub page of the real main window, on a workshop with
// fractional prices, quantities, weights and discounts, under machine locales
// that write "0.25": no grid cell, edit, label or combo text shows a number in
// the English form. Data text typed by users (names, versions) is theirs and
// not looked at: only values the program formats. Tool tips show no raw "&".
#include "app/fMain.h"
#include "db/fSqlConsole.h"
#include "platform/forms/Dialogs.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// "0.25", "12.5", "1234.5", "67,897.50": a number whose decimal mark is a
// point. Several points are a date, a version or German thousands ("1.234.567");
// one point before three digits is German thousands ("1.000") unless the
// number starts with "0" or has more than three digits before it.
bool GermanNumbersEnglish(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("(?<![\\w.,])-?\\d[\\d.,]*\\d(?![\\w]|[.,]\\d)"));
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured(0);
        const qsizetype dots = t.count(QLatin1Char('.')), commas = t.count(QLatin1Char(','));
        if (dots != 1) continue;
        if (commas > 0) {
            if (t.lastIndexOf(QLatin1Char('.')) > t.lastIndexOf(QLatin1Char(','))) return true;
            continue;
        }
        QString before = t.left(t.indexOf(QLatin1Char('.')));
        before.remove(QLatin1Char('-'));
        const QString after = t.mid(t.indexOf(QLatin1Char('.')) + 1);
        if (after.size() != 3 || before == QLatin1String("0") || before.size() > 3) return true;
    }
    return false;
}

TEST(GermanFormsClassifier, TellsTheForms)
{
    for (const char* english : {"0.25", "fehlen 0.5 von 1.25", "12.5", "1234.5", "67,897.50", "-37.445404", "0.004 s", "0.075"})
        EXPECT_TRUE(GermanNumbersEnglish(QString::fromUtf8(english))) << english;
    for (const char* german : {"0,25", "1.234,5", "1.000", "19.12.2026", "1.0.10", "12,500", "-37,445404", "v1.2.3", "Vanto.sq3",
                               "192.168.0.1", "05:06:14"})
        EXPECT_FALSE(GermanNumbersEnglish(QString::fromUtf8(german))) << german;
}

QString GermanNumbersWhere(const QWidget* w)
{
    QStringList path;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) path.prepend(w->objectName());
    return path.join(QLatin1Char('/'));
}

class TGermanNumbersWalk {
public:
    QStringList Found;
    QStringList RawTips;  // tool tips that show a caption's accelerator mark
    QStringList Cut;  // status texts wider than their column ("nicht freige…")
    QSet<QString> StatusTexts;  // every status text the walk measured
    int Cells = 0, Pages = 0;

    void Walk(QTabWidget* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* page = tabs->widget(i);
            ++Pages;
            Look(page);
            for (QTabWidget* inner : page->findChildren<QTabWidget*>())
                if (OwnerTabs(inner) == tabs) Walk(inner);
        }
    }

private:
    static QTabWidget* OwnerTabs(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* t = qobject_cast<QTabWidget*>(p)) return t;
        return nullptr;
    }
    // A field the program formats: numbers, dates, and text columns given a number format.
    static bool Formatted(const TField* f)
    {
        return f && (f->IsNumeric() || f->IsDateTimeType() || !f->DisplayFormat.isEmpty());
    }
    void Check(const QString& text, const QString& where)
    {
        ++Cells;
        if (GermanNumbersEnglish(text)) Found << where + QStringLiteral(": \"") + text + QLatin1Char('"');
    }

    void Look(QWidget* page)
    {
        // The grid and edit classes have no meta object of their own: findChildren alone would hand out any table view.
        for (QTableView* view : page->findChildren<QTableView*>()) {
            auto* g = dynamic_cast<TDBGrid*>(view);
            if (!g || !g->isVisible() || !g->model()) continue;
            QAbstractItemModel* model = g->model();
            const int rows = std::min(model->rowCount(), 40);
            for (int c = 0; c < model->columnCount() && c < g->Columns().Count(); ++c) {
                TField* f = g->Columns()[c] ? g->Columns()[c]->Field() : nullptr;
                if (f && f->FieldName() == QLatin1String("Status") && !g->isColumnHidden(c))
                    for (int r = 0; r < rows; ++r) {
                        const QString text = model->index(r, c).data(Qt::DisplayRole).toString();
                        StatusTexts << text;
                        if (g->fontMetrics().horizontalAdvance(text) + 8 > g->columnWidth(c))
                            Cut << GermanNumbersWhere(g) + QStringLiteral("[%1,Status]: ").arg(r) + text;
                    }
                if (!Formatted(f)) continue;
                for (int r = 0; r < rows; ++r) {
                    const QString where = GermanNumbersWhere(g) + QStringLiteral("[%1,%2]").arg(r).arg(f->FieldName());
                    Check(model->index(r, c).data(Qt::DisplayRole).toString(), where);
                    // What the in-place editor starts with.
                    Check(model->index(r, c).data(Qt::EditRole).toString(), where + QStringLiteral(" edit"));
                }
            }
        }
        QList<QPointer<QLineEdit>> edits;
        for (QLineEdit* e : page->findChildren<QLineEdit*>()) edits << e;
        for (const QPointer<QLineEdit>& e : edits) {
            if (!e || !e->isVisible()) continue;
            if (auto* db = dynamic_cast<TDBEdit*>(e.data())) {
                if (!Formatted(db->Field())) continue;
                Check(e->text(), GermanNumbersWhere(e));
                // The edit text while it has the focus.
                e->setFocus();
                QApplication::processEvents();
                if (e) Check(e->text(), GermanNumbersWhere(e) + QStringLiteral(" focused"));
                continue;
            }
            if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
            Check(e->text(), GermanNumbersWhere(e));
        }
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisible()) Check(l->text(), GermanNumbersWhere(l));
        for (QComboBox* c : page->findChildren<QComboBox*>())
            if (c->isVisible()) Check(c->currentText(), GermanNumbersWhere(c));
        static const QRegularExpression mark(QStringLiteral("(^|[^&])&[^&\\s]"));
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisible() && mark.match(b->toolTip()).hasMatch()) RawTips << GermanNumbersWhere(b) + QStringLiteral(": ") + b->toolTip();
    }
};

// The program loads Qt's German translation when its main window starts: the
// buttons and labels Qt builds itself (input boxes, file and print dialogs) read German.
TEST(GermanQtTexts, QtsOwnDialogsSpeakGerman)
{
    TWorkshop w;
    w.Main();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("&Nein"));
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Suchen in:"));
    auto* fileName = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), QStringLiteral("Datei&name:"));
    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), QStringLiteral("Drucken"));
    QStringList buttons;
    for (QPushButton* b : print.findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(QStringLiteral(" | ")).toStdString();
}

// Qt's file list under the machine's C locale: the export's own file dialog
// dates its files German and in full ("19.12.2026 08:04"), not "19 Dec 2026".
TEST(GermanQtTexts, TheFileDialogDatesItsFilesGerman)
{
    LocaleGuard locale(QStringLiteral("C"));
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    ASSERT_NE(m->SqlConsole, nullptr);
    m->SqlConsole->memDebugSQL->setPlainText(QStringLiteral("SELECT 1 AS x"));
    QTest::mouseClick(m->SqlConsole->findChild<QPushButton*>(QStringLiteral("btnDebugSQL")), Qt::LeftButton);
    ASSERT_TRUE(m->SqlConsole->qDebugSet->Active());
    auto* csv = m->SqlConsole->findChild<QAction*>(QStringLiteral("mnExpCSV"));
    ASSERT_TRUE(csv && csv->isEnabled());

    QString date, dir;
    int fileRows = 0, width = 0, needed = 0;
    const TDialogProvider before = SetDialogProvider([](const TDialogRequest&) {
        TDialogAnswer a;
        a.RunReal = true;
        return a;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dlg ? dlg->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!list) return;
        fileRows = list->model()->rowCount(list->rootIndex());
        if (fileRows == 0) return;
        date = list->model()->index(0, 3, list->rootIndex()).data().toString();
        dir = dlg->directory().absolutePath();
        width = list->header()->sectionSize(3);
        needed = list->fontMetrics().horizontalAdvance(date);
        dlg->reject();
    });
    poll.start(50);
    csv->trigger();
    poll.stop();
    SetDialogProvider(before);
    ASSERT_GT(fileRows, 0) << dir.toStdString();
    static const QRegularExpression german(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    EXPECT_TRUE(german.match(date).hasMatch()) << date.toStdString();
    EXPECT_GE(width, needed) << date.toStdString();
}

class GermanForms : public ::testing::TestWithParam<const char*> {};

TEST_P(GermanForms, NoPageShowsANumberInTheMachineForm)
{
    LocaleGuard locale(QString::fromLatin1(GetParam()));
    TWorkshop w;
    TZConnection& db = w.DB();
    const TWorkshopIds& id = w.Ids();
    AddWorkshopProjects(db, ProjectTwin());
    AddWorkshopProjects(db, DeviceTwin());
    AddWorkshopVersions(db, ProjectTwin());
    AddWorkshopKosten(db, ProjectTwin());
    AddWorkshopHistory(db, id);
    // Fractions everywhere a user reads amounts.
    w.Value("UPDATE projektpos SET Menge=0.25, EPreis=0.075, GPreis=0.01875, PosX=-37.445404, PosY=12.5");
    w.Value("UPDATE bauteilvariante SET EPreis=0.075, VPreis=0.125");
    w.Value("UPDATE bauteilkiste SET Menge=Menge+0.5");
    w.Value("UPDATE gehause SET Gewicht=0.125");
    w.Value("UPDATE adr SET Rabatt=12.5");
    w.Value("UPDATE kosten SET Rabatt=12.5, Status=1");  // the longest status texts too
    // Every status of a position, the longest ones included.
    w.Value("UPDATE projektpos SET Status=ID % 8");
    w.Value("UPDATE bestellen SET Menge=2.5, Lief1_EPreis=0.075");
    w.Value("UPDATE bauteiladr SET EPreis=0.075");
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TGermanNumbersWalk walk;
    walk.Walk(m->pgMain);
    EXPECT_GT(walk.Pages, 40);
    for (const char* longest : {"n.v. CSV Import", "n.v. Vanto", "Angebot gesendet"})
        EXPECT_TRUE(walk.StatusTexts.contains(QString::fromUtf8(longest))) << longest;
    EXPECT_TRUE(walk.Cut.isEmpty()) << walk.Cut.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(walk.RawTips.isEmpty()) << walk.RawTips.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(walk.Found.isEmpty()) << "Numbers in the machine's form:\n  " << walk.Found.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, GermanForms, ::testing::Values("C", "en_US"),
                         [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "en_US"); });

}  // namespace

// Read-only mode through the status bar switch of the real main window: every
// tab and sub page is shown, and no visible control may take input that writes
// (a data-aware control or grid on an editable query, a technical-data frame,
// a write command). Switched back, every control is as it was before.
#include "app/fMain.h"
#include "PageWalk.h"
#include "db/AppContext.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "common/uErrMessages_LogSink.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QToolButton>
#include <QSet>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The commands read-only mode disables, whatever page they stand on.
const QSet<QString>& RoWalkWriteCommands()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n :
             {"btnBestellBauteil1", "btnBestellBauteil2", "btnBestellBauteil3", "btnBestellBauteil4", "btnBestellBauteil5",
              "btnBestellBauteil8", "btnLagerManiM", "btnLagerManiP", "cboAdr", "cboAdrLG", "cboBKisteBWare", "cboBLagerLib",
              "cboBauteilLib", "cboCase", "cboCaseLib", "cboCaseTyp", "cboH1Abrech", "cboH1Adr", "cboH1Adr1", "cboH1Kost",
              "cboH1Pos", "cboH1Vorg", "cboHAbrech", "cboHAdr", "cboHAdr1", "cboHKost", "cboHVorg", "cboKiste",
              "cboKisteLagerort", "cboLagerNr", "cboPEAdr", "cboPEAdrK", "cboPEBauteil", "cboPECase", "cboPEProjekt",
              "cboPGAdr", "cboPGeraetBauteil", "cboPGeraetCase", "cboPKAdr", "cboPKAdr1", "cboPKPBauteil", "cboPKPCase",
              "cboPKPPos", "cboPPDokuBauteil", "cboPPDokuCase", "cboPVersBauteil", "cboPVersCase", "cboProjekt",
              "cboProjektEinzel", "cboTypLib", "cboWissenThema", "dbBestArchiv", "edLagerMani", "mnBestMengeMin",
              "mnImpBest", "mnPPEPreis", "spACopy", "spADelete", "spAKCopy", "spAKDelete", "spAKNew", "spANew", "spBCopy",
              "spBCopy1", "spBCopy2", "spBDelete", "spBDelete1", "spBDelete2", "spBKCopy", "spBKDelete", "spBKNew",
              "spBLBarFormat", "spBLCase", "spBNew", "spBNew1", "spBNew2", "spBauteilTyp", "spBestTerm1", "spBestTerm2",
              "spBestellBauteil", "spBestellCalc", "spBestellLief1SetStaffel", "spBestellLief2SetStaffel",
              "spBestellResetStaffel", "spCCopy", "spCDelete", "spCNew", "spDDelete", "spGeburtstag", "spGeburtstagK",
              "spGetKVCode", "spGetRMACode", "spGetRMACode1", "spHCopy", "spHCopy1", "spHDelete", "spHDelete1", "spHNew",
              "spHNew1", "spHaltbarBis", "spHandbuch", "spHandbuch1", "spHandbuch10", "spHandbuch11", "spHandbuch12",
              "spHandbuch13", "spHandbuch14", "spHandbuch15", "spHandbuch16", "spHandbuch18", "spHandbuch2",
              "spHandbuch21", "spHandbuch3", "spHandbuch4", "spHandbuch5", "spHandbuch6", "spHandbuch7", "spHandbuch8",
              "spHandbuch9", "spHandbuchPDF16", "spHist1FDatum", "spHistFDatum", "spKBarFormat", "spKCopy", "spKNew",
              "spOCopy", "spODelete", "spONew", "spPCopy", "spPCopy1", "spPDelete1", "spPEBauteil", "spPKCopy",
              "spPKDelete", "spPKNew", "spPKPBauteil", "spPKPCopy", "spPKPDelete", "spPKPLief", "spPKPNew", "spPKPTermin",
              "spPKPVPreis", "spPNew", "spPNew1", "spPPBauteil", "spProjTermin", "spProjWartung", "spTCopy", "spTDelete",
              "spTNew", "spWCopy", "spWDelete", "spWNew",
              // the package's status buttons
              "spCaseS0", "spCaseS1", "spCaseS2", "spCaseS3", "spCaseS4", "spCaseS5", "spCaseS6", "spCaseS7",
              // the technical-data frames and their template menu
              "chkTecEdit", "spTecDataVorl", "mnTecVAdd", "mnTecDelete", "mnTecVUp", "mnTecVDown"})
            s.insert(QLatin1String(n));
        return s;
    }();
    return names;
}

// An editable query of the main window, as opposed to read queries and in-memory lists.
bool RoWalkWritableData(TDataSet* ds) { return dynamic_cast<TZQuery*>(ds) != nullptr; }

QString RoWalkPath(const QObject* o)
{
    QStringList parts;
    for (; o; o = o->parent())
        if (!o->objectName().isEmpty()) parts.prepend(o->objectName());
    return parts.join(QLatin1Char('/'));
}

template <class C>
TDataSet* RoWalkBound(QWidget* w)
{
    auto* c = dynamic_cast<C*>(w);
    if (!c || !c->DataSource()) return nullptr;
    return c->DataSource()->DataSet();
}

// Why the control takes input that writes, empty when it does not.
QString RoWalkWrites(QWidget* w)
{
    const bool on = w->isVisible() && w->isEnabled();
    if (!on) return {};
    if (auto* e = dynamic_cast<TDBEdit*>(w); e && RoWalkWritableData(RoWalkBound<TDBEdit>(w)) && !e->isReadOnly())
        return QStringLiteral("edit not read-only");
    if (auto* e = dynamic_cast<TDBMemo*>(w); e && RoWalkWritableData(RoWalkBound<TDBMemo>(w)) && !e->isReadOnly())
        return QStringLiteral("memo not read-only");
    if (RoWalkWritableData(RoWalkBound<TDBComboBox>(w)) || RoWalkWritableData(RoWalkBound<TDBLookupComboBox>(w)) ||
        RoWalkWritableData(RoWalkBound<TDBCheckBox>(w)))
        return QStringLiteral("data-aware choice enabled");
    if (auto* g = dynamic_cast<TDBGrid*>(w); g && RoWalkWritableData(g->DataSet()) && g->model()) {
        QAbstractItemModel* model = g->model();
        if (model->rowCount() > 0)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->flags(model->index(0, c)).testFlag(Qt::ItemIsEditable))
                    return QStringLiteral("grid cell editable");
    }
    if (RoWalkWriteCommands().contains(w->objectName())) return QStringLiteral("write command enabled");
    // A row of status buttons (one exclusive group) sets the record's status.
    if (auto* b = qobject_cast<QToolButton*>(w); b && b->group() && b->group()->exclusive() && b->group()->buttons().size() >= 3)
        return QStringLiteral("status button enabled");
    return {};
}

// A menu opens from a button of its own (or, as the frames' template menu,
// from its frame's button); a menu nothing opens on screen is not walked.
bool RoWalkMenuReachable(QMenu* menu)
{
    for (QWidget* p = menu->parentWidget(); p; p = p->parentWidget()) {
        if (auto* b = qobject_cast<QToolButton*>(p)) return b->isVisible() && b->isEnabled();
        if (p->objectName().startsWith(QLatin1String("frmTecDataShowInline"))) {
            auto* b = p->findChild<QToolButton*>(QStringLiteral("spTecDataVorl"));
            return b && b->isVisible() && b->isEnabled();
        }
    }
    return false;
}

// What a user can do with a control: seen, enabled, editable.
QString RoWalkStateOf(QWidget* w)
{
    QString s = QStringLiteral("%1%2").arg(w->isVisible() ? 'v' : '-').arg(w->isEnabled() ? 'e' : '-');
    if (auto* e = qobject_cast<QLineEdit*>(w)) s += e->isReadOnly() ? QLatin1Char('r') : QLatin1Char('w');
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) s += e->isReadOnly() ? QLatin1Char('r') : QLatin1Char('w');
    return s;
}

class TRoWalk {
public:
    explicit TRoWalk(TfrmMain* m) : m_(m) {}

    // Every control a user can see while the pages are shown one by one, with its state.
    QMap<QString, QString> Snapshot()
    {
        QMap<QString, QString> states;
        WalkTabPages(m_->pgMain, QString(), [&states](QWidget* page, const QString&) {
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisible() && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                    states.insert(RoWalkPath(w), RoWalkStateOf(w));
        });
        return states;
    }

    QStringList Writers()
    {
        QStringList out;
        auto check = [&out](QWidget* page, const QString&) {
            for (QWidget* w : page->findChildren<QWidget*>())
                if (const QString why = RoWalkWrites(w); !why.isEmpty()) out << RoWalkPath(w) + QStringLiteral(": ") + why;
        };
        WalkTabPages(m_->pgMain, QString(), check);
        // Menu entries that write, as their menu shows them when a user can open it.
        for (QMenu* menu : m_->findChildren<QMenu*>()) {
            if (!RoWalkMenuReachable(menu)) continue;
            emit menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (RoWalkWriteCommands().contains(a->objectName()) && a->isVisible() && a->isEnabled())
                    out << RoWalkPath(a) + QStringLiteral(": menu entry enabled");
            emit menu->aboutToHide();
        }
        out.removeDuplicates();
        return out;
    }

    // What every list and table of the pages shows, page by page; the log list,
    // which grows while the walk runs, aside.
    QMap<QString, QString> Contents()
    {
        QMap<QString, QString> shown;
        WalkTabPages(m_->pgMain, QString(), [&shown](QWidget* page, const QString&) {
            for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>()) {
                if (!v->isVisible() || !v->model() || v->objectName().isEmpty() ||
                    v->objectName() == QLatin1String("lstDebug"))
                    continue;
                QAbstractItemModel* model = v->model();
                QStringList cells;
                for (int r = 0; r < qMin(model->rowCount(), 20); ++r)
                    for (int c = 0; c < qMin(model->columnCount(), 30); ++c)
                        cells << model->index(r, c).data(Qt::DisplayRole).toString();
                shown.insert(RoWalkPath(v), QString::number(model->rowCount()) + QLatin1Char(':') + cells.join(QLatin1Char('|')));
            }
        });
        return shown;
    }

    // Error lines the log got since `from`.
    QStringList ErrorsSince(int from)
    {
        m_->LogSink->Flush();
        QStringList out;
        for (int i = from; i < m_->LogSink->Model()->Count(); ++i) {
            const QString line = m_->LogSink->Model()->Line(i);
            if (line.contains(QLatin1String(" E: ")) || line.contains(QLatin1String("ErrRaise"))) out << line;
        }
        return out;
    }
    int LogCount()
    {
        m_->LogSink->Flush();
        return m_->LogSink->Model()->Count();
    }

    void Switch()
    {
        QTest::mouseDClick(m_->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QApplication::processEvents();
    }

private:
    TfrmMain* m_;
};

QStringList RoWalkDiff(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value())
            out << QStringLiteral("%1: %2 -> %3").arg(it.key(), it.value(), after.value(it.key(), QStringLiteral("gone")));
    return out;
}

TEST(ReadOnlyWalk, NoControlOfAnyPageTakesInputThatWritesAndAllReturnWhenSwitchedBack)
{
    TWorkshop w;
    // A stock value above a thousand, so that a thousands mark would show.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET EPreis = 1234.5 WHERE ID = ?"), {w.Ids().varBC547B});
    ASSERT_GT(w.Value(QStringLiteral("SELECT SUM(v.EPreis * k.Menge) FROM bauteilvariante v LEFT JOIN bauteilkiste k "
                                     "ON (k.BauteilVariante_ID = v.ID)")).toDouble(), 1000.0);
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TRoWalk walk(m);
    walk.Snapshot();  // every page once: pages fill as they are first shown
    const QMap<QString, QString> before = walk.Snapshot();
    const QMap<QString, QString> shownBefore = walk.Contents();
    // Some write command was there to switch off.
    QStringList writersBefore = walk.Writers();
    ASSERT_FALSE(writersBefore.isEmpty());

    walk.Switch();
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    const QStringList writers = walk.Writers();
    EXPECT_TRUE(writers.isEmpty()) << "Taking input in read-only mode:\n  " << writers.join(QStringLiteral("\n  ")).toStdString();

    // A page that only reads shows what it showed before, and nothing fails on the way.
    const int logFrom = walk.LogCount();
    const QMap<QString, QString> shownReadOnly = walk.Contents();
    const QStringList errors = walk.ErrorsSince(logFrom);
    EXPECT_TRUE(errors.isEmpty()) << "Errors in read-only mode:\n  " << errors.join(QStringLiteral("\n  ")).toStdString();
    const QStringList lost = RoWalkDiff(shownBefore, shownReadOnly);
    EXPECT_TRUE(lost.isEmpty()) << "Shown otherwise in read-only mode:\n  " << lost.join(QStringLiteral("\n  ")).toStdString();
    // The info page: four statistics, captions whole on one line, the stock value as "0.00".
    QTableWidget* info = m->grdInfoStat;
    ASSERT_GE(info->rowCount(), 4);
    const QString stockValue = w.Value(QStringLiteral("SELECT printf('%.2f', SUM(v.EPreis * k.Menge)) FROM bauteilvariante v "
                                                      "LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID = v.ID)")).toString();
    EXPECT_EQ(info->item(3, 0)->text(), QStringLiteral("Lagerwert (Menge*EPreis):"));
    EXPECT_EQ(info->item(3, 1)->text().toStdString(), QString(stockValue).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString());
    EXPECT_FALSE(info->wordWrap());
    for (int r = 0; r < 4; ++r) {
        EXPECT_FALSE(info->item(r, 1)->text().isEmpty()) << r;
        EXPECT_GE(info->columnWidth(0), info->fontMetrics().horizontalAdvance(info->item(r, 0)->text())) << r;
    }

    walk.Switch();
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RW"));
    const QStringList changed = RoWalkDiff(before, walk.Snapshot());
    EXPECT_TRUE(changed.isEmpty()) << "Not as before read-only mode:\n  " << changed.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace

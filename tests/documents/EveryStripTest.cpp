// Every picture strip of the real main window, found through the strips'
// registry rather than listed by hand: its page is brought into view, a
// picture file is inserted through the strip's menu on its empty panel and
// deleted again through the menu of its tile, and the foto rows and the
// record's picture reference are read back.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "documents/TBildList.h"
#include "documents/uFoto.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/uProjekt.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QAction* MenuItem(TBildList* strip, const char* name) { return strip->PopupMenu->findChild<QAction*>(QLatin1String(name)); }

TEST(EveryStrip, InsertsAndDeletesAPictureOnItsRecord)
{
    TWorkshop w;
    // Owners with positions, costs, versions, documents and single devices on both twin pages.
    for (const TProjTwin* twin : {&ProjectTwin(), &DeviceTwin()}) {
        AddWorkshopProjects(w.DB(), *twin);
        AddWorkshopKosten(w.DB(), *twin);
        AddWorkshopVersions(w.DB(), *twin);
    }
    workshop::AddEinzelRows(w.DB());
    AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    AddWorkshopHistory(w.DB(), w.Ids());
    TfrmMain* m = w.Main();
    const QString file = w.Dir() + QStringLiteral("/Probe.png");
    QImage probe(24, 16, QImage::Format_RGB32);
    probe.fill(Qt::darkCyan);
    ASSERT_TRUE(probe.save(file));

    QList<TBildList*> strips;
    for (TBildList* s : BildListRegistry())
        if (s->HostPanel->window() == m) strips << s;
    ASSERT_FALSE(strips.isEmpty());
    QStringList walked, shown;
    auto walk = [&](TBildList* strip) {
        const QString name = strip->ListName;
        BringIntoView(strip->HostPanel);
        TDataSet* ds = strip->DataSet;
        if (!strip->PopupMenu) return;  // a strip that only shows (no menu) writes nothing
        ASSERT_NE(ds, nullptr);
        QApplication::processEvents();
        // Lists the fixture leaves empty under the shown owner get a record of their own first.
        static const QStringList startEmpty{QStringLiteral("BildBauteilAdr"), QStringLiteral("BildWissen"),
                                            QStringLiteral("BildHist1"), QStringLiteral("BildHist2")};
        if (startEmpty.contains(name) && ds->Active() && ds->IsEmpty() && ds->CanModify()) {
            ds->Append();
            if (TField* b = ds->FindField(QStringLiteral("Bezeichnung"))) b->SetAsString(QStringLiteral("Neu"));
            if (TField* a = ds->FindField(QStringLiteral("Adr_ID")); a && a->AsLargeInt() < 1)
                a->SetAsInteger(w.Value("SELECT MIN(ID) FROM adr").toLongLong());
            ds->Post();
            QApplication::processEvents();
        }
        const int before = w.Value("SELECT COUNT(*) FROM foto").toInt();
        auto menu = [&](QWidget* at) {
            QTest::mouseClick(at, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
            strip->PopupMenu->hide();
        };
        if (!strip->HasOwner() || strip->IsReadOnly()) {
            // A strip that only shows (the frozen version's), or no record it could hang a picture
            // on (none shown, or a list that cannot be edited): nothing offered.
            menu(strip->panPic);
            EXPECT_FALSE(MenuItem(strip, "mnBildEinfDatei")->isEnabled());
            EXPECT_FALSE(MenuItem(strip, "mnBildEinfZW")->isEnabled());
            shown << name;
            return;
        }
        const QString table = FotoOwnerKind(ds->Name);
        auto* query = dynamic_cast<TZAbstractQuery*>(ds);
        ASSERT_NE(query, nullptr);

        // Without a connection the insertion is refused with a message, nothing written.
        {
            TZConnection* const c = query->Connection;
            query->Connection = nullptr;
            TTestResponder r;
            r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild"), file);
            r.ExpectMessage(QStringLiteral("keine Verbindung zur Datenbank"), mrOK);
            menu(strip->panPic);
            MenuItem(strip, "mnBildEinfDatei")->trigger();
            query->Connection = c;
            EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), before);
        }

        // The menu of the empty panel, "Bild aus Datei": the file chooser answers.
        {
            TTestResponder r;
            r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild"), file);
            menu(strip->panPic);
            QAction* insert = MenuItem(strip, "mnBildEinfDatei");
            ASSERT_TRUE(insert && insert->isEnabled());
            insert->trigger();
        }
        const qint64 added = w.Value("SELECT MAX(ID) FROM foto").toLongLong();
        ASSERT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), before + 1);
        EXPECT_EQ(w.Value("SELECT Tabelle FROM foto WHERE ID = ?", {added}).toString(), table);
        // The record refers to its picture set, which now holds the new picture.
        const qint64 head = strip->FotoField->AsLargeInt();
        EXPECT_TRUE(head == added || w.Value("SELECT ID_ID FROM foto WHERE ID = ?", {added}).toLongLong() == head) << head;
        TBildDetail* tile = nullptr;
        for (TBildDetail* d : strip->Details)
            if (d->InUse && d->ID == added) tile = d;
        ASSERT_NE(tile, nullptr);

        // The tile's menu, "Bild löschen", confirmed.
        {
            TTestResponder r;
            r.ExpectMessage(LangConstText(103), mrYes);
            menu(tile->img);
            QAction* del = MenuItem(strip, "mnBildDel");
            ASSERT_TRUE(del && del->isVisible());
            del->trigger();
        }
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), before);
        EXPECT_FALSE(w.Value("SELECT ID FROM foto WHERE ID = ?", {added}).isValid());
        if (head == added) {
            EXPECT_EQ(strip->FotoField->AsLargeInt(), 0);
        }
        walked << name;
    };
    for (TBildList* strip : strips) {
        SCOPED_TRACE(strip->ListName.toStdString());
        try {
            walk(strip);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    RecordProperty("written", walked.join(QStringLiteral(", ")).toStdString());
    RecordProperty("without_record", shown.join(QStringLiteral(", ")).toStdString());
    // The strips of these records write; the stock lists and the type page's part list only show.
    for (const char* n : {"BildCase", "BildKiste", "BildBestellung", "BildCaseBauteil", "BildBauteilAdr", "BildTyp",
                          "BildWissen", "BildHist", "BildHist1", "BildHist2", "BildHist3"})
        EXPECT_TRUE(walked.contains(QLatin1String(n))) << n;
    QStringList all;
    for (TBildList* s : strips) all << s->ListName;
    for (const char* n : {"BildTypDet", "BildBestellKiste", "BildBVarKiste", "BildPPosKiste", "BildPGPosKiste"})
        EXPECT_TRUE(all.contains(QLatin1String(n)) && !walked.contains(QLatin1String(n))) << n;
}

}  // namespace

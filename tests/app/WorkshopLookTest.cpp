// Writes the whole workshop (with the rows the stock, box, order, project and
// scan tests add) into $VANTO_FIXTURE_OUT, to look at the pages in a running
// program: build/tests/test_app --gtest_also_run_disabled_tests
// --gtest_filter='WorkshopLook.*', then build/vanto "$VANTO_FIXTURE_OUT/Vanto.ini".
#include "projects/uProjekt.h"
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"
#include "support/WorkshopCad.h"
#include "support/WorkshopContacts.h"
#include "support/WorkshopMenge.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopExport.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopOrders.h"
#include "support/WorkshopPosCmd.h"
#include "support/WorkshopProjects.h"
#include "support/WorkshopScan.h"
#include "support/WorkshopTecData.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/db/Connection.h"

// Builds the workshop in TWorkshop's own folder, lets the Add helpers fill its database, then
// copies the files to the output folder and rewrites the ini there. The database work must be
// finished and disconnected before the copy starts. It stays disabled in a normal run because it
// writes outside its own folder.
TEST(WorkshopLook, DISABLED_WriteWorkshop)
{
    const QString out = qEnvironmentVariable("VANTO_FIXTURE_OUT");
    // With an empty path the copies below would go to the file system root, so this stops before
    // anything is built.
    ASSERT_FALSE(out.isEmpty());
    TWorkshop w;
    w.Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?",
            {QStringLiteral(R"({ "Bauform" : "SMD 0805", "Uf [V]" : "1" })"), w.Ids().var1N4148SOD80});
    AddWorkshopBoxes(w.DB(), w.Ids());
    AddWorkshopResistors(w.DB(), w.Ids());
    AddWorkshopOrders(w.DB(), w.Ids());
    // The inner call runs first and its result goes to AddWorkshopPosCmd, so each twin gets its
    // projects before the rows built on them.
    AddWorkshopPosCmd(w.DB(), ProjectTwin(), AddWorkshopProjects(w.DB(), ProjectTwin()));
    AddWorkshopPosCmd(w.DB(), DeviceTwin(), AddWorkshopProjects(w.DB(), DeviceTwin()));
    AddWorkshopScan(w.DB(), w.Ids());
    AddWorkshopMenge(w.DB(), ProjectTwin());
    AddWorkshopMenge(w.DB(), DeviceTwin());
    AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    AddWorkshopCad(w.DB(), ProjectTwin());
    AddWorkshopExport(w.DB(), w.Ids());
    AddWorkshopHistory(w.DB(), w.Ids());
    workshop::AddEinzelRows(w.DB());
    workshop::AddWorkshopCategories(w.DB(), w.Ids().adrReichelt);
    AddWorkshopKosten(w.DB(), ProjectTwin());
    AddWorkshopKosten(w.DB(), DeviceTwin());
    AddWorkshopVersions(w.DB(), ProjectTwin());
    AddWorkshopVersions(w.DB(), DeviceTwin());
    // The files are copied directly from disk, so the connection is closed first.
    w.DB().Disconnect();
    QDir().mkpath(out);
    for (const QString& f : QDir(w.Dir()).entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so a file from an earlier run has to go. The result is
        // ignored because on a first run there is nothing to remove.
        QFile::remove(out + QLatin1Char('/') + f);
        ASSERT_TRUE(QFile::copy(w.Dir() + QLatin1Char('/') + f, out + QLatin1Char('/') + f));
    }
    // The ini names the database by its folder.
    QFile ini(out + QStringLiteral("/Vanto.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll()).replace(w.Dir(), out);
    ini.close();
    // Emptied before writing: if the new path is shorter than the old one, the end of the old text
    // would otherwise remain.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
}

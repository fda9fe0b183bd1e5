// The export commands of a project or device page: the project into an
// SQLite file, the bill of materials and the material list, the template
// exports of the positions and the working folders. The logic lives in
// uProjExport and uProjExpVorlage.
#include "projects/ProjPage.h"

#include "common/GridExport.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "print/templates/PrintList.h"
#include "print/templates/PrintTemplate.h"
#include "projects/uProjExpVorlage.h"
#include "projects/uProjExport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>

namespace {

// The hourglass for the length of a command, also when it fails.
struct TBusyCursor {
    // Qt stacks override cursors, so instances may nest, but each set needs exactly one restore; a
    // copied instance would restore once too often.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

QString WithSlash(QString dir)
{
    // An empty directory stays empty, since a lone slash would mean the root. "C:/Temp" becomes
    // "C:/Temp/", and "C:/Temp/" is left as it is.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

// Number of the memo parameter that holds the folder lines, 19 for a device page and 18 otherwise.
// The menu check and MakeFolders both go through here, so the item is enabled by the same text
// that is later used.
int FolderParNr(const TProjTwin& twin) { return twin.Typ == 1 ? 19 : 18; }

// "Export CSV-Format" and "Export XML-Format" of a menu: the rows of its list.
void AddGridExports(QObject* owner, QMenu* menu, const char* csvName, const char* xmlName, TDataSet* list)
{
    QAction* csv = menu->addAction(QStringLiteral("Export CSV-Format"));
    csv->setObjectName(QLatin1String(csvName));
    QAction* xml = menu->addAction(QStringLiteral("Export XML-Format"));
    xml->setObjectName(QLatin1String(xmlName));
    QObject::connect(csv, &QAction::triggered, owner, [list] {
        CallGuarded([list] {
            TRACE(QStringLiteral("mnExpCSVClick"));
            ExportCsvOf(list);
        });
    });
    QObject::connect(xml, &QAction::triggered, owner, [list] {
        CallGuarded([list] {
            TRACE(QStringLiteral("mnExpXMLClick"));
            ExportXmlOf(list);
        });
    });
    // Whether there are rows is asked at each opening of the menu, because the list may have been
    // opened, closed or emptied since it was built.
    QObject::connect(menu, &QMenu::aboutToShow, owner, [csv, xml, list] {
        const bool rows = list->Active() && !list->IsEmpty();
        csv->setEnabled(rows);
        xml->setEnabled(rows);
    });
}

}  // namespace

void TProjPage::BuildExportMenu(QMenu* popExp)
{
    const bool device = Twin.Typ == 1;
    popExp->addSeparator();
    AddGridExports(this, popExp, device ? "mnPGExpCSV" : "mnExpCSV2", device ? "mnPGExpXML" : "mnExpXML2", List->q.get());
    popExp->addSeparator();
    // A device page does not create this action, which is why the popup handler below tests the
    // pointer before using it.
    if (!device) {
        mnPExport = popExp->addAction(QStringLiteral("Export Projekt"));
        mnPExport->setObjectName(QStringLiteral("mnPExport"));
        connect(mnPExport, &QAction::triggered, this, [this] { CallGuarded([this] { ExportProjekt(); }); });
    }
    mnPVerz = popExp->addAction(QStringLiteral("Verzeichnisse anlegen"));
    mnPVerz->setObjectName(device ? QStringLiteral("mnPGVerz") : QStringLiteral("mnPVerz"));
    connect(mnPVerz, &QAction::triggered, this, [this] { CallGuarded([this] { MakeFolders(); }); });
    connect(popExp, &QMenu::aboutToShow, this, [this] {
        if (mnPExport) mnPExport->setEnabled(List->ID() > 0);
        // Starts as false, so a parameter that cannot be read leaves the folder item disabled. A
        // text of nothing but blanks counts as no template too.
        bool hasTemplate = false;
        CallGuarded([&] { hasTemplate = !GetParamMemo(FolderParNr(Twin)).trimmed().isEmpty(); });
        mnPVerz->setEnabled(hasTemplate && List->ID() > 0);
    });
}

void TProjPage::BuildPosExportMenu(QMenu* popExpPos)
{
    const bool device = Twin.Typ == 1;
    popExpPos->addSeparator();
    AddGridExports(this, popExpPos, device ? "mnExpCSV3" : "mnExpCSV1", device ? "mnExpXML3" : "mnExpXML1", Pos->q.get());
    popExpPos->addSeparator();
    if (!device) {
        mnPPExpBOM = popExpPos->addAction(QStringLiteral("Export BOM"));
        mnPPExpBOM->setObjectName(QStringLiteral("mnPPExpBOM"));
        connect(mnPPExpBOM, &QAction::triggered, this, [this] { CallGuarded([this] { ExportList(false); }); });
    }
    mnPPExpMaterial = popExpPos->addAction(QStringLiteral("Export Lagerliste"));
    mnPPExpMaterial->setObjectName(device ? QStringLiteral("mnPGPExpMaterial") : QStringLiteral("mnPPExpMaterial"));
    connect(mnPPExpMaterial, &QAction::triggered, this, [this] { CallGuarded([this] { ExportList(true); }); });
    if (device) return;  // the device positions have no template exports
    mnExpVorlage1 = popExpPos->addMenu(QStringLiteral("Export Vorlage"));
    mnExpVorlage1->setObjectName(QStringLiteral("mnExpVorlage1"));
    // The template submenu is filled anew at each opening, so template files added or removed
    // meanwhile show up without a restart.
    connect(popExpPos, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { ExpVorlagePopup(); }); });
}

void TProjPage::ExpVorlagePopup()
{
    // Clearing deletes the actions the submenu owns, and their connections go with them; otherwise
    // each opening would add the names again.
    mnExpVorlage1->clear();
    mnExpVorlage1->setEnabled(false);
    for (const QString& name : ExportTemplateNames(PrintContext().VorlageDir)) {
        QAction* a = mnExpVorlage1->addAction(name);
        // The name is captured by value because the loop variable is gone by the time the entry is
        // clicked.
        connect(a, &QAction::triggered, this, [this, name] { CallGuarded([this, name] { ExportVorlage(name); }); });
        mnExpVorlage1->setEnabled(true);
    }
    // With no templates found, the submenu gets one blank entry and stays disabled.
    if (mnExpVorlage1->isEmpty()) mnExpVorlage1->addAction(QString());
}

void TProjPage::ExportProjekt()
{
    TRACE(QStringLiteral("TfrmMain.mnPExportClick"));
    const qint64 id = List->ID();
    if (id <= 0) return;
    const QString temp = WithSlash(AppContext().TempDir);
    // Goes into the dialog as the suggested path and comes back as the chosen one, which is what
    // the export writes to.
    QString file = temp + QStringLiteral("ProjektExport.sq3");
    if (!SelectFile(TFileMode::Save, QStringLiteral("Datenbank-Datei auswählen"), QStringLiteral("SQLite-Datenbank (*.SQ3)|*.sq3"), file,
                    temp, QStringLiteral(".sq3")))
        return;
    // Set after the file dialog has closed, so the hourglass covers the export and not the user's
    // choice.
    TBusyCursor busy;
    ExportProjectToFile(List->Conn, id, file);
}

// One path serves both lists: material selects the template, the list builder and the detail SQL,
// and these three have to match. The positions are condensed into a dataset in memory, which is
// printed as master with a detail query and the project or device record.
void TProjPage::ExportList(bool material)
{
    const QString handler = material ? QStringLiteral("mnPPExpMaterialClick") : QStringLiteral("mnPPExpBOMClick");
    TRACE(QStringLiteral("TfrmMain.") + handler);
    const QString path = PrintContext().VorlageDir + (material ? QStringLiteral("MaterialListe_1.htm") : QStringLiteral("BOM_1.htm"));
    // Checked before any list is built, so a missing template ends in a logged message that names
    // the path and the menu handler.
    if (!QFileInfo(path).isFile()) {
        ErrMsgLog(QStringLiteral("C: File not found: ") + path + QStringLiteral(" (") + handler + QLatin1Char(')'));
        return;
    }
    TBusyCursor busy;
    TDataSet* pos = Pos->q.get();
    if (!pos->Active() || pos->IsEmpty()) return;
    TMemDataset list(material ? QStringLiteral("qMaterial") : QStringLiteral("qBOM"));
    if (material) BuildMaterialList(pos, list);
    else BuildBOMList(pos, list, List->Conn);
    if (list.IsEmpty()) return;
    // The query gets its SQL here but is not opened here. It and the memory list end with this
    // method, so printing must not keep them.
    auto detail = CreateROQuery(List->Conn);
    detail->SQL.SetText(material ? MaterialDetailSQL() : BOMDetailSQL());
    PrintListeDet(path, &list, detail.get(), List->q.get());
}

void TProjPage::ExportVorlage(const QString& name)
{
    TRACE(QStringLiteral("TfrmMain.mnExpVorlage1Click"));
    TBusyCursor busy;
    TDataSet* pos = Pos->q.get();
    if (!pos->Active() || pos->IsEmpty()) return;
    TExportVorlageArgs a;
    a.DB = List->Conn;
    // The directory is joined without a separator, so VorlageDir has to end with one. A name "Abc"
    // leads to "ProjektExp_Abc.ini" in it.
    a.TemplatePath = PrintContext().VorlageDir + QStringLiteral("ProjektExp_") + name + QStringLiteral(".ini");
    a.ExportDir = AppContext().TempDir;
    a.OwnerID = Pos->OwnerID();
    TDataSet* owner = List->q.get();
    // Without a current project record, the row ID and the name keep the defaults of the argument
    // struct.
    if (owner->Active() && !owner->IsEmpty()) {
        a.ProjectRowID = owner->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        a.ProjectName = owner->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    }
    // Collecting the IDs moves the cursor through the whole list. The current row is remembered
    // and found again before the controls are enabled, so the grid neither scrolls along nor loses
    // its row.
    const qint64 keep = pos->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    pos->DisableControls();
    for (pos->First(); !pos->Eof(); pos->Next()) a.PosIDs << pos->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    pos->Locate(QStringLiteral("ID"), keep);
    pos->EnableControls();
    // Resolves a field by prefix: none means the current position, "PR_" the project record.
    // Another prefix gives null, so the caller must expect a null field.
    a.Namesake = [this](const QString& prefix, const QString& field) -> TField* {
        if (prefix.isEmpty()) return Pos->q->FindField(field);
        if (prefix == QLatin1String("PR_")) return List->q->FindField(field);
        return nullptr;
    };
    RunExportVorlage(a);
}

void TProjPage::MakeFolders()
{
    TRACE(QStringLiteral("TfrmMain.mnPVerzClick"));
    TDataSet* rec = List->q.get();
    if (!rec->Active() || rec->IsEmpty()) return;
    // The two-character line end comes first in the pattern, because alternatives are tried in
    // order. "A\r\nB" thus gives two lines; with "\r" first it would give an empty one in between.
    const QStringList lines = GetParamMemo(FolderParNr(Twin)).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const TProjFolderResult r = MakeProjFolders(lines, rec);
    // A refused folder ends the command after the warning, and the Handbuch field stays untouched.
    if (!r.refused.isEmpty()) {
        MessageDlg(QStringLiteral("Der Ordner liegt nicht im vorgesehenen Verzeichnis und wird nicht angelegt:\n") + r.refused, mtWarning,
                   mbOK);
        return;
    }
    TField* hb = rec->FindField(QStringLiteral("Handbuch"));
    // Fills Handbuch with the first folder just when the field exists and is empty, so a path
    // entered by the user is kept. Read-only mode blocks this write to the record, not the folder
    // creation above.
    if (hb && hb->AsString().isEmpty() && !r.first.isEmpty() && !AppContext().ReadOnlyMode) {
        // A running edit is continued instead of started again. The record is not posted here, so
        // the new value stays pending like a typed one.
        if (!rec->IsEditing()) rec->Edit();
        hb->SetAsString(r.first);
    }
}

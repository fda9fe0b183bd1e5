// The CAD parts-list import and the quick entry of the positions page; the
// device page uses the same code on its own positions.
#include "projects/ProjPage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "projects/fSchnell.h"
#include "projects/uCADImport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <memory>

namespace {

class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// From this many rows on the progress shows at once.
constexpr int kCadProgressRows = 2000;

// The keys of the progress: Return and Enter are no answer to it (the user
// typing on does not stop the import); Escape cancels, as the button does.
class TCadProgressKeys : public QObject {
public:
    explicit TCadProgressKeys(QProgressDialog* d) : QObject(d), d_(d) { d->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // The key comes to the progress as a press, not to a shortcut of the window below.
            e->accept();
            return true;
        }
        if (key == Qt::Key_Escape) d_->cancel();
        return true;
    }

private:
    QProgressDialog* d_;
};

}  // namespace

void TProjPage::BuildImport()
{
    const bool device = Twin.Typ == 1;
    auto* pop = posTab->findChild<QMenu*>(device ? QStringLiteral("popPGPExp") : QStringLiteral("popPPExp"));
    if (!pop) return;
    mnImportCAD = pop->addAction(QStringLiteral("Import CAD CSV"));
    mnImportCAD->setObjectName(device ? QStringLiteral("mnPGPImportCAD") : QStringLiteral("mnPPImportCAD"));
    mnSchnell = pop->addAction(QStringLiteral("Schnelleingabe"));
    mnSchnell->setObjectName(device ? QStringLiteral("mnPGPSchnell") : QStringLiteral("mnPPSchnell"));
    connect(pop, &QMenu::aboutToShow, this, [this] {
        const bool open = !AppContext().ReadOnlyMode && Pos->q->Active() && Pos->OwnerID() > 0 && !Pos->OwnerFrozen();
        mnImportCAD->setEnabled(open);
        mnSchnell->setEnabled(open);
    });
    connect(mnImportCAD, &QAction::triggered, this, [this] { CallGuarded([this] { ImportCAD(); }); });
    connect(mnSchnell, &QAction::triggered, this, [this] { CallGuarded([this] { Schnell(); }); });
}

void TProjPage::ImportCAD()
{
    if (AppContext().ReadOnlyMode || Pos->OwnerFrozen() || Pos->OwnerID() < 1) return;
    QString fileName = QStringLiteral("List.csv");
    // KiCad's ASCII placement files (".pos") are listed too, so that choosing one shows why it is not read.
    if (!SelectFile(TFileMode::Open, QStringLiteral("Importieren"), QStringLiteral("CSV/STK-Datei|*.csv;*.stk;*.pos"), fileName,
                    {}, QStringLiteral(".csv")))
        return;
    ImportCADFile(fileName);
}

void TProjPage::ImportCADFile(const QString& fileName)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("mnPGPImportCADClick") : QStringLiteral("mnPPImportCADClick"));
    const QString caption = QStringLiteral("Import CAD CSV");
    const QString name = QFileInfo(fileName).fileName();
    const QString nothing = QStringLiteral("\nEs wurde nichts geändert.");
    auto say = [&](const QString& text, TMsgDlgType type) { MessageDlg(caption, text, type, mbOK); };
    QByteArray head;
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(name) + nothing, mtError);
            return;
        }
        // NUL bytes outside UCS-2 text: a program, a picture, an archive.
        head = f.read(4096);
        if (head.contains('\0') && !head.startsWith("\xFF\xFE") && !head.startsWith("\xFE\xFF")) {
            say(QStringLiteral("„%1“ ist keine Textdatei und keine Stückliste.").arg(name) + nothing, mtWarning);
            return;
        }
    }
    std::unique_ptr<TWaitCursor> wait = std::make_unique<TWaitCursor>();
    TCadList list = CadReadFile(fileName);
    if (list.Layout == 0) {
        wait.reset();
        // KiCad's placement file in its ASCII form: columns padded with blanks, the header a comment.
        if (head.startsWith("### Footprint positions") || head.contains("\n# Ref "))
            say(QStringLiteral("„%1“ ist eine Positionsdatei von KiCad im ASCII-Format (Spalten durch Leerzeichen getrennt); "
                               "gelesen werden Listen mit Semikolon, Komma oder Tabulator. Bitte die Positionsdatei in "
                               "KiCad im Format CSV erzeugen und diese importieren.").arg(name) + nothing,
                mtWarning);
        else
            say(QStringLiteral("In „%1“ wurde keine Stückliste erkannt: keine Kopfzeile mit Spalten, getrennt durch Semikolon, "
                               "Komma oder Tabulator.").arg(name) + nothing,
                mtWarning);
        return;
    }
    if (!list.Has(TCadRole::Symbol)) {
        wait.reset();
        QString text = QStringLiteral("In „%1“ fehlt die Spalte der Bauteilbezeichnung (%2).")
                           .arg(name, CadRoleNames(TCadRole::Symbol).join(QStringLiteral(", ")));
        for (const QString& c : list.Columns)
            if (c.compare(QLatin1String("Reference"), Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("Refs"), Qt::CaseInsensitive) == 0)
                text += QStringLiteral("\nDie Spalte „%1“ einer Stückliste von KiCad gehört nicht dazu; für eine Platine bitte die "
                                       "Positionsdatei von KiCad im Format CSV importieren.").arg(c);
        say(text + nothing, mtWarning);
        return;
    }
    if (list.Rows.isEmpty()) {
        wait.reset();
        say(QStringLiteral("„%1“ enthält keine Position, nur die Kopfzeile (so exportiert KiCad, wenn kein Bauteil den "
                           "Exporteinstellungen entspricht). Keine Position wurde als fehlend markiert.").arg(name) + nothing,
            mtWarning);
        return;
    }
    const int fileRows = int(list.Rows.size());
    if (const QString refused = CadOnePlacementPerRow(list); !refused.isEmpty()) {
        wait.reset();
        say(QStringLiteral("„%1“ wird als Stückliste nicht übernommen: ").arg(name) + refused + nothing, mtWarning);
        return;
    }
    if (const QStringList unstorable = CadUnstorableTexts(Pos->Owner->Conn, list); !unstorable.isEmpty()) {
        wait.reset();
        constexpr int kShown = 20;
        QString text = QStringLiteral("„%1“ wird nicht übernommen: Die Tabellen der Datenbank (Zeichensatz utf8) speichern keine "
                                      "Zeichen jenseits von U+FFFF, etwa Emojis:\n").arg(name) +
                       unstorable.mid(0, kShown).join(QLatin1Char('\n'));
        if (unstorable.size() > kShown) text += QStringLiteral("\n… und %1 weitere").arg(unstorable.size() - kShown);
        say(text + nothing, mtWarning);
        return;
    }
    // Progress with a cancel for a long file; the cancel leaves the positions unchanged.
    QProgressDialog progress(QStringLiteral("Prüfe „%1“ …").arg(name), QStringLiteral("Abbrechen"), 0, int(list.Rows.size()), AppContext().MainWindow);
    progress.setObjectName(QStringLiteral("dlgCadImportProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    const bool big = list.Rows.size() >= kCadProgressRows;
    progress.setMinimumDuration(big ? 0 : 1000);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Return is no answer to a progress: only the button or Escape cancels.
    auto* cancelButton = new QPushButton(QStringLiteral("Abbrechen"), &progress);
    cancelButton->setObjectName(QStringLiteral("btnCadImportCancel"));
    cancelButton->setAutoDefault(false);
    cancelButton->setDefault(false);
    progress.setCancelButton(cancelButton);
    new TCadProgressKeys(&progress);
    const TCadProgress step = [&progress, big](int done, int total) {
        progress.setMaximum(total);
        // A long file shows its progress at once, also while the positions are read.
        if (big && !progress.isVisible()) {
            progress.show();
            QCoreApplication::processEvents();
        }
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    auto cancelled = [&] {
        progress.close();
        wait.reset();
        say(QStringLiteral("Der Import von „%1“ wurde abgebrochen.").arg(name) + nothing, mtInformation);
    };
    // What the file would do, before anything is written: another board's file rewrites most positions.
    TCadImportResult dry;
    // What the check found unchanged the import leaves alone.
    TCadPlan plan;
    try {
        dry = CadDryRun(Pos, list, step, &plan);
    } catch (const ECadImportCancelled&) {
        cancelled();
        return;
    }
    if (CadRewritesMost(dry)) {
        // reset() also stops the timer that would show the progress again over the question.
        progress.reset();
        progress.hide();
        wait.reset();
        const QString owner = Pos->Owner->q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        const QString question =
            QStringLiteral("„%1“ würde die meisten Positionen von „%2“ ändern:\n\nBisherige Positionen: %3\nDavon geändert: %4\n"
                           "Nicht mehr in der Liste („n.v. CSV Import“): %5\nNeu: %6\n\nGehört die Datei zu dieser Platine? "
                           "Mit „Nein“ wird nichts geändert.")
                .arg(name, owner)
                .arg(dry.Existing)
                .arg(dry.ChangedExisting)
                .arg(dry.Missing)
                .arg(dry.Added);
        if (MessageDlg(caption, question, mtConfirmation, mbYesNo) != mrYes) return;
        wait = std::make_unique<TWaitCursor>();
    }
    // The list is read again after the command, also when it failed half-way or was cancelled.
    struct TReopen {
        TProjPage* page;
        ~TReopen()
        {
            QTimer::singleShot(0, page, [p = page] { CallGuarded([p] { p->Pos->DoOpen(); }); });
        }
    } reopen{this};
    // The filter buttons follow the list, which shows every position now.
    ReleaseFilterButtons();
    progress.setLabelText(QStringLiteral("Importiere „%1“ …").arg(name));
    progress.setValue(0);
    TCadImportResult r;
    try {
        r = CadImport(Pos, list, step, &plan);
    } catch (const ECadImportCancelled&) {
        cancelled();
        return;
    }
    progress.close();
    wait.reset();
    // Lines that name several designators give a position each.
    const QString read = r.Rows == fileRows ? QStringLiteral("%1 Zeilen").arg(fileRows)
                                            : QStringLiteral("%1 Zeilen mit %2 Bauteilbezeichnungen").arg(fileRows).arg(r.Rows);
    QString text = QStringLiteral("„%1“: %2 gelesen.\n\nNeu: %3\nGeändert: %4\nUnverändert: %5\nNicht mehr in der Liste "
                                  "(„n.v. CSV Import“): %6")
                       .arg(name, read)
                       .arg(r.Added)
                       .arg(r.Changed)
                       .arg(r.Unchanged)
                       .arg(r.Missing);
    if (!r.Twice.isEmpty())
        text += QStringLiteral("\n\nMehrfach in der Datei (die letzte Zeile gilt): ") + r.Twice.join(QStringLiteral(", "));
    const QStringList cut = CadCutTexts(list);
    if (!cut.isEmpty()) {
        // Enough to find them on the board; the rest is counted.
        constexpr int kShown = 20;
        text += QStringLiteral("\n\nGekürzt, da länger als das Feld (%1):\n").arg(cut.size()) +
                cut.mid(0, kShown).join(QLatin1Char('\n'));
        if (cut.size() > kShown) text += QStringLiteral("\n… und %1 weitere").arg(cut.size() - kShown);
    }
    say(text, r.Twice.isEmpty() && cut.isEmpty() ? mtInformation : mtWarning);
}

void TProjPage::Schnell()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPSchnellClick") : QStringLiteral("TfrmMain.mnPPSchnellClick"));
    if (AppContext().ReadOnlyMode || Pos->OwnerFrozen() || Pos->OwnerID() < 1) return;
    if (!frmSchnell) new TfrmSchnell(AppContext().MainWindow, AppContext().DB);
    if (frmSchnell->ShowModal() != mrOK) return;
    ReleaseFilterButtons();
    SchnellApply(Pos, &frmSchnell->qMem);
}

void TProjPage::ReleaseFilterButtons()
{
    // The list shows every position after these commands.
    for (QToolButton* b : {spFilterGeh, spFilterStatus, spFilterSmd, spFilterTop, spFilterVariante})
        if (b) b->setChecked(false);
    for (QAction* a : statItems) a->setChecked(true);
}

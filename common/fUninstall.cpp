/*
 * Works out which files belong to the installation and deletes them after two questions.
 * UninstallFiles only collects: it picks a settings file, follows its redirection, reads from it
 * the layout file and the database, and returns absolute paths without duplicates. The dialog's
 * Yes handler shows that list, asks again and then deletes exactly these entries. The order inside
 * UninstallFiles matters, because the settings file decides which folders count as the program's
 * own and which further files are found.
 */
#include "common/fUninstall.h"

#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "platform/core/IniFile.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// The settings file has the executable's base name: "/opt/x/prog" leads to "/opt/x/prog.ini".
QString ExeIniName()
{
    return ExeDir() + QLatin1Char('/') + QFileInfo(ExeFileName()).completeBaseName() + QStringLiteral(".ini");
}

bool IsFile(const QString& f) { return !f.isEmpty() && QFileInfo(f).isFile(); }

bool Inside(const QString& file, const QString& folder)
{
    if (folder.isEmpty()) return false;
    const QString f = QFileInfo(file).absoluteFilePath();
    // The closing slash makes the comparison stop at a folder boundary; without it "/a/bc/f" would
    // count as lying inside "/a/b".
    const QString d = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return f.startsWith(d);
}
}  // namespace

QStringList UninstallFiles(const QStringList& arguments)
{
    TRACE("UninstallFiles");
    QStringList out;
    // Names of missing files and repeats are dropped here, so callers may add freely; a file
    // reached by two routes keeps its first position.
    auto add = [&out](const QString& f) {
        const QString a = QFileInfo(f).absoluteFilePath();
        if (IsFile(a) && !out.contains(a)) out << a;
    };
    QString settings = ExeIniName();
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('/'))) continue;
        QString s = arg;
        // Takes off an opening quote and the next one after it, so "my.ini" in quotes becomes
        // plain my.ini.
        if (s.startsWith(QLatin1Char('"'))) {
            s.remove(0, 1);
            const qsizetype q = s.indexOf(QLatin1Char('"'));
            if (q >= 0) s.remove(q, 1);
        }
        s = s.trimmed();
        if (s.isEmpty()) continue;
        s = KorrectPath(s);
        // An argument that names no existing file changes nothing; of several that do, the last
        // wins.
        if (IsFile(s)) settings = s;
    }
    // Reached when neither an argument nor the executable's folder supplied a file: the one in the
    // home folder comes next, then the one under /etc.
    if (!IsFile(settings)) {
        const QString home = KorrectPath(QStringLiteral("%HOME%/.vanto"));
        const QString etc = QStringLiteral("/etc/") + QFileInfo(ExeFileName()).completeBaseName() + QStringLiteral(".ini");
        settings = IsFile(home) ? home : etc;
    }
    // The program's own places: beside the executable, its folder in the home
    // folder, and the folder of the settings file (not a shared one).
    QStringList places{ExeDir(), KorrectPath(QStringLiteral("%HOME%/Vanto"))};
    const QString settingsDir = QFileInfo(settings).absolutePath();
    // The home folder itself and /etc hold files of other programs; adding them would make
    // everything below them eligible for deletion.
    if (settingsDir != QDir::homePath() && settingsDir != QLatin1String("/etc")) places << settingsDir;
    auto inPlaces = [&places](const QString& f) {
        for (const QString& p : places)
            if (Inside(f, p)) return true;
        ErrMsgLog(QStringLiteral("W: Uninstall: \"") + f + QStringLiteral("\" lies outside the program's folders, not deleted"),
                  0, clLogWarning);
        return false;
    };
    bool redirected = false;
    if (IsFile(settings)) {
        auto ini = std::make_unique<TMemIniFile>(settings);
        // The settings file may point to another one that replaces it. This is followed once only;
        // an IniLocation in the target is not read. A target outside the places is logged and the
        // first file stays in use.
        const QString loc = ini->ReadString(QStringLiteral("Programm"), QStringLiteral("IniLocation")).trimmed();
        if (!loc.isEmpty()) {
            const QString target = KorrectPath(loc);
            if (IsFile(target) && inPlaces(target)) {
                settings = target;
                ini = std::make_unique<TMemIniFile>(settings);
                redirected = true;
            }
        }
        const QString table = KorrectPath(ini->ReadString(QStringLiteral("Programm"), QStringLiteral("TableFile")));
        if (IsFile(table) && inPlaces(table)) add(table);
        // A missing entry counts as SQLite. For other protocols the Database value is not treated
        // as a file name, so nothing is deleted for them.
        const QString protocol = ini->ReadString(QStringLiteral("DB"), QStringLiteral("Protocol"), QStringLiteral("sqlite-3"));
        if (protocol.left(6).compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
            const QString db = KorrectPath(ini->ReadString(QStringLiteral("DB"), QStringLiteral("Database")));
            if (IsFile(db) && inPlaces(db)) add(db);
        }
        add(settings);
    }
    for (const QString& name : QDir(ExeDir()).entryList({QStringLiteral("*.sq3")}, QDir::Files))
        add(ExeDir() + QLatin1Char('/') + name);
    // After a redirection settings names the target, so the file beside the executable has to be
    // added separately.
    if (redirected) add(ExeIniName());
    return out;
}

TfrmUninstall::TfrmUninstall(QWidget* parent) : TForm(parent, QStringLiteral("frmUninstall"))
{
    SetCaption(QStringLiteral("Vanto Uninstall"));
    // Drops the program name. The member is read only when Yes is clicked, so a caller can still
    // replace it after construction.
    Arguments = QCoreApplication::arguments().mid(1);
    auto* lay = new QVBoxLayout(this);
    auto* lb = new QLabel(QStringLiteral("Want you delete the Vanto database and the konfiguration files?"), this);
    lb->setObjectName(QStringLiteral("lbFrage"));
    lay->addWidget(lb);
    auto* row = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(QStringLiteral("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    // Enter therefore declines.
    btnNo->setDefault(true);
    row->addStretch();
    row->addWidget(btnYes);
    row->addWidget(btnNo);
    lay->addLayout(row);
    SetButtonResult(btnNo, mrCancel);
    connect(btnYes, &QPushButton::clicked, this, [this] {
        CallGuarded([this] { btnYesClick(); });
    });
    SetFormFontHeight(this);
    FormCreated();
}

void TfrmUninstall::btnYesClick()
{
    TRACE("btnYesClick");
    // The list is built once and used for both the question and the deletion, so what is shown is
    // what is deleted.
    const QStringList files = UninstallFiles(Arguments);
    if (files.isEmpty()) {
        MessageDlg(QStringLiteral("Vanto Uninstall"), QStringLiteral("Keine Dateien zum Löschen gefunden."),
                   mtInformation, mbOK);
        SetModalResult(mrOK);
        return;
    }
    const QString text = QStringLiteral("Diese Dateien werden gelöscht:\n\n") + files.join(QLatin1Char('\n'))
                         + QStringLiteral("\n\nWirklich löschen?");
    // Declining here returns without a modal result, which leaves the dialog open; the case with
    // no files above closes it with mrOK.
    if (MessageDlg(QStringLiteral("Vanto Uninstall"), text, mtConfirmation, mbYesNo) != mrYes) return;
    std::fputs(" Delete database and konfiguration files...\n", stdout);
    std::fflush(stdout);
    for (const QString& f : files) UtilDeleteFile(f);  // failures are not reported; the others go on
    SetModalResult(mrOK);
}

/*
 * Opens the settings dialog and runs the language commands of the Info page: load texts, save
 * texts, edit translations. BuildLanguageBox creates the three buttons and routes their clicks
 * through CallGuarded. Loading changes the running program's language file through the pointer
 * that LanguageFile returns and then retranslates the main window and the open forms; the
 * translation editor calls the same path without a file dialog. Saving writes language constants
 * and form texts under one file name in the temporary folder, with a picture strip of the main
 * window's buttons beside it.
 */
#include "settings/SettingsPage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "common/LangConst.h"
#include "db/DBKinds.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "settings/fKonfig.h"
#include "settings/fTranslate.h"
#include "settings/uLangForm.h"
#include "settings/uLangFormDB.h"
#include "settings/uLangSaveForms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

TSettingsPage::TSettingsPage(QWidget* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("SettingsPage"));
}

// Runs the dialog modally. Its edits are read after ShowModal returns but inside the inner block,
// while the dialog object still exists. The main window is closed through a zero timer, so the
// close happens from the event loop after this click has returned and the dialog is destroyed.
void TSettingsPage::btnKonfigClick()
{
    TRACE(QStringLiteral("btnKonfigClick"));
    TModalResult result = mrNone;
    {
        TfrmKonfig dialog(window_);
        result = dialog.ShowModal();
        // The three info hints take effect at once; the rest at the next start.
        if (dialog.ParamsVisible()) {
            // ParamsVisible guards this: without the main connection the dialog has no param rows
            // behind these edits, and the hints in the context stay as they are.
            TAppContext& ctx = AppContext();
            ctx.ParBauteilVarianteInfo = dialog.edInfoBauteilV->text();
            ctx.ParBauteilKisteInfo = dialog.edInfoBauteilK->text();
            ctx.ParEinzelInfo = dialog.edInfoEinzelgerat->text();
            if (window_) {
                // The fields are looked up by object name among the main window's children; a
                // field that is not there is passed over.
                if (auto* ed = window_->findChild<QLineEdit*>(QStringLiteral("dbedBKisteInfo")))
                    ed->setPlaceholderText(ctx.ParBauteilKisteInfo);
                if (auto* ed = window_->findChild<QLineEdit*>(QStringLiteral("dbedPEInfo")))
                    ed->setPlaceholderText(ctx.ParEinzelInfo);
            }
        }
    }
    // Close: the user chose to end the program so the new settings take effect.
    if (result == mrClose && window_) QTimer::singleShot(0, window_, [w = window_] { w->close(); });
}

void TSettingsPage::BuildLanguageBox(QWidget* infoPage)
{
    auto* box = new QGroupBox(QStringLiteral("Übersetzung"), infoPage);
    box->setObjectName(QStringLiteral("grpLanguage"));
    auto* l = new QHBoxLayout(box);
    btnLangLoad = new QPushButton(QStringLiteral("&Laden Texte"), box);
    btnLangLoad->setObjectName(QStringLiteral("btnLangLoad"));
    btnLangSave = new QPushButton(QStringLiteral("&Speichern Texte"), box);
    btnLangSave->setObjectName(QStringLiteral("btnLangSave"));
    btnLangTranslate = new QPushButton(QStringLiteral("Überse&tzung"), box);
    btnLangTranslate->setObjectName(QStringLiteral("btnLangTranslate"));
    l->addWidget(btnLangLoad);
    l->addWidget(btnLangSave);
    l->addWidget(btnLangTranslate);
    connect(btnLangTranslate, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnLangTranslateClick(); }); });
    // If the page's layout is not a box layout, the group box stays a child of the page without
    // being placed in a layout.
    if (auto* lay = qobject_cast<QBoxLayout*>(infoPage->layout())) lay->addWidget(box, 0, Qt::AlignLeft);
    connect(btnLangLoad, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnLangLoadClick(true); }); });
    connect(btnLangSave, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnLangSaveClick(); }); });
}

// Order matters here: the language constants are loaded first, then the forms. Cancelling the file
// dialog returns before anything is changed. With withDialog false the file name is empty and the
// forms are run through again with it.
void TSettingsPage::btnLangLoadClick(bool withDialog)
{
    TRACE(QStringLiteral("btnLangLoadClick"));
    // A pointer to the program's own setting, so the assignment below changes it in place. Without
    // a provider, or with a null result, nothing is loaded.
    QString* current = LanguageFile ? LanguageFile() : nullptr;
    if (!current) return;
    QString file;
    if (withDialog) {
        const QFileInfo known(*current);
        // A bare name such as "english.txt" is offered again, in the folder it resolves to from
        // the working directory. An empty name or one with a slash starts the dialog without a
        // name in the temporary folder.
        const bool plainName = !current->isEmpty() && !current->contains(QLatin1Char('/'));
        file = plainName ? *current : QString();
        const QString dir = plainName ? known.absolutePath() : AppContext().TempDir;
        if (!SelectFile(TFileMode::Open, QStringLiteral("Open Language File"), QStringLiteral("Text-Files|*.txt"), file, dir,
                        QStringLiteral(".txt")))
            return;
    }
    // The running program only: the ini file is the settings dialog's.
    *current = file;
    if (AppContext().LangConstList) LoadLangConstText(*AppContext().LangConstList, file);
    const QString second = LanguageFile2 ? LanguageFile2() : QString();
    // Null unless the main connection is open; LoadLangFormDB then gets no database.
    TZConnection* db = AppContext().DB && AppContext().DB->Connected() ? AppContext().DB : nullptr;
    // The main window goes in first and is skipped in the loop below, so it is not translated
    // twice. It may be null, which the second loop checks.
    QList<QWidget*> forms{window_};
    for (QWidget* w : QApplication::topLevelWidgets())
        // Open dialogs and the kept tool windows, also while hidden.
        if (w != window_ && dynamic_cast<TForm*>(w) && !w->property("NoTranslate").toBool()) forms << w;
    for (QWidget* form : forms) {
        if (!form) continue;
        // The order is fixed for every form: main language file, second language file, then the
        // database texts.
        LoadLangForm(form, file);
        LoadLangForm(form, second);
        LoadLangFormDB(form, db, AppContext().MainKind());
    }
}

// Falls back to the system's temporary folder when TempDir is empty, and adds the slash when it is
// missing: "/tmp" and "/tmp/" both give "/tmp/Lang_Save.txt".
QString TSettingsPage::LangSaveFileName() const
{
    QString dir = AppContext().TempDir;
    if (dir.isEmpty()) dir = QDir::tempPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + QStringLiteral("Lang_Save.txt");
}

void TSettingsPage::btnLangSaveClick()
{
    TRACE(QStringLiteral("btnLangSaveClick"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor takes the wait cursor back on every way out, also when one of the writers
    // throws.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QString file = LangSaveFileName();
    // The strip goes into the folder of the text file. Its result is not used: a window without
    // button pictures does not stop the saving.
    if (window_) SaveButtonStrip(window_, QFileInfo(file).absolutePath() + QStringLiteral("/Vanto_btn.bmp"));
    if (AppContext().LangConstList) SaveLangConstText(*AppContext().LangConstList, file);
    if (window_) SaveLangForm(window_, file);
    for (const TLangSaveForm& form : ProgramLangSaveForms(window_)) SaveLangSaveForm(form, file);
    ErrMsgLog(QStringLiteral("Current Language saved into \"") + file + QLatin1Char('"'));
}

// Looks through the window's children at any depth. Three pictures, for example, give an image 48
// pixels wide and 16 high.
bool SaveButtonStrip(QWidget* window, const QString& fileName)
{
    // The pictures of the window's buttons side by side, in the order the window holds them.
    constexpr int kSize = 16;
    QList<QIcon> icons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!b->icon().isNull()) icons << b->icon();
    // Without this exit the strip would be 0 pixels wide, which is no valid image to paint on.
    if (icons.isEmpty()) return false;
    // The format has no alpha channel, so transparent parts of the pictures show the white ground.
    QImage strip(kSize * int(icons.size()), kSize, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int i = 0; i < icons.size(); ++i) icons[i].paint(&p, QRect(i * kSize, 0, kSize, kSize));
    p.end();
    return strip.save(fileName, "BMP");
}

// Needs the open main connection. The editor is created once with the main window as its parent,
// which also deletes it; later clicks bring the same object to the front.
void TSettingsPage::btnLangTranslateClick()
{
    TRACE(QStringLiteral("btnLangTranslateClick"));
    if (!AppContext().DB || !AppContext().DB->Connected()) return;
    if (!frmTranslate) {
        frmTranslate = new TfrmTranslate(window_);
        // Lets the editor retranslate the program with an empty language file.
        frmTranslate->SetLanguageInProgram = [this] { btnLangLoadClick(false); };
    }
    // Qt hides a widget when its window flags change, so the visibility is tested after this call.
    frmTranslate->setWindowFlag(Qt::Window, true);
    if (frmTranslate->isVisible()) frmTranslate->raise();
    else frmTranslate->show();
    frmTranslate->activateWindow();
}

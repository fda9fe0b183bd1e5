#pragma once
// The help window: the HTML manual of the embedded archive "Hilfe" with its
// contents tree, full-text search, history and links into the browser; and
// the hand-over of a CHM file to the outside viewer.
#include "platform/forms/Form.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QLineEdit;
class TZipResource;

// What the window needs from the shell's settings; the shell fills it at start,
// the defaults serve without a shell.
struct THelpSettings {
    // Host of the maker's online help, with trailing "/".
    QString OnlineHelpHost = QStringLiteral("https://vanto.invalid/");
    // [Programm] HilfeLink: the translated online help, "$HELPFILE$" is the page.
    QString HilfeLink = QStringLiteral("https://vanto.invalid/hilfe/$HELPFILE$");
    // [Debug] Mode
    int DebugMode = 0;
    // Passed to the CHM viewer after "-token".
    QString ViewerToken = QStringLiteral("VantoHilfe");
    QString ViewerPath = QStringLiteral("/usr/bin/kchmviewer");
    // Browser and desktop document opener; empty: ShellOpenURL / ShellOpenDocument.
    std::function<bool(const QString& url)> OpenUrl;
    std::function<bool(const QString& fileName)> OpenDocument;
    // The main window's key handlers while a 2D-code scan is being typed; they
    // check for the scan themselves and return true when they took the key.
    std::function<bool(int key, Qt::KeyboardModifiers mods)> ScanKeyDown;
    std::function<bool(QChar c)> ScanKeyPress;
};
THelpSettings& HelpSettings();

class TfrmHilfe : public TForm {
public:
    // Without an archive the embedded help archive is used.
    explicit TfrmHilfe(std::unique_ptr<TZipResource> archive = nullptr);
    ~TfrmHilfe() override;

    struct TContextEntry {
        QString Page;
        int Context = 0;
    };

    void CreateContextList();
    void SetContextID(int context);
    void LoadSide(QString page, bool addHistory);
    // Resolves page against the current archive folder, which then becomes
    // the folder of the result.
    void SetZipDir(QString& page);
    QString GetZipDir(const QString& name) const;

    // The first page carrying the context number; empty when none does.
    QString PageOfContext(int context) const;
    // Index in the context list (ASCII letters compared without case), -1 when missing.
    int IndexOfPage(const QString& page) const;

    void htmlHotSpotClick(const QString& target);
    QVariant htmlRequest(int type, const QString& name);
    void tvHilfeClick();
    void edSucheChange();
    void spSucheClick();
    void lstSucheClick(QListWidgetItem* item);
    void spBackClick();
    void spFwdClick();
    void spOnlineHelpClick();
    void spOnlineHelpTClick();
    // Key handlers of the form (it previews the keys of its controls); true: key used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers mods);
    bool FormUTF8KeyPress(QChar c);
    bool FormKeyUp(int key, Qt::KeyboardModifiers mods);

    const TZipResource* Archive() const { return zip_.get(); }

    QTextBrowser* html = nullptr;
    QTextBrowser* htmlSuche = nullptr;  // hidden, loads the pages the search reads
    QStatusBar* stBar = nullptr;
    QTabWidget* pgMain = nullptr;
    QWidget* tabIndex = nullptr;
    QWidget* tabSuche = nullptr;
    QTreeWidget* tvHilfe = nullptr;
    QLineEdit* edSuche = nullptr;
    QToolButton* spSuche = nullptr;
    QListWidget* lstSuche = nullptr;
    QToolButton* spBack = nullptr;
    QToolButton* spFwd = nullptr;
    QToolButton* spOnlineHelp = nullptr;
    QToolButton* spOnlineHelpT = nullptr;
    QToolButton* spPrint = nullptr;

    QVector<TContextEntry> ContextList;
    QStringList BackList, FwdList;
    QString ZipDir;  // current archive folder, "" or ending with "/"
    bool Searching = false;
    int lstSucheTag = 0;  // 1: a result of the term in the hint was opened

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void ReadContents();
    void UpdateHistoryButtons();
    void SaveDownload(const QString& page, const QByteArray& data);
    bool IndexTabVisible() const;

    std::unique_ptr<TZipResource> zip_;
};

// The help window while it exists (it lives until the program ends).
extern TfrmHilfe* frmHilfe;

// Shows the help window at the page of the context; a negative number stands
// for the focused control's context.
void LaunchCHMHelp(int context);
// Opens a CHM file in the outside viewer (or the desktop's program for it).
void LaunchCHMHelp(const QString& chmFile, int context);
// Context help of the focused control (F1, "Hilfe - F1").
void btnHelpClick();

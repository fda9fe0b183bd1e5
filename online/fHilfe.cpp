/*
 * Shows help pages from a zip archive in one window with a contents tree, a text search and a back
 * and forward history. ContextList ties page names to context numbers; tree nodes and search hits
 * store indexes into it, so the code here only appends to it. Clicks and context requests for
 * pages all end in LoadSide, which resolves the name against ZipDir, updates the history and fills
 * the viewer. Callers holding a name that counts from the archive root must clear ZipDir first.
 * Pictures and style sheets come back through htmlRequest, which uses the same folder. The free
 * functions at the end find the context number for the focused control and open the window.
 */
#include "online/fHilfe.h"

#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/ZipResource.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

// The one help window: FormCreate sets the pointer, the destructor resets it, and the entry points
// create a window only while it is null.
TfrmHilfe* frmHilfe = nullptr;

THelpSettings& HelpSettings()
{
    static THelpSettings settings;
    return settings;
}

namespace {

// Links to these types are offered for saving instead of being shown. The entries are lower case
// with the dot, as LowerExtension returns them.
const QStringList kDownloadExtensions = {QStringLiteral(".zip"), QStringLiteral(".ini"), QStringLiteral(".sql"),
                                         QStringLiteral(".sh"),  QStringLiteral(".txt"), QStringLiteral(".reg"),
                                         QStringLiteral(".bat")};

bool OpenUrl(const QString& url)
{
    // A hook that is set replaces the system call completely, and its result is passed on.
    const auto& hook = HelpSettings().OpenUrl;
    return hook ? hook(url) : ShellOpenURL(url);
}

bool OpenDocument(const QString& fileName)
{
    const auto& hook = HelpSettings().OpenDocument;
    return hook ? hook(fileName) : ShellOpenDocument(fileName);
}

QWidget* MainWindow() { return AppContext().MainWindow; }

// Lower-case extension with its dot; empty when the file part has none.
QString LowerExtension(const QString& page)
{
    // Only the last path part counts, so a dot in a folder name is no extension: "a.b/readme"
    // gives an empty string, "x/Page.HTM" gives ".htm".
    const QString file = page.section(QLatin1Char('/'), -1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot).toLower();
}

// Text lines of an archive entry: byte-order mark dropped, CR LF or LF ends.
QStringList EntryLines(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line end at the end of the text would give one extra empty line: "a\nb\n" becomes two
    // lines, and empty input becomes an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString PageText(const QByteArray& bytes)
{
    // Takes the charset from a byte-order mark or the meta tag of the page; an unsupported charset
    // leaves the decoder invalid, and UTF-8 is used.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// The value of a param line of the contents file: after "value=" of the
// trimmed line, up to the next double quote.
QString ParamValue(const QString& line)
{
    // For <param name="Local" value="a/b.htm"> the result is a/b.htm. Without a closing quote the
    // rest of the line is taken, without "value=" the result is empty.
    const QString t = line.trimmed();
    qsizetype at = t.indexOf(QLatin1String("value="));
    if (at < 0) return {};
    at += 6;
    if (at < t.size() && t[at] == QLatin1Char('"')) ++at;
    const qsizetype end = t.indexOf(QLatin1Char('"'), at);
    return end < 0 ? t.mid(at) : t.mid(at, end - at);
}

// Name part before the first "=" (the name-value lookup compares without case).
int IndexOfName(const QStringList& list, const QString& name)
{
    // The first match wins; lines without "=" are passed over.
    for (int i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(list[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Pages and pictures come from the archive only, never from disk or the net.
class THelpBrowser : public QTextBrowser {
public:
    THelpBrowser(QWidget* parent, std::function<QVariant(int, const QString&)> request)
        : QTextBrowser(parent), request_(std::move(request))
    {
    }
    // Replaces the browser's own loading, so each resource the viewer asks for goes to the
    // callback.
    QVariant loadResource(int type, const QUrl& name) override { return request_(type, name.toString()); }

private:
    std::function<QVariant(int, const QString&)> request_;
};

QToolButton* SpeedButton(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// Qt gives a page control's focus to its tab bar; the tab bar stands for it.
QTabWidget* PageControl(QWidget* w)
{
    // A tab bar counts only when its direct parent is a tab widget; other widgets give nullptr.
    if (auto* pages = qobject_cast<QTabWidget*>(w)) return pages;
    if (qobject_cast<QTabBar*>(w)) return qobject_cast<QTabWidget*>(w->parentWidget());
    return nullptr;
}

}  // namespace

// ---- Window ----------------------------------------------------------------------

TfrmHilfe::TfrmHilfe(std::unique_ptr<TZipResource> archive) : TForm(nullptr, QStringLiteral("frmHilfe")), zip_(std::move(archive))
{
    SetCaption(QStringLiteral("Vanto - Hilfe"));
    setModal(false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // The help keeps its built-in texts: no language files, no caption overrides.
    setProperty("NoTranslate", true);
    resize(900, 650);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    top->setSpacing(2);

    auto* bar = new QHBoxLayout;
    spBack = SpeedButton(this, QStringLiteral("spBack"), QStringLiteral("Zurück"), QStyle::SP_ArrowBack);
    spFwd = SpeedButton(this, QStringLiteral("spFwd"), QStringLiteral("Vor"), QStyle::SP_ArrowForward);
    spOnlineHelp = SpeedButton(this, QStringLiteral("spOnlineHelp"), QStringLiteral("Online Hilfe"), QStyle::SP_DriveNetIcon);
    spOnlineHelpT = SpeedButton(this, QStringLiteral("spOnlineHelpT"), QStringLiteral("Online Hilfe (übersetzt)"),
                                QStyle::SP_DriveNetIcon);
    spOnlineHelpT->setToolTip(QStringLiteral("Online Hilfe mit Übersetzung"));
    spPrint = SpeedButton(this, QStringLiteral("spPrint"), QStringLiteral("Drucken"), QStyle::SP_FileIcon);
    bar->addWidget(spBack);
    bar->addWidget(spFwd);
    bar->addSpacing(12);
    bar->addWidget(spOnlineHelp);
    bar->addWidget(spOnlineHelpT);
    bar->addWidget(spPrint);
    bar->addStretch(1);
    top->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splHilfe"));
    pgMain = new QTabWidget(split);
    pgMain->setObjectName(QStringLiteral("pgMain"));

    tabIndex = new QWidget;
    tabIndex->setObjectName(QStringLiteral("tabIndex"));
    auto* li = new QVBoxLayout(tabIndex);
    li->setContentsMargins(0, 0, 0, 0);
    tvHilfe = new QTreeWidget(tabIndex);
    tvHilfe->setObjectName(QStringLiteral("tvHilfe"));
    tvHilfe->setHeaderHidden(true);
    li->addWidget(tvHilfe);
    pgMain->addTab(tabIndex, QStringLiteral("Index"));

    tabSuche = new QWidget;
    tabSuche->setObjectName(QStringLiteral("tabSuche"));
    auto* ls = new QVBoxLayout(tabSuche);
    ls->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    edSuche = new QLineEdit(tabSuche);
    edSuche->setObjectName(QStringLiteral("edSuche"));
    spSuche = SpeedButton(tabSuche, QStringLiteral("spSuche"), QStringLiteral("Suchen"), QStyle::SP_FileDialogContentsView);
    row->addWidget(edSuche, 1);
    row->addWidget(spSuche);
    ls->addLayout(row);
    lstSuche = new QListWidget(tabSuche);
    lstSuche->setObjectName(QStringLiteral("lstSuche"));
    ls->addWidget(lstSuche, 1);
    pgMain->addTab(tabSuche, QStringLiteral("Suche"));

    // Both viewers share this callback, so the hidden search viewer reads from the same archive as
    // the visible one.
    auto request = [this](int type, const QString& name) { return htmlRequest(type, name); };
    html = new THelpBrowser(split, request);
    html->setObjectName(QStringLiteral("html"));
    // With its own link handling off, the browser only reports clicks, and htmlHotSpotClick
    // decides between commands, web links and archive pages.
    html->setOpenLinks(false);
    html->setOpenExternalLinks(false);
    QPalette pal = html->palette();
    pal.setColor(QPalette::Base, Qt::white);
    html->setPalette(pal);
    split->addWidget(pgMain);
    split->addWidget(html);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 660});
    top->addWidget(split, 1);

    // Never shown: the search loads one page after another into it, so the page being read stays
    // in place.
    htmlSuche = new THelpBrowser(this, request);
    htmlSuche->setObjectName(QStringLiteral("htmlSuche"));
    htmlSuche->hide();

    stBar = new QStatusBar(this);
    stBar->setObjectName(QStringLiteral("stBar"));
    stBar->setSizeGripEnabled(true);
    top->addWidget(stBar);

    spBack->setEnabled(false);
    spFwd->setEnabled(false);
    spSuche->setEnabled(false);
    // The index tab stays hidden until ReadContents finds a contents file in the archive.
    pgMain->setTabVisible(pgMain->indexOf(tabIndex), false);

    connect(html, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { htmlHotSpotClick(url.toString()); });
    connect(tvHilfe, &QTreeWidget::itemClicked, this, [this] { tvHilfeClick(); });
    InstallTreeKeys(tvHilfe);
    connect(edSuche, &QLineEdit::textChanged, this, [this] { edSucheChange(); });
    // Enter obeys the same condition as the button, which is disabled while the search field is
    // empty.
    connect(edSuche, &QLineEdit::returnPressed, this, [this] {
        if (spSuche->isEnabled()) spSucheClick();
    });
    connect(spSuche, &QToolButton::clicked, this, [this] { spSucheClick(); });
    connect(lstSuche, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lstSucheClick(item); });
    connect(spBack, &QToolButton::clicked, this, [this] { spBackClick(); });
    connect(spFwd, &QToolButton::clicked, this, [this] { spFwdClick(); });
    connect(spOnlineHelp, &QToolButton::clicked, this, [this] { spOnlineHelpClick(); });
    connect(spOnlineHelpT, &QToolButton::clicked, this, [this] { spOnlineHelpTClick(); });

    // The form previews the keys of all its controls.
    installEventFilter(this);
    // Has to come after all controls are built, because findChildren sees only those that exist
    // now; a control added later needs its own filter.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    OnShow = [this](TForm*) { FormShow(); };
    // Closing only hides the window, so the page, the history and the search results are there
    // again at the next call.
    OnCloseQuery = [this](TForm*, bool& canClose) {
        canClose = false;
        hide();
    };
    // Must follow the building of the controls, since it hides one of them.
    FormCreate();
    FormCreated();
}

TfrmHilfe::~TfrmHilfe()
{
    if (frmHilfe == this) frmHilfe = nullptr;
    // The viewers ask for pictures while they go (focus out); let them go
    // while the archive is still there.
    hide();
    // Left to the QWidget base destructor, the viewers would go only after the members, zip_
    // included, are destroyed. Deleting a child also takes it off its parent, so it is not deleted
    // twice.
    delete html;
    delete htmlSuche;
    html = htmlSuche = nullptr;
}

void TfrmHilfe::FormCreate()
{
    frmHilfe = this;
    ZipDir.clear();
    Searching = false;
    // An archive handed to the constructor takes precedence over the default one.
    if (!zip_) zip_ = OpenHelpArchive();
    CreateContextList();
    spPrint->hide();
    // Lives until the program ends.
    static bool freeAtQuit = false;
    // The flag keeps the connection to a single one, even if the window is created again. The
    // handler reads frmHilfe only when it runs; deleting null does nothing.
    if (QCoreApplication* app = QCoreApplication::instance(); app && !freeAtQuit) {
        freeAtQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { delete frmHilfe; });
    }
}

void TfrmHilfe::FormShow()
{
    // Brings a window with its left or top edge off the screen origin back, each axis on its own:
    // (-20, 50) becomes (0, 50).
    if (y() < 0 || x() < 0) move(std::max(0, x()), std::max(0, y()));
    pgMain->setCurrentWidget(IndexTabVisible() ? tabIndex : tabSuche);
}

bool TfrmHilfe::IndexTabVisible() const { return pgMain->isTabVisible(pgMain->indexOf(tabIndex)); }

// ---- Context list and contents ---------------------------------------------------

void TfrmHilfe::CreateContextList()
{
    // The list is built once; refilling it would upset the indexes stored in tree nodes and search
    // hits.
    if (!ContextList.isEmpty()) return;
    const QStringList index = EntryLines(zip_->Extract(QStringLiteral("Index.h")));
    QStringList aliases = EntryLines(zip_->Extract(QStringLiteral("Alias.h")));
    // Runs parallel to aliases: numbers[i] belongs to aliases[i], and 0 means no number was found.
    QVector<int> numbers(aliases.size(), 0);
    for (QString line : index) {
        if (!line.startsWith(QLatin1String("#define "))) continue;
        line.remove(0, 8);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0) continue;
        // Reads at most eight characters from the blank on. "#define IDH_A 100" has become "IDH_A
        // 100" here, so " 100" gives 100; text that is no number gives 0 and the line is skipped.
        const int number = line.mid(blank, 8).trimmed().toInt();
        if (number == 0) continue;
        // The symbol is the link between both files: the index gives its number, the alias line
        // "IDH_A=page.htm" its page. If a symbol is defined twice, the later number stays.
        const int at = IndexOfName(aliases, line.left(blank));
        if (at >= 0) numbers[at] = number;
    }
    for (int i = 0; i < aliases.size(); ++i) {
        const qsizetype eq = aliases[i].indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        // Aliases without a number are kept with 0, which SetContextID uses as its fallback.
        // Slashes are unified because IndexOfPage compares whole names.
        ContextList.append({aliases[i].mid(eq + 1).replace(QLatin1Char('\\'), QLatin1Char('/')), numbers[i]});
    }
}

int TfrmHilfe::IndexOfPage(const QString& page) const
{
    // Ignores case, so links and contents entries find a page however they spell it; -1 means not
    // listed.
    for (int i = 0; i < ContextList.size(); ++i)
        if (ContextList[i].Page.compare(page, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TfrmHilfe::PageOfContext(int context) const
{
    for (const TContextEntry& e : ContextList)
        if (e.Context == context) return e.Page;
    return {};
}

namespace {

// Reads the nested lists of the contents file line by line into the tree. The recursive calls
// share pos, so each level goes on where the inner one stopped. A node keeps its index into
// ContextList as user data, or -1 when it has no page.
struct TContentsReader {
    QStringList lines;
    qsizetype pos = 0;
    QTreeWidget* tree = nullptr;
    std::function<int(const QString&)> pageIndex;

    void ReadLevel(QTreeWidgetItem* parent)
    {
        // last is the newest node of this level and becomes the parent of a nested list; current
        // is the node still waiting for its parameters.
        QTreeWidgetItem* last = nullptr;
        QTreeWidgetItem* current = nullptr;
        while (pos < lines.size()) {
            const QString line = lines[pos];
            if (line.contains(QLatin1String("</UL>"))) {
                // The end tag is consumed here, so the calling level continues with the line after
                // it.
                ++pos;
                return;
            }
            if (line.contains(QLatin1String("<UL>"))) {
                ++pos;
                // If a nested list comes before any entry of its level, last is null and its nodes
                // go to the top of the tree.
                ReadLevel(last);
                continue;
            }
            if (line.contains(QLatin1String("<LI>"))) {
                auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
                node->setText(0, QStringLiteral("#"));
                node->setData(0, Qt::UserRole, -1);
                current = last = node;
            }
            if (current) {
                // Going through an HTML fragment turns entities into characters, so "A &amp; B" is
                // shown as "A & B".
                if (line.contains(QLatin1String("<param name=\"Name\"")))
                    current->setText(0, QTextDocumentFragment::fromHtml(ParamValue(line)).toPlainText());
                if (line.contains(QLatin1String("<param name=\"Local\""))) {
                    current->setData(0, Qt::UserRole, pageIndex(ParamValue(line)));
                    // The page parameter completes the node, so a name that follows it is ignored
                    // and the node keeps its "#".
                    current = nullptr;
                }
            }
            ++pos;
        }
    }
};

}  // namespace

void TfrmHilfe::ReadContents()
{
    QString hhc;
    // The first contents file found is used. Without one the tree stays empty, and the next
    // SetContextID looks again.
    for (const QString& name : zip_->EntryNames())
        if (LowerExtension(name) == QLatin1String(".hhc")) {
            hhc = name;
            break;
        }
    if (hhc.isEmpty()) return;
    pgMain->setTabVisible(pgMain->indexOf(tabIndex), true);
    TContentsReader reader;
    reader.lines = EntryLines(zip_->Extract(hhc));
    reader.tree = tvHilfe;
    // Looked up in the slash form the list keeps, so a backslashed page finds
    // its context entry instead of adding a second one.
    reader.pageIndex = [this](const QString& value) {
        const QString page = QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'));
        int i = IndexOfPage(page);
        if (i < 0) {
            // Pages without a context number join the list too, since a node can only refer to a
            // page by index.
            ContextList.append({page, 0});
            i = int(ContextList.size()) - 1;
        }
        return i;
    };
    // Skips everything before a list and steps over its start tag, because ReadLevel expects to
    // begin inside the list. Each outer list starts at the root of the tree.
    while (reader.pos < reader.lines.size()) {
        const bool level = reader.lines[reader.pos].contains(QLatin1String("<UL>"));
        ++reader.pos;
        if (level) reader.ReadLevel(nullptr);
    }
}

void TfrmHilfe::SetContextID(int context)
{
    // The contents are read on the first request, and before the search, so that pages added from
    // them can be found as well.
    if (tvHilfe->topLevelItemCount() == 0) ReadContents();
    int found = -1;
    for (int i = 0; i < ContextList.size() && found < 0; ++i)
        if (ContextList[i].Context == context) found = i;
    // An unknown number falls back to the first page without a number; both loops stop at the
    // first match. If neither finds one, the shown page stays.
    for (int i = 0; i < ContextList.size() && found < 0; ++i)
        if (ContextList[i].Context == 0) found = i;
    if (found < 0) return;
    ZipDir.clear();
    LoadSide(ContextList[found].Page, true);
}

// ---- Pages -----------------------------------------------------------------------

namespace {

// Joins a relative name to folder and moves folder along. With folder "a/b/" and page
// "../c/d.htm", the step up leaves "a/", the result is "a/c/d.htm" and folder becomes "a/c/". A
// step up from the root stays at the root.
QString ResolveZipName(QString page, QString& folder)
{
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (page.startsWith(QLatin1String("../"))) {
        if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        folder = slash < 0 ? QString() : folder.left(slash + 1);
        page.remove(0, 3);
    }
    page = folder + page;
    // Without a slash lastIndexOf gives -1, so left(0) makes the folder empty, which stands for
    // the archive root.
    folder = page.left(page.lastIndexOf(QLatin1Char('/')) + 1);
    return page;
}

}  // namespace

void TfrmHilfe::SetZipDir(QString& page) { page = ResolveZipName(page, ZipDir); }

QString TfrmHilfe::GetZipDir(const QString& name) const
{
    // Works on a copy: looking up a picture must not move the folder that later links resolve
    // against.
    QString folder = ZipDir;
    return ResolveZipName(name, folder);
}

void TfrmHilfe::LoadSide(QString page, bool addHistory)
{
    if (page.isEmpty()) return;
    TRACE(QStringLiteral("LoadSide(") + page + QLatin1Char(')'));
    // Web addresses go to the browser before anything is touched, so history, folder and shown
    // page stay as they are.
    if (page.startsWith(QLatin1String("http"))) {
        OpenUrl(page);
        return;
    }
    QString anchor;
    if (const qsizetype hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
        // "a.htm#x" loads a.htm and then scrolls to x; "#x" alone leaves the page name empty, so
        // only the scrolling below remains.
        anchor = page.mid(hash + 1);
        page.truncate(hash);
    }
    if (!page.isEmpty()) {
        // Kept because SetZipDir changes ZipDir before it is known whether a page will really be
        // shown.
        const QString folderBefore = ZipDir;
        SetZipDir(page);
        if (IndexTabVisible()) {
            const int index = IndexOfPage(page);
            // Marks the page in the tree. The test for index >= 0 is needed because nodes without
            // a page hold -1 and would match an unlisted page.
            for (QTreeWidgetItemIterator it(tvHilfe); *it; ++it)
                if (index >= 0 && (*it)->data(0, Qt::UserRole).toInt() == index) {
                    tvHilfe->setCurrentItem(*it);
                    break;
                }
        }
        const bool download = kDownloadExtensions.contains(LowerExtension(page));
        if (addHistory && !download) {
            // Loading the same page again adds no second entry. The last entry is the page shown,
            // so going back needs at least two.
            if (BackList.isEmpty() || BackList.last() != page) BackList.append(page);
            spBack->setEnabled(BackList.size() > 1);
        }
        // The tooltip also serves as storage: both online help buttons read the current page name
        // from it.
        spOnlineHelp->setToolTip(page);
        stBar->showMessage(page);
        const QByteArray data = zip_->Extract(page);
        if (!data.isEmpty() && download) {
            // The page shown stays, and so does the folder its links resolve against.
            ZipDir = folderBefore;
            SaveDownload(page, data);
        } else if (!data.isEmpty()) {
            // ZipDir must already point to the folder of this page, because setting the text can
            // make the viewer request style sheets and pictures through htmlRequest.
            html->setHtml(PageText(data));
        } else {
            // An empty entry counts as missing. The old page stays visible, so its folder is put
            // back for its links.
            ZipDir = folderBefore;
            stBar->showMessage(QStringLiteral("Side not found: ") + page);
            ErrMsgLog(QStringLiteral("E: Helpside not found: ") + page, 0, 0);
        }
    }
    // Comes last, since the anchor can only be found once the page is in the viewer.
    if (!anchor.isEmpty()) html->scrollToAnchor(anchor);
}

void TfrmHilfe::SaveDownload(const QString& page, const QByteArray& data)
{
    QString fileName = page.section(QLatin1Char('/'), -1);
    // The file dialog gets the extension without its dot, "zip" for ".zip".
    const QString ext = LowerExtension(page).mid(1);
    if (!SelectFile(TFileMode::Save, QStringLiteral("Speichern unter"), QString(), fileName, QString(), ext)) return;
    // NewOnly makes open fail on an existing file, so the old one has to go first.
    if (QFileInfo::exists(fileName)) QFile::remove(fileName);
    QFile out(fileName);  // created rw-rw-rw- less the umask
    // Writing fewer bytes than given counts as a failure too, and the incomplete file is removed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(data) != data.size()) {
        out.remove();
        ErrMsgLog(QStringLiteral("E: Cannot write ") + fileName, 0, clLogError);
    }
}

// ---- Links and resources ---------------------------------------------------------

void TfrmHilfe::htmlHotSpotClick(const QString& target)
{
    // Searching from position 1 demands a name before the brackets. "btnHelp()" loses its last two
    // characters and presses btnHelp; a button is preferred to an action, and an unknown name does
    // nothing.
    if (target.indexOf(QLatin1String("()"), 1) >= 0) {
        // A command: a button or menu item of the main window by name.
        const QString name = target.chopped(2);
        if (QWidget* main = MainWindow()) {
            if (auto* b = main->findChild<QAbstractButton*>(name)) b->click();
            else if (auto* a = main->findChild<QAction*>(name)) a->trigger();
        }
        return;
    }
    LoadSide(target, true);
    // Following a link starts a new path, so the pages kept for going forward no longer apply.
    FwdList.clear();
    spFwd->setEnabled(false);
}

QVariant TfrmHilfe::htmlRequest(int type, const QString& name)
{
    const QString file = GetZipDir(name);
    const QByteArray data = zip_->Extract(file);
    if (data.isEmpty()) {
        // A search loads the pages one by one, and each missing picture would otherwise change the
        // status bar and add a log entry.
        if (!Searching) {
            stBar->showMessage(QStringLiteral("Data not found: ") + file);
            ErrMsgLog(QStringLiteral("E: Helpdata not found: ") + file, 0, 0);
        }
        return {};
    }
    // Text resources are decoded here so that their charset is respected; pictures go back as raw
    // bytes for the viewer to decode.
    if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource) return PageText(data);
    return data;
}

// ---- History and contents --------------------------------------------------------

void TfrmHilfe::UpdateHistoryButtons()
{
    spBack->setEnabled(BackList.size() > 1);
    spFwd->setEnabled(!FwdList.isEmpty());
}

void TfrmHilfe::spBackClick()
{
    if (BackList.size() <= 1) return;
    // The page shown moves to the forward list and the one before it is loaded without a new
    // entry: from A, B, C the back list becomes A, B and the forward list gets C.
    FwdList.append(BackList.takeLast());
    // History entries are full archive names; with a folder still set, LoadSide would put that
    // folder in front of them again.
    ZipDir.clear();
    LoadSide(BackList.last(), false);
    UpdateHistoryButtons();
}

void TfrmHilfe::spFwdClick()
{
    if (FwdList.isEmpty()) return;
    ZipDir.clear();
    // Loading with history puts the page back on the back list; only this one entry leaves the
    // forward list, so further steps remain possible.
    LoadSide(FwdList.last(), true);
    FwdList.removeLast();
    UpdateHistoryButtons();
}

void TfrmHilfe::tvHilfeClick()
{
    QTreeWidgetItem* node = tvHilfe->currentItem();
    if (!node) return;
    const int i = node->data(0, Qt::UserRole).toInt();
    // Heading nodes without a page hold -1 and are ignored.
    if (i < 0 || i >= ContextList.size()) return;
    ZipDir.clear();
    LoadSide(ContextList[i].Page, true);
    FwdList.clear();
    spFwd->setEnabled(false);
}

// ---- Search ----------------------------------------------------------------------

void TfrmHilfe::edSucheChange() { spSuche->setEnabled(!edSuche->text().isEmpty()); }

void TfrmHilfe::spSucheClick()
{
    const QString term = edSuche->text();
    if (term.isEmpty()) return;
    Searching = true;
    // Clears the flag on every way out, the early return below and exceptions included; otherwise
    // htmlRequest would stay silent.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{Searching};
    // The tag is 1 once a hit of this list was opened, and the tooltip keeps the term searched.
    // Pressing search again with the same term then goes to the next place in the page instead of
    // building the list anew.
    if (lstSucheTag == 1 && lstSuche->toolTip() == term) {
        html->find(term);
        return;
    }
    lstSuche->clear();
    lstSucheTag = 0;
    lstSuche->setToolTip(term);
    for (const QString& name : zip_->EntryNames()) {
        const QString ext = LowerExtension(name);
        if (ext != QLatin1String(".htm") && ext != QLatin1String(".html")) continue;
        htmlSuche->setHtml(PageText(zip_->Extract(name)));
        // Searches the text as displayed, so words that occur only in tags do not count; the
        // default find ignores case.
        if (htmlSuche->document()->find(term).isNull()) continue;
        int index = IndexOfPage(name);
        // Hits refer to pages by index, so a page not yet listed is added without a context
        // number.
        if (index < 0) {
            ContextList.append({name, 0});
            index = int(ContextList.size()) - 1;
        }
        QString title = htmlSuche->document()->metaInformation(QTextDocument::DocumentTitle).trimmed();
        if (title.isEmpty()) title = name;
        auto* item = new QListWidgetItem(title, lstSuche);
        item->setData(Qt::UserRole, index);
    }
    // Lets go of the last page searched, which would otherwise stay loaded in the hidden viewer.
    htmlSuche->clear();
}

void TfrmHilfe::lstSucheClick(QListWidgetItem* item)
{
    if (!item) return;
    const int i = item->data(Qt::UserRole).toInt();
    if (i < 0 || i >= ContextList.size()) return;
    ZipDir.clear();
    LoadSide(ContextList[i].Page, true);
    // Uses the term of the list, not the edit field, which may have changed since. The freshly
    // loaded page has its cursor at the start, so the first occurrence is selected.
    html->find(lstSuche->toolTip());
    lstSucheTag = 1;
}

// ---- Online help -----------------------------------------------------------------

void TfrmHilfe::spOnlineHelpClick()
{
    // Empty until a first page was requested; then there is nothing to look up online.
    const QString page = spOnlineHelp->toolTip();
    if (page.isEmpty()) return;
    QString url = HelpSettings().OnlineHelpHost + QStringLiteral("Hilfe/Index.php?url=$HELPFILE$");
    OpenUrl(url.replace(QLatin1String("$HELPFILE$"), page));
}

void TfrmHilfe::spOnlineHelpTClick()
{
    const QString page = spOnlineHelp->toolTip();
    if (page.isEmpty()) return;
    // The replacement works on a copy, so the setting keeps its placeholder for the next call.
    QString url = HelpSettings().HilfeLink;
    OpenUrl(url.replace(QLatin1String("$HELPFILE$"), page));
}

// ---- Keys ------------------------------------------------------------------------

bool TfrmHilfe::FormKeyDown(int key, Qt::KeyboardModifiers mods)
{
    // Without a hook the key counts as not handled and goes on to the control.
    const auto& hook = HelpSettings().ScanKeyDown;
    return hook && hook(key, mods);
}

bool TfrmHilfe::FormUTF8KeyPress(QChar c)
{
    const auto& hook = HelpSettings().ScanKeyPress;
    return hook && hook(c);
}

bool TfrmHilfe::FormKeyUp(int key, Qt::KeyboardModifiers mods)
{
    // Drops modifiers such as the keypad flag, which would make the exact comparisons below fail.
    const Qt::KeyboardModifiers m = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_C && m == Qt::ControlModifier) {
        const QTextCursor sel = html->textCursor();
        if (!sel.hasSelection()) return false;
        QApplication::clipboard()->setText(sel.selection().toPlainText());
        return true;
    }
    // F3 goes to the next occurrence of the last term, but only while the result list has hits.
    if (key == Qt::Key_F3 && m == Qt::NoModifier && lstSuche->count() > 0 && !lstSuche->toolTip().isEmpty()) {
        html->find(lstSuche->toolTip());
        return true;
    }
    return false;
}

bool TfrmHilfe::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return TForm::eventFilter(watched, e);
    // A key travels up from the focused control; handle it once, at its start.
    QWidget* focus = QApplication::focusWidget();
    // The filter sits on every control, and Qt passes an ignored key on to the parents, so the
    // same key can arrive here several times. Only the focused control counts, or the form itself
    // when the focus is outside this window.
    if (watched != (focus && focus->window() == this ? static_cast<QObject*>(focus) : this))
        return TForm::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyRelease) {
        // Releases from auto-repeat are skipped, so a key held down acts once, when it is let go.
        if (!k->isAutoRepeat()) FormKeyUp(k->key(), k->modifiers());
        return false;
    }
    if (FormKeyDown(k->key(), k->modifiers())) return true;
    // Enter, Escape and most Ctrl combinations carry no printable character and do not reach the
    // character hook.
    if (!k->text().isEmpty() && k->text().at(0).isPrint() && FormUTF8KeyPress(k->text().at(0))) return true;
    return TForm::eventFilter(watched, e);
}

// ---- Entry points ----------------------------------------------------------------

void LaunchCHMHelp(int context)
{
    TRACE(QStringLiteral("LaunchCHMHelp(") + QString::number(context) + QLatin1Char(')'));
    // A negative number means the context is taken from the focused control or its nearest parent
    // that has one.
    if (context < 0) {
        context = 0;
        for (QWidget* c = QApplication::focusWidget(); c && context == 0; c = c->parentWidget()) {
            // For a page control the visible page comes before the control itself, as its number
            // is more specific.
            if (QTabWidget* pages = PageControl(c); pages && HelpContextOf(pages->currentWidget()) > 0) {
                context = HelpContextOf(pages->currentWidget());
                break;
            }
            context = HelpContextOf(c);
        }
    }
    // The result need not be stored, because FormCreate enters the new window in frmHilfe.
    if (!frmHilfe) new TfrmHilfe();
    frmHilfe->SetContextID(context);
    frmHilfe->show();
    frmHilfe->raise();
    frmHilfe->activateWindow();
}

void LaunchCHMHelp(const QString& chmFile, int context)
{
    // Needed even if the window is never shown, because its context list supplies the page name
    // for the viewer below.
    if (!frmHilfe) new TfrmHilfe();
    if (!QFileInfo(chmFile).isFile()) {
        if (MainWindow())
            ErrMsgLog(QStringLiteral("Cannot Open Helpfile ") + chmFile + QStringLiteral(" Context ") +
                          QString::number(context),
                      0, 0);
        return;
    }
    TRACE(QStringLiteral("LaunchCHMHelp(") + chmFile + QLatin1Char(',') + QString::number(context) + QLatin1Char(')'));
    // Unlike the other overload, this one does not look at the focus; a negative number simply
    // becomes 1.
    if (context < 0) context = 1;
    const QString viewer = HelpSettings().ViewerPath;
    // Only the configured viewer can be sent to a page; the system's default program just gets the
    // file. The viewer is started detached, so it keeps running when this program ends.
    if (!viewer.isEmpty() && QFileInfo(viewer).isFile()) {
        QStringList args{QStringLiteral("-token"), HelpSettings().ViewerToken};
        const QString page = frmHilfe->PageOfContext(context);
        if (!page.isEmpty()) args << QStringLiteral("-showPage") << page;
        args << chmFile;
        QProcess::startDetached(viewer, args);
        if (MainWindow()) {
            QString line = viewer + QLatin1Char(' ');
            for (const QString& a : std::as_const(args)) line += a + QLatin1Char(' ');
            ErrMsgLog(line, 0, 0);
        }
    } else {
        OpenDocument(chmFile);
    }
}

void btnHelpClick()
{
    TRACE(QStringLiteral("TfrmMain.btnHelpClick"));
    int context = 0;
    QString path;
    if (QWidget* focus = QApplication::focusWidget()) {
        QWidget* c = focus;
        // The walk starts at the visible page so that its number is found first, while the path
        // begins with the name of the page control. A control without pages stands for itself.
        if (QTabWidget* pages = PageControl(focus)) {
            focus = pages;
            c = pages->currentWidget() ? pages->currentWidget() : pages;
        }
        path = focus->objectName();
        while (c) {
            if (const int h = HelpContextOf(c); h > 0) {
                context = h;
                break;
            }
            // The window's own number has been checked by now, so the walk ends here and does not
            // go on to an owner window.
            if (c->isWindow() || !c->parentWidget()) break;
            c = c->parentWidget();
            // The toolkit's own inner widgets (the stack of a page control) are no step the user knows.
            if (!c->objectName().startsWith(QLatin1String("qt_"))) path += QStringLiteral(" > ") + c->objectName();
        }
    }
    // Opens nothing without a number; the logged path of object names shows which control lacks
    // one.
    if (context < 1) {
        ErrMsgLog(QStringLiteral("E: Cannot open help, ContextID=0! ") + path, 0, clLogError);
        return;
    }
    if (HelpSettings().DebugMode > 0)
        ErrMsgLog(QStringLiteral("ShowHelp: ") + QString::number(context) + QStringLiteral(" / ") + path, 0, 0);
    // The number is at least 1 here, so LaunchCHMHelp does not search the focus again.
    LaunchCHMHelp(context);
}

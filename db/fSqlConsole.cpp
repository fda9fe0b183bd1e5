/*
 * Runs SQL typed by the user against the main database and shows the result in an editable grid
 * with a memo below it. Pressing Execute closes the old result, sorts the text of the active tab
 * into one of several kinds, cuts it into statements where needed and sends them through a single
 * query, qDebugSet, which the grid, memo, record buttons and exports share. Free functions hold
 * the text rules, without touching the form. A tree of tables, views and functions is filled once
 * the connection is up; the same pass supplies the highlighter's names and the completion list, so
 * both know just the common words until then.
 */
#include "db/fSqlConsole.h"

#include "common/FieldTexts.h"
#include "common/GridExport.h"
#include "common/SharedHandlers.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/fImportExport.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringListModel>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---- the highlighter --------------------------------------------------------

class TSqlHighlighter : public QSyntaxHighlighter {
public:
    // Passing the document to the base class makes the document the owner of the highlighter, so
    // nobody deletes it by hand and it goes when its editor goes.
    explicit TSqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
    // Names coloured as tables. FillDatabaseTree adds views and functions too, and a further tab
    // gets a copy of the list.
    QStringList TableNames;

    // Built on the first call and kept for the whole run. highlightBlock asks for it with every
    // word of a line, so splitting the string anew each time would be felt while typing.
    static const QStringList& Words()
    {
        static const QStringList words = QString::fromLatin1(
            "ADD ALL ALTER AND AS ASC BEGIN BETWEEN BY CASE CHECK COLLATE COLUMN COMMIT CONSTRAINT CREATE CROSS "
            "DATABASE DEFAULT DELETE DESC DISTINCT DROP ELSE END EXISTS FOREIGN FROM FULL GROUP HAVING IN INDEX "
            "INNER INSERT INTO IS JOIN KEY LEFT LIKE LIMIT NOT NULL OFFSET ON OR ORDER OUTER PRAGMA PRIMARY "
            "REFERENCES RIGHT ROLLBACK SELECT SET SHOW TABLE THEN TRANSACTION TRIGGER UNION UNIQUE UPDATE VALUES "
            "VIEW WHEN WHERE WITH COUNT SUM MAX MIN AVG UPPER LOWER TEXT INTEGER VARCHAR DOUBLE DATE TIME")
                                             .split(QLatin1Char(' '));
        return words;
    }
    // Compares whole words without regard to case: "select" and "Select" count, "selected" does
    // not.
    static bool IsSqlWord(const QString& w) { return Words().contains(w, Qt::CaseInsensitive); }
    // The words of the database kind's own dialect on top of the common ones.
    static const QStringList& DialectWords(int kind)
    {
        static const QStringList sqlite = QString::fromLatin1(
            "ATTACH AUTOINCREMENT DETACH GLOB REINDEX VACUUM REPLACE ROWID WITHOUT ABORT CONFLICT IGNORE EXPLAIN").split(' ');
        static const QStringList mysql = QString::fromLatin1(
            "AUTO_INCREMENT DESCRIBE ENGINE REPLACE SCHEMA DATABASES TABLES UNSIGNED ZEROFILL LONGTEXT TINYINT "
            "MEDIUMTEXT ENUM REGEXP STRAIGHT_JOIN").split(' ');
        static const QStringList postgres = QString::fromLatin1(
            "ILIKE SERIAL BIGSERIAL RETURNING SEQUENCE NEXTVAL SCHEMA BYTEA BOOLEAN ANALYZE VACUUM SIMILAR "
            "TRUNCATE COPY").split(' ');
        static const QStringList mssql = QString::fromLatin1(
            "TOP IDENTITY IDENTITY_INSERT NVARCHAR NTEXT DATETIME GO EXEC EXECUTE NOCHECK DBCC BIT IMAGE "
            "MONEY CLUSTERED NONCLUSTERED").split(' ');
        static const QStringList sybase = QString::fromLatin1(
            "TOP IDENTITY IDENTITY_INSERT NVARCHAR DATETIME GO EXEC EXECUTE NOCHECK DBCC BIT IMAGE MONEY "
            "ROWCOUNT").split(' ');
        static const QStringList none;
        // Kinds 4 and 5 share one list, and so do 6 and 7. A kind without a list of its own, such
        // as 2, gets the empty one and is highlighted with the common words alone.
        switch (kind) {
        case 0: return sqlite;
        case 1: return mysql;
        case 3: return postgres;
        case 4:
        case 5: return mssql;
        case 6:
        case 7: return sybase;
        default: return none;
        }
    }
    int Kind = 0;  // the database kind whose dialect is highlighted
    // Decides between keyword and name for the highlighter, and also whether DropNodeName has to
    // quote a dropped name. A word added to a list therefore changes the text that a drop inserts,
    // not just its colour.
    bool IsWord(const QString& w) const { return IsSqlWord(w) || DialectWords(Kind).contains(w, Qt::CaseInsensitive); }

protected:
    // Qt calls this with one line at a time, and no state is carried from line to line. Every rule
    // here must therefore be decidable within a single line.
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        QTextCharFormat kw, table, comment;
        kw.setFontWeight(QFont::Bold);
        table.setForeground(Qt::blue);
        comment.setForeground(Qt::darkGreen);
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // Keywords are tested first, so a table whose name is also an SQL word appears bold
            // and not blue.
            if (IsWord(m.captured())) setFormat(int(m.capturedStart()), int(m.capturedLength()), kw);
            else if (TableNames.contains(m.captured(), Qt::CaseInsensitive))
                setFormat(int(m.capturedStart()), int(m.capturedLength()), table);
        }
        // Comes last on purpose: setFormat replaces what was set before, so words and table names
        // behind the "--" lose their own format and turn green with the rest of the line.
        const int c = int(text.indexOf(QLatin1String("--")));
        if (c >= 0) setFormat(c, int(text.size()) - c, comment);
    }
};

// ---- the text rules ---------------------------------------------------------

QStringList SplitSqlScript(const QString& text)
{
    // Cuts a script in front of CREATE, DROP and DELETE when they open a line right after a
    // semicolon. Other statements stay joined to the one before them. The separators are matched
    // with CR LF and capital letters, which is why the caller converts the line ends first.
    QStringList parts;
    QString rest = text;
    static const QString seps[] = {QStringLiteral(";\r\nCREATE "), QStringLiteral(";\r\nDROP "), QStringLiteral(";\r\nDELETE ")};
    while (!rest.isEmpty()) {
        int p = -1;
        // Takes the earliest hit of the three separators. Stopping at the first separator that
        // occurs at all would jump over an earlier DROP when a CREATE follows further down.
        for (const QString& s : seps) {
            const int i = int(rest.indexOf(s));
            if (i >= 0 && (p < 0 || i < p)) p = i;
        }
        if (p >= 0) {
            // The semicolon stays with the left part, while the CR LF is dropped. For "DROP TABLE
            // a;", CR LF, "CREATE TABLE b" the hit is at 12: the left 13 characters form the first
            // part and the rest starts at 15 with CREATE. The rest shrinks by at least 3
            // characters a round, so the loop ends.
            parts << rest.left(p + 1);
            rest = rest.mid(p + 3);
        } else {
            parts << rest;
            rest.clear();
        }
    }
    return parts;
}

QStringList SplitMultiInsert(const QString& text)
{
    // The first line is the head of the INSERT and each later line is one record. The lines
    // "INSERT INTO t VALUES", "(1,'a')," and "(2,'b')" become two statements, both beginning with
    // the head.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QStringList out;
    while (lines.size() >= 2) {
        QString stmt = lines[0] + QLatin1Char('\n') + lines[1];
        // Removes the record just used and keeps the head at index 0, so the next record moves up
        // to index 1.
        lines.removeAt(1);
        // The comma that parted this record from the next would be a syntax error at the end of a
        // single statement. It is overwritten with a blank, so the length stays the same.
        if (stmt.endsWith(QLatin1Char(','))) stmt[stmt.size() - 1] = QLatin1Char(' ');
        out << stmt;
    }
    return out;
}

bool SqlOpensResult(const QString& flat)
{
    // Each word carries its trailing blank, so "SELECTED" does not match. The caller passes the
    // text with line feeds turned into blanks; otherwise a SELECT followed directly by a line
    // break would be missed.
    for (const char* w : {"SELECT ", "SHOW ", "WITH "})
        if (flat.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return flat.startsWith(QLatin1String("PRAGMA "), Qt::CaseInsensitive) && !flat.contains(QLatin1Char('='));
}

// The list mixes plain names with "table.column" entries, and the point in the typed word chooses
// between them. "Te" finds tables such as "Teile", whereas "Teile.Na" finds "Teile.Name" and
// returns just "Name", since the table part is already in the editor. An empty word matches every
// entry without a point.
QStringList CompletionItems(const QStringList& list, const QString& word)
{
    QStringList items;
    const bool wordDot = word.indexOf(QLatin1Char('.')) >= 1;
    for (const QString& e : list) {
        const int dot = int(e.indexOf(QLatin1Char('.')));
        if ((dot >= 1) != wordDot) continue;
        if (!e.toLower().startsWith(word.toLower())) continue;
        items << (dot >= 1 ? e.mid(dot + 1).left(255) : e);
    }
    return items;
}

// Turns a tree node's text into a name fit for a statement. A column node shows its length, as in
// "Name(40)", so the text is cut at the bracket first.
QString DroppedName(const QString& nodeText, int kind, bool isSqlWord)
{
    QString name = nodeText.trimmed();
    const int p = int(name.indexOf(QLatin1Char('(')));
    if (p >= 1) name = name.left(p);
    // Plain means ASCII letters and digits and nothing else. An underscore or an umlaut is enough
    // to have the name quoted: for kind 4, tree_typ_ID becomes [tree_typ_ID].
    bool plain = true;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))) plain = false;
    }
    if (isSqlWord || !plain) {
        if (kind >= 4 && kind <= 7) return QLatin1Char('[') + name + QLatin1Char(']');
        return QLatin1Char('`') + name + QLatin1Char('`');
    }
    return name;
}

// ---- the form ---------------------------------------------------------------

namespace {
// The context's connection wins and the default one is the fallback. The result can be null, so
// callers test it before they ask for the kind.
TZConnection* MainDB() { return AppContext().DB ? AppContext().DB : DefaultConnection(); }

QToolButton* ConsoleButton(QWidget* parent, const char* name, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setText(QString::fromUtf8(hint));
    return b;
}
}  // namespace

TfrmSqlConsole::TfrmSqlConsole(QWidget* parent) : TForm(parent, QStringLiteral("frmSqlConsole"))
{
    // With a parent the console lives on its page, a widget among the page's controls.
    if (parent) setWindowFlags(Qt::Widget);
    auto* main = new QHBoxLayout(this);
    auto* split = new QSplitter(this);
    main->addWidget(split);
    tvDatenbank = new QTreeWidget(split);
    tvDatenbank->setObjectName(QStringLiteral("tvDatenbank"));
    tvDatenbank->setHeaderHidden(true);
    tvDatenbank->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDatenbank->setDragEnabled(true);
    connect(tvDatenbank, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { tvDatenbankDblClick(n); });
    auto* right = new QWidget(split);
    // The tree keeps room for its names; the editor and results take the rest.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    auto* col = new QVBoxLayout(right);
    panTopDebug = new QWidget(right);
    panTopDebug->setObjectName(QStringLiteral("panTopDebug"));
    auto* top = new QHBoxLayout(panTopDebug);
    lbDDB = new QLabel(QStringLiteral("Datenbank-Manipulation mit SQL-Befehl"), panTopDebug);
    lbDDB->setObjectName(QStringLiteral("lbDDB"));
    top->addWidget(lbDDB);
    spDPrint = ConsoleButton(panTopDebug, "spDPrint", "Drucken");
    spDExp = ConsoleButton(panTopDebug, "spDExp", "Import/Export");
    spDSave = ConsoleButton(panTopDebug, "spDSave", "Speichere Datensatz");
    spDAbort = ConsoleButton(panTopDebug, "spDAbort", "Eingabe abbrechen");
    spDDelete = ConsoleButton(panTopDebug, "spDDelete", "Lösche Datensatz");
    for (QToolButton* b : {spDPrint, spDExp, spDSave, spDAbort, spDDelete}) top->addWidget(b);
    col->addWidget(panTopDebug);
    pgExDbSQL = new QTabWidget(right);
    pgExDbSQL->setObjectName(QStringLiteral("pgExDbSQL"));
    pgExDbSQL->tabBar()->hide();
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("tabSQL1"));
    memDebugSQL = NewEditor(tab1);
    memDebugSQL->setObjectName(QStringLiteral("memDebugSQL"));
    SynSQL = new TSqlHighlighter(memDebugSQL->document());
    pgExDbSQL->addTab(tab1, QStringLiteral("SQL 1"));
    col->addWidget(pgExDbSQL, 1);
    completionModel_ = new QStringListModel(this);
    SynCpl = new QCompleter(completionModel_, this);
    SynCpl->setCaseSensitivity(Qt::CaseInsensitive);
    SynCpl->setMaxVisibleItems(6);
    SynCpl->setWidget(memDebugSQL);
    // The popup hands over the chosen entry alone. The part of the word left of the caret is
    // selected and overwritten, so after "Teile.Na" the table name and the point remain.
    connect(SynCpl, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& item) {
        QTextCursor c = memDebugSQL->textCursor();
        c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
        c.insertText(item);
    });
    auto* buttons = new QHBoxLayout;
    btnDebugSQL = new QPushButton(QStringLiteral("&Execute"), right);
    btnDebugSQL->setObjectName(QStringLiteral("btnDebugSQL"));
    btnDebugOeffnen = new QPushButton(QStringLiteral("&Alles Öffnen"), right);
    btnDebugOeffnen->setObjectName(QStringLiteral("btnDebugOeffnen"));
    btnDebugOeffnen->setToolTip(QStringLiteral("Mit dieser Taste können alle Tabellen (andere Reiter) aktualisiert werden"));
    chkDebErwIns = new QCheckBox(QStringLiteral("MultiInsert"), right);
    chkDebErwIns->setObjectName(QStringLiteral("chkDebErwIns"));
    chkDebErwIns->setToolTip(QStringLiteral("Mehrere Datensätze mit einem INSERT-Befehl verarbeiten"));
    // The option concerns kind 0 alone. For other kinds it is hidden and also unchecked, so that a
    // leftover check mark cannot steer btnDebugSQLClick.
    const bool sqlite = MainDB() && MainDB()->Kind() == 0;
    chkDebErwIns->setVisible(sqlite);
    chkDebErwIns->setChecked(sqlite);
    btnDebugSqlNew = new QPushButton(QStringLiteral("+ SQL Tab"), right);
    btnDebugSqlNew->setObjectName(QStringLiteral("btnDebugSqlNew"));
    for (QWidget* w : {static_cast<QWidget*>(btnDebugSQL), static_cast<QWidget*>(btnDebugOeffnen),
                       static_cast<QWidget*>(chkDebErwIns), static_cast<QWidget*>(btnDebugSqlNew)})
        buttons->addWidget(w);
    col->addLayout(buttons);
    qDebugSet = CreateQuery(MainDB());
    qDebugSet->Name = QStringLiteral("qDebug");
    AttachGenericEvents(qDebugSet.get(), geAll);
    // Grid and memo hang on this one source, so they follow the same current record. Which column
    // the memo shows is decided by the last clicked cell.
    dsDebug = std::make_unique<TDataSource>(qDebugSet.get(), QStringLiteral("dsDebug"));
    auto* results = new QSplitter(Qt::Vertical, right);
    results->setObjectName(QStringLiteral("spExtraDb"));
    grdDebug = new TDBGrid(results, QStringLiteral("grdDebug"));
    grdDebug->SetDataSource(dsDebug.get());
    dbmemExtraDB = new TDBMemo(results);
    dbmemExtraDB->setObjectName(QStringLiteral("dbmemExtraDB"));
    dbmemExtraDB->SetDataSource(dsDebug.get());
    col->addWidget(results, 2);
    grdDebug->OnDblClick = [this](TDBGrid*) { grdDebugDblClick(); };
    // The shared keys of trees, of data memos and the links in memo text.
    InstallTreeKeys(tvDatenbank);
    InstallDBMemoHandlers(dbmemExtraDB);
    InstallMemoLinks(dbmemExtraDB);
    connect(grdDebug, &QAbstractItemView::clicked, this, [this] { grdDebugCellClick(); });

    // Wraps a handler so that it runs inside CallGuarded. btnDebugSQLClick leaves by EAbort after
    // an SQL error, and Qt does not support exceptions that travel through its signal delivery.
    auto guarded = [](std::function<void()> f) { return [f] { CallGuarded(f); }; };
    connect(btnDebugSQL, &QPushButton::clicked, this, guarded([this] { btnDebugSQLClick(); }));
    connect(btnDebugOeffnen, &QPushButton::clicked, this, guarded([this] { btnDebugOeffnenClick(); }));
    connect(btnDebugSqlNew, &QPushButton::clicked, this, guarded([this] { btnDebugSqlNewClick(); }));
    connect(spDPrint, &QToolButton::clicked, this, guarded([this] {
        if (AppContext().PrintDataset) AppContext().PrintDataset(qDebugSet.get());
    }));
    popExp = new QMenu(this);
    popExp->setObjectName(QStringLiteral("popExp"));
    mnExpCSV = popExp->addAction(QStringLiteral("Export CSV-Format"));
    mnExpCSV->setObjectName(QStringLiteral("mnExpCSV"));
    mnExpXML = popExp->addAction(QStringLiteral("Export XML-Format"));
    mnExpXML->setObjectName(QStringLiteral("mnExpXML"));
    mnDBExport = popExp->addAction(QStringLiteral("Exportiere/Importiere Datenbank"));
    mnDBExport->setObjectName(QStringLiteral("mnDBExport"));
    // The two CAD view entries of the parts catalogue go after this separator.
    popExp->addSeparator()->setObjectName(QStringLiteral("mnExpCadSep"));
    connect(mnExpCSV, &QAction::triggered, this, guarded([] { mnExpCSVClick(nullptr); }));
    connect(mnExpXML, &QAction::triggered, this, guarded([] { mnExpXMLClick(); }));
    connect(mnDBExport, &QAction::triggered, this, guarded([this] {
        // After an import the dialog's caller has reopened the lists already.
        mnDBExportClick(this);
    }));
    // The state of the export button depends on whether this entry is enabled, and that can be
    // changed from outside the form. SetButtons does not switch this entry itself, so the signal
    // does not call itself again.
    connect(mnDBExport, &QAction::changed, this, [this] { SetButtons(); });
    spDExp->setMenu(popExp);
    spDExp->setPopupMode(QToolButton::InstantPopup);
    RecordToolbar().Register(QStringLiteral("panTopDebug"), qDebugSet.get());
    RecordToolbar().Register(QStringLiteral("tabExtraDatabase"), qDebugSet.get());
    // Save, abort and delete get their action from the record toolbar and have no click handler
    // here. SetButtons merely switches them on and off.
    RecordToolbar().Bind(spDSave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spDAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spDDelete, TRecordToolbar::acDelete);
    qDebugSet->AfterOpen = [this](TDataSet*) { SetButtons(); };
    qDebugSet->AfterClose = [this](TDataSet*) { SetButtons(); };
    for (TDataSet::Event* e : {&qDebugSet->AfterInsert, &qDebugSet->AfterEdit, &qDebugSet->AfterPost, &qDebugSet->AfterCancel,
                               &qDebugSet->AfterDelete})
        *e = [this](TDataSet*) { SetButtons(); };
    SetButtons();
    FormCreated();
}

// The query and data source are members and are destroyed before the base class deletes the child
// widgets. The events go first, so that closing the query cannot call SetButtons on a form being
// taken down; then grid and memo are detached, since they would otherwise hold a pointer to a
// source that is gone.
TfrmSqlConsole::~TfrmSqlConsole()
{
    if (qDebugSet) {
        qDebugSet->AfterClose = nullptr;
        qDebugSet->BeforeClose = nullptr;
    }
    grdDebug->SetDataSource(nullptr);
    dbmemExtraDB->SetDataSource(nullptr);
}

// Builds the editor of one tab and gives the page its layout, so the page must come without one.
QPlainTextEdit* TfrmSqlConsole::NewEditor(QWidget* parent)
{
    auto* ed = new QPlainTextEdit(parent);
    auto* lay = new QVBoxLayout(parent);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ed);
    ed->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ed->setPlainText(QStringLiteral("SELECT * FROM "));
    ed->setAcceptDrops(true);
    ed->installEventFilter(this);
    // Keys arrive at the editor itself, while drag and drop events arrive at its viewport. The
    // filter has to sit on both, and eventFilter leads them back to the same editor.
    ed->viewport()->installEventFilter(this);
    return ed;
}

// Finds the editor by type within the current page, so further tabs need no list of their own. The
// result is null when there is no page.
QPlainTextEdit* TfrmSqlConsole::ActiveEditor() const
{
    QWidget* page = pgExDbSQL->currentWidget();
    return page ? page->findChild<QPlainTextEdit*>() : nullptr;
}

// Reads the state of the query afresh instead of tracking it, so it may be called at any time once
// the constructor has made the query and the menu. The dataset events call it after each change of
// state.
void TfrmSqlConsole::SetButtons()
{
    const bool open = qDebugSet->Active();
    const bool editing = qDebugSet->IsEditing();
    spDAbort->setEnabled(editing);
    spDSave->setEnabled(editing);
    spDDelete->setEnabled(open && qDebugSet->CanModify() && !qDebugSet->IsEmpty());
    spDPrint->setEnabled(open);
    mnExpCSV->setEnabled(open);
    mnExpXML->setEnabled(open);
    // Without a result the button offers only the database export, when that is possible.
    spDExp->setEnabled(open || mnDBExport->isEnabled());
}

void TfrmSqlConsole::Execute(const QString& sql, bool open)
{
    qDebugSet->SQL.SetText(sql);
    if (open) qDebugSet->Open();
    else SQLExecute(*qDebugSet);
}

void TfrmSqlConsole::btnDebugSQLClick()
{
    TRACE(QStringLiteral("btnDebugSQLClick"));
    QPlainTextEdit* editor = ActiveEditor();
    if (!editor) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Gives the cursor back on every way out, be it an early return or an exception. Qt stacks
    // override cursors, so each set needs exactly one restore.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    qDebugSet->Close();
    // Clears the sort order left from the previous result, whose columns the next one may not
    // have.
    qDebugSet->SetSortedFields(QString());
    const QString text = editor->toPlainText().trimmed();
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ErrMsgLog(QStringLiteral("SQL-Exec: ") + flat);
    const int kind = MainDB() ? MainDB()->Kind() : 0;
    // CR LF line ends, as the script separators expect them.
    QString script = text;
    // Goes to plain LF first and then to CR LF. Replacing LF directly would turn an existing CR LF
    // into CR CR LF, and SplitSqlScript would no longer find its separators.
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringList statements;
    bool opens = false;
    bool multi = false;
    // The order of the cases matters: the multi-record INSERT is taken out first, then whatever
    // opens a result, which is never split. The rest is executed, as a script when the option is
    // checked or the kind is not 0, otherwise as one statement.
    if (text.toUpper().startsWith(QLatin1String("INSERT INTO ")) && kind == 0 && chkDebErwIns->isVisible() &&
        chkDebErwIns->isChecked()) {
        statements = SplitMultiInsert(text);
        multi = true;
    } else if (SqlOpensResult(flat)) {
        statements << text;
        // The question comes up when both words occur anywhere in the text, so a harmless text can
        // trigger it too. A SELECT that mentions them was caught by the case above and does not
        // ask.
        opens = true;
    } else if (text.toUpper().contains(QLatin1String("DROP")) && text.toUpper().contains(QLatin1String("DATABASE"))) {
        if (MessageDlg(QStringLiteral("DROP DATABASE?"), QStringLiteral("Wand you drop the database?"), mtWarning, mbYesNo) != mrYes) {
            editor->document()->setModified(false);
            return;
        }
        statements << text;
    } else if (chkDebErwIns->isChecked() || kind != 0) {
        statements = SplitSqlScript(script);
    } else {
        statements << text;
    }
    try {
        // Read-only mode: nothing that writes runs, not even a part of a script.
        if (AppContext().ReadOnlyMode)
            for (const QString& s : statements)
                if (SqlWrites(s)) throw EReadOnlyError(QStringLiteral("Read-only mode: only statements that read are run"));
        // Runs in order and stops at the first failure. Statements that ran before it are not
        // taken back here.
        for (const QString& s : statements) {
            Execute(s, opens);
            if (multi) editor->document()->setModified(false);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The wait cursor is lifted while the message box is up and set again afterwards, so that
        // the restore at the end of the method still has its counterpart.
        QApplication::restoreOverrideCursor();
        ErrMsgLog(QStringLiteral("E: SQL-Error: ") + e.Message(), 0, clLogError);
        MessageDlg(QStringLiteral("SQL-Error: ") + e.Message(), mtError, mbOK);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The statement's own box was the one: what ran it stops without a second.
        throw EAbort();
    }
    editor->document()->setModified(false);
    // The query is open just when the text was opened as a result. The fields belong to that
    // result, so their formats are set after each run.
    if (qDebugSet->Active()) SetupResultFields();
}

void TfrmSqlConsole::SetupResultFields()
{
    const TSharedTextHandlers& shared = SharedTextHandlers();
    if (TField* manual = qDebugSet->FindField(QStringLiteral("Handbuch"))) {
        if (shared.HandbuchGetText) manual->OnGetText = shared.HandbuchGetText;
        if (shared.HandbuchSetText) manual->OnSetText = shared.HandbuchSetText;
    }
    for (int i = 0; i < qDebugSet->FieldCount(); ++i) {
        TField* f = qDebugSet->Fields(i);
        QString n = f->FieldName();
        if (f->DisplayWidth() > 20) f->SetDisplayWidth(20);
        if (f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency) {
            // Drops a prefix up to the first underscore, so "Pos_EPreis" is treated like "EPreis".
            // A name with the underscore at its start or end stays whole. The shortening applies
            // to this branch; dates and integers are compared by their full names.
            const int u = int(n.indexOf(QLatin1Char('_')));
            if (u >= 1 && u < n.size() - 1) n = n.mid(u + 1);
            for (const char* money : {"EPreis", "GPreis", "VPreis", "Aufwand", "Raster", "ValFloat", "Rabatt"})
                if (n.compare(QLatin1String(money), Qt::CaseInsensitive) == 0) f->DisplayFormat = QStringLiteral("0.00###");
            if (n.compare(QLatin1String("Gewicht"), Qt::CaseInsensitive) == 0) f->DisplayFormat = QStringLiteral("0.###");
        } else if (f->IsDateTimeType() && n.compare(QLatin1String("AendDatum"), Qt::CaseInsensitive) == 0) {
            f->OnGetText = qAendDatumGetText;
            f->SetDisplayWidth(12);
        } else if (f->DataType() == TFieldType::ftInteger) {
            if (n.compare(QLatin1String("tree_typ_ID"), Qt::CaseInsensitive) == 0) {
                f->SetDisplayLabel(QStringLiteral("Typ"));
                if (shared.TypPathGetText) f->OnGetText = shared.TypPathGetText;
                f->SetAlignment(TAlignment::taLeftJustify);
            } else if (n.compare(QLatin1String("SMD"), Qt::CaseInsensitive) == 0 ||
                       n.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0) {
                f->OnGetText = qJaNeinGetText;
                f->SetAlignment(TAlignment::taCenter);
            } else if (n.compare(QLatin1String("BWare"), Qt::CaseInsensitive) == 0) {
                f->SetAlignment(TAlignment::taCenter);
            }
        }
    }
}

void TfrmSqlConsole::btnDebugOeffnenClick()
{
    TRACE(QStringLiteral("btnDebugOeffnenClick"));
    auto& ctx = AppContext();
    // The timer stops before anything is closed, so it cannot fire while the datasets are down.
    // Then the order is fixed: close all, connect if needed, reopen all.
    if (ctx.SetBackgroundTimer) ctx.SetBackgroundTimer(false);
    // The timer runs again whatever happens: it reconnects and brings the reminders.
    struct TTimerBack {
        ~TTimerBack()
        {
            // Asks AppContext again because a local struct cannot reach the method's variables. In
            // batch mode the timer stays off.
            if (AppContext().SetBackgroundTimer && !AppContext().BatchMode) AppContext().SetBackgroundTimer(true);
        }
    } timerBack;
    if (ctx.CloseAll) ctx.CloseAll();
    if (MainDB() && !MainDB()->Connected()) MainDB()->Connect();
    if (ctx.ReopenAll) ctx.ReopenAll();
    ErrMsgLog(QStringLiteral("Database connected."), 0, 0xA0FFA0);
}

void TfrmSqlConsole::btnDebugSqlNewClick()
{
    TRACE(QStringLiteral("btnDebugSqlNewClick"));
    pgExDbSQL->tabBar()->show();
    auto* page = new QWidget;
    // The first editor is SQL 1, so the first added tab gets number 2. The tab bar was hidden up
    // to now, as one tab needs none.
    const int n = pgExDbSQL->count() + 1;
    page->setObjectName(QStringLiteral("tabSQL%1").arg(n));
    QPlainTextEdit* ed = NewEditor(page);
    ed->setFont(memDebugSQL->font());
    auto* h = new TSqlHighlighter(ed->document());
    // Names and kind are copied as the first editor's highlighter has them at this moment.
    h->TableNames = SynSQL->TableNames;
    h->Kind = SynSQL->Kind;
    pgExDbSQL->addTab(page, QStringLiteral("SQL %1").arg(n));
    pgExDbSQL->setCurrentWidget(page);
    ed->setFocus();
}

void TfrmSqlConsole::FillDatabaseTree()
{
    TZConnection* c = MainDB();
    // A tree that already has entries is left alone, so repeated calls cost nothing and the name
    // lists do not get duplicates. Without a connection nothing is filled, and a later call can
    // make up for it.
    if (!c || !c->Connected() || tvDatenbank->topLevelItemCount() > 0) return;
    const int kind = c->Kind();
    SynSQL->Kind = kind;
    QStringList names;
    // A name from the program's table list counts as present when the connection reports columns
    // for it.
    for (int i = 0; i < DBTableList.Count(); ++i)
        if (!c->TableColumns(DBTableList[i]).isEmpty()) names << DBTableList[i];
    auto q = CreateROQuery(c);
    TStringList views, functions;
    GetViewList(*q, views, kind);
    GetFunctionList(*q, functions, kind);
    // One sorted list; each name keeps what it is: 0 table, 1 view, 2 function.
    QVector<std::pair<QString, int>> entries;
    for (int i = 0; i < names.size(); ++i) entries.append({names[i], 0});
    for (const QString& v : views.ToQStringList()) entries.append({v, 1});
    for (const QString& f : functions.ToQStringList()) entries.append({f, 2});
    // A stable sort keeps the order of insertion for names that differ at most in case: table
    // before view before function.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [n, what] : entries) {
        SynSQL->TableNames << n;
        auto* node = new QTreeWidgetItem(tvDatenbank, QStringList{n});
        node->setData(0, Qt::UserRole, what);
        node->setToolTip(0, n);
        SQLCompletionList << n;
        // Functions have no columns to list. A name that fails the identifier check keeps its node
        // and its completion entry but is not put into a statement.
        if (what == 2 || !IsSafeIdentifier(n)) continue;
        auto probe = CreateROQuery(c);
        // The condition is false for every row, so the database returns the column descriptions
        // and no data, however large the table is.
        probe->SQL.SetText(QStringLiteral("SELECT * FROM ") + c->QuoteIdentifier(n) + QStringLiteral(" WHERE 0=1"));
        probe->Open();
        for (int f = 0; f < probe->FieldCount(); ++f) {
            TField* field = probe->Fields(f);
            QString text = field->FieldName();
            if (field->IsStringType() && field->Size() > 0) text += QStringLiteral("(%1)").arg(field->Size());
            (new QTreeWidgetItem(node, QStringList{text}))->setToolTip(0, text);
            // Stored with the table name in front. CompletionItems tells columns from tables by
            // this point.
            SQLCompletionList << n + QLatin1Char('.') + field->FieldName();
        }
        probe->Close();
    }
    // The text was coloured before the names were known, so it has to be gone through once more.
    SynSQL->rehighlight();
}

void TfrmSqlConsole::tvDatenbankDblClick(QTreeWidgetItem* node)
{
    QPlainTextEdit* ed = ActiveEditor();
    if (!node || !ed) return;
    ed->textCursor().insertText(node->text(0));  // replaces the selection, one undo step
}

void TfrmSqlConsole::DropNodeName(QPlainTextEdit* editor, QTreeWidgetItem* node, int position)
{
    if (!editor || !node) return;
    QString bare = node->text(0).trimmed();
    // Cut in the same way as in DroppedName, or a column shown as "Date(10)" would not be
    // recognised as an SQL word.
    if (const int p = int(bare.indexOf(QLatin1Char('('))); p >= 1) bare = bare.left(p);
    const QString name = DroppedName(node->text(0), MainDB() ? MainDB()->Kind() : 0, SynSQL->IsWord(bare));
    QTextCursor c(editor->document());
    c.setPosition(position);
    c.select(QTextCursor::WordUnderCursor);
    const QString word = c.selectedText();
    if (word.trimmed().isEmpty()) {
        c.setPosition(position);
        c.insertText(name);
    } else {
        // A name dropped onto a word does not split it but goes in front or behind, whichever end
        // is nearer. In "SELECT * FROM " the word FROM spans 9 to 13: a drop at 10 puts the name
        // before it, a drop at 12 behind it. The exact middle counts as behind.
        const bool nearStart = position - c.selectionStart() < c.selectionEnd() - position;
        c.insertText(nearStart ? name + QLatin1Char(' ') + word : (word + QLatin1Char(' ') + name).trimmed());
        // Moves the caret back over the old word and the blank, to the end of the new name. With
        // "Teile" before FROM the insertion ends at 19, and 19 - 4 - 1 = 14 is right behind
        // "Teile".
        if (nearStart) c.setPosition(c.position() - int(word.size()) - 1);
    }
    editor->setTextCursor(c);
    editor->setFocus();
}

void TfrmSqlConsole::grdDebugCellClick()
{
    // Shows the clicked column in the memo, where a long text can be read that the grid cuts off
    // at its column width.
    if (TField* f = grdDebug->SelectedField()) dbmemExtraDB->SetDataField(f->FieldName());
}

void TfrmSqlConsole::grdDebugDblClick()
{
    TRACE(QStringLiteral("grdDebugDblClick"));
    TField* f = grdDebug->SelectedField();
    if (!f || qDebugSet->IsEmpty()) return;
    bool ok = false;
    // A jump needs a positive whole number. Text, an empty field, zero and negative values end
    // here without a message, as does a column name that leads nowhere.
    const qint64 v = f->AsString().toLongLong(&ok);
    if (!ok || v <= 0) return;
    const std::optional<TNavTarget> target = NavTargetOfField(f->FieldName());
    if (!target) return;
    if (*target == TNavTarget::Variant) {
        // A variant is shown with its part: the result must name it.
        TField* part = qDebugSet->FindField(QStringLiteral("Bauteil_ID"));
        if (part && part->AsLargeInt() > 0) Navigator().Go(TNavTarget::Variant, v, part->AsLargeInt());
        return;
    }
    Navigator().Go(*target, v);
}

void TfrmSqlConsole::SynCplExecute(QPlainTextEdit* editor)
{
    QTextCursor c = editor->textCursor();
    c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    // A name ends at brackets, quotes, percent signs and asterisks; a point belongs to it.
    QString word = c.selectedText();
    QTextCursor back = editor->textCursor();
    // Looks at the current line up to the caret, so text to the right of it has no influence on
    // the suggestions.
    const QString line = back.block().text().left(back.positionInBlock());
    static const QRegularExpression tail(QStringLiteral("[^\\s()\\[\\]<>\"'`´%*]*$"));
    word = tail.match(line).captured(0);
    completionModel_->setStringList(CompletionItems(SQLCompletionList, word));
    const int dot = int(word.lastIndexOf(QLatin1Char('.')));
    // The list holds bare column names once a point was typed, so the completer must compare with
    // the part behind the point.
    SynCpl->setCompletionPrefix(dot >= 0 ? word.mid(dot + 1) : word);
    if (completionModel_->rowCount() == 1) {
        QTextCursor w = editor->textCursor();
        // With a single hit there is no popup. Just the part behind the point is replaced: for
        // "Teile.Na" the word has 8 characters and the point is at 5, so the caret goes 8 - 6 = 2
        // to the left and "Na" is overwritten.
        w.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(word.size()) - (dot >= 0 ? dot + 1 : 0));
        w.insertText(completionModel_->stringList().first());
        return;
    }
    SynCpl->complete(editor->cursorRect());
}

bool TfrmSqlConsole::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QPlainTextEdit*>(watched);
    // For events of the viewport the editor is the parent of the watched object.
    if (!editor && watched->parent()) editor = qobject_cast<QPlainTextEdit*>(watched->parent());
    if (editor && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Completion works in the first editor alone, because the completer is attached to that
        // one. Returning true keeps the blank out of the text.
        if (editor == memDebugSQL && k->key() == Qt::Key_Space && (k->modifiers() & Qt::ControlModifier)) {
            SynCplExecute(editor);
            return true;
        }
    }
    if (editor && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Enter and move events derive from QDropEvent in Qt, so one cast serves both. Drags from
        // elsewhere return false and get the editor's own treatment.
        auto* d = static_cast<QDropEvent*>(event);
        if (d->source() != tvDatenbank) return false;
        d->acceptProposedAction();
        // The caret follows the mouse and shows where the name will land.
        editor->setTextCursor(editor->cursorForPosition(d->position().toPoint()));
        return true;
    }
    if (editor && event->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(event);
        if (d->source() != tvDatenbank) return false;
        // The name comes from the tree's current item and not from the dragged data. Accepting the
        // drop and returning true keeps the editor from inserting something of its own as well.
        DropNodeName(editor, tvDatenbank->currentItem(), editor->cursorForPosition(d->position().toPoint()).position());
        d->acceptProposedAction();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

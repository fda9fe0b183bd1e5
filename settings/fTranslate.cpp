/*
 * Edits the rows of translate with SWTyp 1: a grid for the list, and a memo bound to the column
 * last clicked in it. The plain list, the filter and the difference list are one query with
 * changing SQL, and each change goes through Reopen, which sets up the fields and buttons again.
 * The search edit, the filter button and searchColumn_ together decide in edSchnellsucheChange
 * which SQL runs. Import and the column commands change the table outside this query, so the list
 * is reopened or refreshed after them.
 */
#include "settings/fTranslate.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/DataSetHtml.h"
#include "print/templates/PrintTemplate.h"
#include "common/QxUtilK.h"
#include "settings/fTranslateDlg.h"
#include "settings/uKeyPreview.h"
#include "settings/uTranslate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// edSchnellsucheChange compares the query's text with this constant to see whether the plain list
// is loaded, so the list must be opened with exactly this text.
const QString kPlain = QStringLiteral("SELECT * FROM translate WHERE SWTyp=1");

// A right-button release on the import/export button opens its menu as a click does.
class TRightRelease : public QObject {
public:
    TRightRelease(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            CallGuarded(f_);
            // The release is used up here and does not reach the button; other events pass on.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

// Decides which columns get the trimming OnSetText in SetupFields. Case is ignored in both tests,
// so a column named bezname is left out like BezName.
bool IsMemoColumn(const QString& name)
{
    return name.compare(QLatin1String("BezName"), Qt::CaseInsensitive) != 0 &&
           TranslateColumns().contains(name, Qt::CaseInsensitive);
}

}  // namespace

TfrmTranslate::TfrmTranslate(QWidget* parent) : TForm(parent, QStringLiteral("frmTranslate"))
{
    setProperty("NoTranslate", true);
    SetCaption(QStringLiteral("Translate"));
    qTrans = std::make_unique<TZQuery>();
    qTrans->Name = QStringLiteral("qTrans");
    qTrans->Connection = AppContext().DB;
    qTrans->BeforePost = [](TDataSet* ds) { qryBeforePost(ds); };
    // Gives a new row the value that kPlain selects on; without it the row would be missing from
    // the list after the next reopen.
    qTrans->OnNewRecord = [](TDataSet* ds) { ds->FieldByName(QStringLiteral("SWTyp"))->SetAsInteger(1); };
    qTrans->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qTrans->BeforeDelete = [](TDataSet* ds) { qryBeforeDelete(ds); };
    qTrans->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    dsTrans = new TDataSource(qTrans.get(), QStringLiteral("dsTrans"));
    dsTrans->OnStateChange = [this](TDataSource*) { UpdateButtons(); };

    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [&](QToolButton*& b, const char* name, const QString& text) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(text);
        bar->addWidget(b);
    };
    tool(spTNew, "spTNew", QStringLiteral("Neuer Datensatz"));
    tool(spTSave, "spTSave", QStringLiteral("Speichere Datensatz"));
    tool(spTAbort, "spTAbort", QStringLiteral("Eingabe abbrechen"));
    tool(spTDelete, "spTDelete", QStringLiteral("Lösche Datensatz"));
    auto* lbIDCaption = new QLabel(QStringLiteral("ID:"), this);
    lbIDCaption->setObjectName(QStringLiteral("lbIDCaption"));
    bar->addWidget(lbIDCaption);
    lbID = new QLabel(this);
    lbID->setObjectName(QStringLiteral("lbID"));
    lbID->setMinimumWidth(lbID->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    bar->addWidget(lbID);
    tool(spTPrint, "spTPrint", QStringLiteral("Drucken"));
    tool(spTExp, "spTExp", QStringLiteral("Import/Export"));
    edSchnellsuche = new QLineEdit(this);
    edSchnellsuche->setObjectName(QStringLiteral("edSchnellsuche"));
    edSchnellsuche->setPlaceholderText(QStringLiteral("Fast seek"));
    edSchnellsuche->setMinimumWidth(edSchnellsuche->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    bar->addWidget(edSchnellsuche, 1);
    tool(spFilter, "spFilter", QStringLiteral("Filter"));
    spFilter->setCheckable(true);
    lbSuchIn = new QLabel(QStringLiteral("(DE)"), this);
    lbSuchIn->setObjectName(QStringLiteral("lbSuchIn"));
    bar->addWidget(lbSuchIn);
    lay->addLayout(bar);
    auto* textRow = new QHBoxLayout;
    auto* lbTxt = new QLabel(QStringLiteral("Textfield:"), this);
    lbTxt->setObjectName(QStringLiteral("lbTxt"));
    dbmemTxt = new TDBMemo(this, QStringLiteral("dbmemTxt"));
    dbmemTxt->SetDataSource(dsTrans);
    dbmemTxt->setMaximumHeight(dbmemTxt->fontMetrics().lineSpacing() * 4 + 12);
    lbTxt->setBuddy(dbmemTxt);
    textRow->addWidget(lbTxt, 0, Qt::AlignTop);
    textRow->addWidget(dbmemTxt, 1);
    lay->addLayout(textRow);
    grdTranslate = new TDBGrid(this, QStringLiteral("grdTranslate"));
    grdTranslate->SetDataSource(dsTrans);
    grdTranslate->SetOptions(grdTranslate->Options() | dgRowHighlight | dgAlwaysShowSelection);
    connect(grdTranslate, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        CallGuarded([this, index] {
            if (index.column() >= 0 && index.column() < grdTranslate->Columns().Count())
                grdTranslateCellClick(grdTranslate->Columns()[index.column()]->Field());
        });
    });
    lay->addWidget(grdTranslate, 1);
    auto* bottom = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addStretch();
    bottom->addWidget(btnClose);
    lay->addLayout(bottom);

    popExp = new QMenu(this);
    popExp->setObjectName(QStringLiteral("popExp"));
    mnImport = popExp->addAction(QStringLiteral("Read Language File"));
    mnExport = popExp->addAction(QStringLiteral("Write Language File"));
    popExp->addSeparator();
    mnCopyFrom = popExp->addMenu(QStringLiteral("Copy from >> into column \"Current\""));
    mnCopyInto = popExp->addMenu(QStringLiteral("Copy column \"Current\" into"));
    mnDiff = popExp->addMenu(QStringLiteral("Show difference betreen \"Current\" and"));
    mnClear = popExp->addAction(QStringLiteral("Clear all \"Current\""));
    popExp->addSeparator();
    mnSetLanguage = popExp->addAction(QStringLiteral("Set language in program"));
    connect(mnSetLanguage, &QAction::triggered, this, Guarded([this] {
                if (SetLanguageInProgram) SetLanguageInProgram();
            }));
    const int kind = AppContext().MainKind();
    // The first entry of TranslateColumns is left out; each of the others gets an entry in three
    // submenus. The lambdas copy c, db and kind, since the loop's list is gone when an entry is
    // clicked.
    for (const QString& c : TranslateColumns().mid(1)) {
        TZConnection* db = AppContext().DB;
        connect(mnCopyFrom->addAction(c), &QAction::triggered, this,
                Guarded([this, db, kind, c] { RunColumnCommand([=] { CopyIntoCurrent(*db, kind, c); }); }));
        connect(mnCopyInto->addAction(c), &QAction::triggered, this,
                Guarded([this, db, kind, c] { RunColumnCommand([=] { CopyCurrentInto(*db, kind, c); }); }));
        connect(mnDiff->addAction(c), &QAction::triggered, this, Guarded([this, c] { ShowDifference(c); }));
    }
    connect(mnClear, &QAction::triggered, this, Guarded([this, kind] {
                if (MessageDlg(QStringLiteral("Clear Current"), QStringLiteral("Want you delete all texts from column \"Current\"?"),
                               mtWarning, mbYesNo) != mrYes)
                    return;
                RunColumnCommand([kind] { ClearCurrent(*AppContext().DB, kind); });
            }));
    connect(mnImport, &QAction::triggered, this, Guarded([this] { ImportLanguage(); }));
    connect(mnExport, &QAction::triggered, this, Guarded([this] { ExportLanguage(); }));
    connect(spTExp, &QToolButton::clicked, this, Guarded([this] { spTExpClick(); }));
    // The filter belongs to spTExp and goes with it. A left click comes through clicked, a right
    // one through the filter, and both open the same menu.
    spTExp->installEventFilter(new TRightRelease(spTExp, [this] { spTExpClick(); }));
    connect(spTNew, &QToolButton::clicked, this, Guarded([this] { spTNewClick(); }));
    connect(spTSave, &QToolButton::clicked, this, Guarded([this] { spTSaveClick(); }));
    connect(spTAbort, &QToolButton::clicked, this, Guarded([this] { spTAbortClick(); }));
    connect(spTDelete, &QToolButton::clicked, this, Guarded([this] { spTDeleteClick(); }));
    connect(spTPrint, &QToolButton::clicked, this, Guarded([this] { spTPrintClick(); }));
    new TKeyPreview(this, {{Qt::Key_N, [this] { spTNewClick(); }},
                           {Qt::Key_S, [this] { spTSaveClick(); }},
                           {Qt::Key_A, [this] { spTAbortClick(); }},
                           {Qt::Key_D, [this] { spTDeleteClick(); }},
                           {Qt::Key_P, [this] { spTPrintClick(); }},
                           {Qt::Key_E, [this] { spTExpClick(); }},
                           {Qt::Key_F, [this] {
                                if (edSchnellsuche->isEnabled() && edSchnellsuche->isVisible()) edSchnellsuche->setFocus();
                            }}});
    dsTrans->OnDataChange = [this](TDataSource*, TField*) {
        const bool rows = qTrans->Active() && !qTrans->IsEmpty();
        lbID->setText(rows ? qTrans->FieldByName(QStringLiteral("ID"))->AsString() : QString());
    };
    // textChanged also reports changes made by code, textEdited only typing. So clearing the edit
    // in code starts a search too, unless signals are blocked as in ShowDifference.
    connect(edSchnellsuche, &QLineEdit::textChanged, this, Guarded([this] { edSchnellsucheChange(); }));
    // A typed "*" asks for a pattern: the filter comes on.
    connect(edSchnellsuche, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!spFilter->isChecked() && text.contains(QLatin1Char('*'))) spFilter->setChecked(true);
    });
    connect(edSchnellsuche, &QLineEdit::returnPressed, this, Guarded([this] {
                // Only toggles the button: its toggled signal then runs the search in the other
                // mode.
                spFilter->toggle();
            }));
    connect(spFilter, &QToolButton::toggled, this, Guarded([this] { edSchnellsucheChange(); }));
    grdTranslate->OnTitleClick = [this](TColumn* column) {
        CallGuarded([this, column] {
            SetSearchColumn(column->FieldName());
            // With the filter on, the list is read again for the new column at once. Otherwise the
            // column counts from the next change of the search text.
            if (spFilter->isChecked()) edSchnellsucheChange();
        });
    };
    connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });
    btnClose->setDefault(true);
    for (QToolButton* b : {spTNew, spTSave, spTAbort, spTDelete, spTPrint, spTExp}) b->setEnabled(false);
    resize(1100, 640);
    FormCreated();
    Reopen(kPlain);
}

TfrmTranslate::~TfrmTranslate() = default;

// The list changes its SQL here, so hidden columns, widths and the OnSetText handlers are set up
// again for each list. If param is empty nothing is bound; otherwise value is bound as text.
void TfrmTranslate::Reopen(const QString& sql, const QString& param, const QString& value)
{
    qTrans->Close();
    qTrans->SQL.SetText(sql);
    if (!param.isEmpty()) qTrans->ParamByName(param)->SetAsString(value);
    qTrans->Open();
    SetupFields();
    UpdateButtons();
}

void TfrmTranslate::SetupFields()
{
    for (const char* hidden : {"ID", "SWTyp", "AendDatum", "IDGUID", "IDGUIDT", "Geloescht"})
        if (TField* f = qTrans->FindField(QLatin1String(hidden))) f->SetVisible(false);
    if (TField* f = qTrans->FindField(QStringLiteral("BezName"))) f->SetDisplayWidth(15);
    for (const QString& name : qTrans->FieldNames()) {
        TField* f = qTrans->FieldByName(name);
        // Long texts would make the grid unreadable; the memo shows them whole.
        if (f->DisplayWidth() > 100) f->SetDisplayWidth(30);
        if (!IsMemoColumn(name)) continue;
        // Typed text is kept without surrounding blanks and control characters; nothing left is NULL.
        f->OnSetText = [](TField* field, const QString& text) {
            TDataSet* ds = field->DataSet();
            // A field takes a value only while its row is edited. In browse state the current row
            // is put into edit first, or a row is appended if the list is empty.
            if (ds->State() == dsBrowse) {
                if (ds->IsEmpty()) ds->Append();
                else ds->Edit();
            }
            // Only the ends are trimmed, line breaks inside the text stay: " Save " is stored as
            // "Save".
            const QString t = text.trimmed();
            if (t.isEmpty()) field->Clear();
            else field->SetAsString(t);
        };
    }
    // Only the first open sets the default; after that the column chosen by a cell click survives
    // each Reopen.
    if (dbmemTxt->DataField().isEmpty()) dbmemTxt->SetDataField(QStringLiteral("DE"));
}

void TfrmTranslate::grdTranslateCellClick(TField* field)
{
    if (field) dbmemTxt->SetDataField(field->FieldName());
}

// A pending row is posted before the new one starts. If the post throws, Append is not reached and
// no new row begins.
void TfrmTranslate::spTNewClick()
{
    if (!qTrans->Active()) return;
    if (qTrans->State() != dsBrowse) qTrans->Post();
    qTrans->Append();
}

void TfrmTranslate::spTSaveClick()
{
    if (qTrans->Active() && qTrans->State() != dsBrowse) qTrans->Post();
}

void TfrmTranslate::spTAbortClick()
{
    if (qTrans->Active() && qTrans->State() != dsBrowse) qTrans->Cancel();
}

// With an entry pending this discards the entry and leaves the stored row alone; it takes a second
// call in browse state to delete the row.
void TfrmTranslate::spTDeleteClick()
{
    if (!qTrans->Active()) return;
    if (qTrans->State() != dsBrowse) qTrans->Cancel();
    else if (!qTrans->IsEmpty()) qTrans->Delete();
}

void TfrmTranslate::spTPrintClick()
{
    TRACE(QStringLiteral("TfrmTranslate.spTPrintClick"));
    if (!qTrans->Active() || qTrans->IsEmpty()) return;
    // The configured folder wins, the system's temporary folder is the fallback. The slash is
    // added only if missing, so "/tmp" and "/tmp/" both lead to "/tmp/Translate.htm".
    QString dir = AppContext().TempDir.isEmpty() ? QDir::tempPath() : AppContext().TempDir;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QString file = dir + QStringLiteral("Translate.htm");
    DataSetToHTML(qTrans.get(), QStringLiteral("Vanto Translate"), file);
    OpenPrintedPage(file);
}

void TfrmTranslate::spTExpClick()
{
    // The right-button filter and the E key get here without the button's own enabled check.
    if (!spTExp->isEnabled()) return;
    popExp->popup(spTExp->mapToGlobal(QPoint(0, spTExp->height())));
}

// Refreshing can move the cursor, so the current ID is noted before and looked up after. In an
// empty list there is no ID, the QVariant stays invalid and the lookup is skipped.
void TfrmTranslate::RefreshList()
{
    if (!qTrans->Active()) return;
    const QVariant id = qTrans->IsEmpty() ? QVariant() : qTrans->FieldByName(QStringLiteral("ID"))->Value();
    RefreshQuery(qTrans.get());
    if (id.isValid()) qTrans->Locate(QStringLiteral("ID"), id);
}

// New and delete stay enabled while a row is edited, because spTNewClick posts and spTDeleteClick
// cancels the pending row themselves.
void TfrmTranslate::UpdateButtons()
{
    const bool open = qTrans && qTrans->Active();
    const bool editing = open && qTrans->State() != dsBrowse;
    spTSave->setEnabled(editing);
    spTAbort->setEnabled(editing);
    spTNew->setEnabled(open);
    spTDelete->setEnabled(open);
    spTPrint->setEnabled(open);
    spTExp->setEnabled(open);
}

void TfrmTranslate::SetSearchColumn(const QString& column)
{
    // Only a language column reaches SQL, never a display text.
    searchColumn_ = TranslateColumn(column);
    lbSuchIn->setText(QLatin1Char('(') + searchColumn_ + QLatin1Char(')'));
}

// Works in two modes. With the filter on, each change reads the list again with the text as a
// pattern; without it the list stays complete and the cursor jumps to a match.
void TfrmTranslate::edSchnellsucheChange()
{
    // Any search replaces a difference list, so the check mark that ShowDifference set is taken
    // away.
    mnDiff->menuAction()->setCheckable(false);
    const QString column = SearchColumn();
    const QString text = edSchnellsuche->text();
    if (spFilter->isChecked()) {
        Reopen(TranslateFilterSQL(column, AppContext().MainKind(), !searchColumn_.isEmpty()), QStringLiteral("Like1"),
               TranslateFilterPattern(text));
        return;
    }
    // Other SQL than kPlain is still loaded after a filter, a difference list or a sorted list,
    // and the full list has to come back before Locate can search it. The text is trimmed because
    // a string list may end it with a line break.
    if (qTrans->SQL.Count() > 1 || qTrans->SQL.Text().trimmed() != kPlain)
        Reopen(searchColumn_.isEmpty() ? kPlain : kPlain + QStringLiteral(" ORDER BY ") + TranslateColumnSQL(column, AppContext().MainKind()));
    // An empty search returns to the top. Otherwise the start of a value is enough and case is
    // ignored: "sav" finds "Save".
    if (text.isEmpty()) qTrans->First();
    else qTrans->Locate(column, text, loCaseInsensitive | loPartialKey);
}

// The commands write to the table directly, so the query must be read again to show the result.
// The ID is taken before the command and looked up again after it; if the command throws, neither
// refresh nor lookup happens.
void TfrmTranslate::RunColumnCommand(const std::function<void()>& command)
{
    const QVariant id = qTrans->Active() && !qTrans->IsEmpty() ? qTrans->FieldByName(QStringLiteral("ID"))->Value() : QVariant();
    command();
    RefreshQuery(qTrans.get());
    if (id.isValid()) qTrans->Locate(QStringLiteral("ID"), id);
}

void TfrmTranslate::ShowDifference(const QString& column)
{
    {
        // Both calls would otherwise run edSchnellsucheChange through their signals and load
        // another list first. The blockers end with the inner block, before the reopen.
        const QSignalBlocker b1(spFilter), b2(edSchnellsuche);
        spFilter->setChecked(false);
        edSchnellsuche->clear();
    }
    Reopen(TranslateDifferenceSQL(column, AppContext().MainKind()), QStringLiteral("Bez"), QStringLiteral(""));
    // An action shows a check mark only once it is checkable. The mark stays until
    // edSchnellsucheChange makes the action plain again.
    mnDiff->menuAction()->setCheckable(true);
    mnDiff->menuAction()->setChecked(true);
}

namespace {

// The language and file of an exchange; a name without folder is in the temporary folder.
bool ChooseLanguage(QWidget* owner, const QString& caption, bool import, QString& column, QString& file)
{
    const QString temp = AppContext().TempDir.isEmpty() ? QDir::tempPath() : AppContext().TempDir;
    TfrmTranslateDlg dlg(owner, caption, TranslateColumns(), import, temp);
    if (dlg.ShowModal() != mrOK || dlg.Language().isEmpty()) return false;
    column = dlg.Language();
    file = dlg.edFile->text().trimmed();
    if (file.isEmpty()) return false;
    // For example "de.txt" goes to the temporary folder, while "/data/de.txt" is taken as it
    // stands.
    if (!file.contains(QLatin1Char('/'))) file = QDir(temp).filePath(file);
    return true;
}

}  // namespace

void TfrmTranslate::ExportLanguage()
{
    TRACE(QStringLiteral("TfrmTranslate.ExportLanguage"));
    QString column, file;
    if (!ChooseLanguage(this, QStringLiteral("Export Languagefile"), false, column, file)) return;
    if (QFileInfo::exists(file)) QFile::remove(file);
    ExportLanguageFile(*AppContext().DB, AppContext().DB->Kind(), column, file);
}

void TfrmTranslate::ImportLanguage()
{
    TRACE(QStringLiteral("TfrmTranslate.ImportLanguage"));
    QString column, file;
    if (!ChooseLanguage(this, QStringLiteral("Import Languagefile"), true, column, file) || !QFileInfo::exists(file)) return;
    // Switching the filter off runs edSchnellsucheChange through the toggled signal, so the full
    // list is back before the import starts.
    if (spFilter->isChecked()) spFilter->setChecked(false);
    const QStringList old = ImportLanguageFile(*AppContext().DB, AppContext().DB->Kind(), column, file);
    // The import reports old rows; they are deleted only after two Yes answers. The order of the
    // && means that a No to the first question skips the second.
    if (!old.isEmpty() &&
        MessageDlg(QStringLiteral("Translation Table"),
                   QStringLiteral("Old texts in the Translation table exists.\nWant you delete this texts?"), mtConfirmation,
                   mbYesNo) == mrYes &&
        MessageDlg(QStringLiteral("Sure?"), QStringLiteral("Are you sure?"), mtWarning, mbYesNo) == mrYes)
        DeleteTranslateRows(*AppContext().DB, old);
    Reopen(kPlain);
}

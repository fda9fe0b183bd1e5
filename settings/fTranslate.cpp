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
#include "platform/widgets/DBGrid.h"
#include "settings/uTranslate.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

template <class F>
auto Guarded(F f)
{
    return [f] { CallGuarded(f); };
}

const QString kPlain = QStringLiteral("SELECT * FROM translate WHERE SWTyp=1");

}  // namespace

TfrmTranslate::TfrmTranslate(QWidget* parent) : TForm(parent, QStringLiteral("frmTranslate"))
{
    setProperty("NoTranslate", true);
    SetCaption(QStringLiteral("Translate"));
    qTrans = std::make_unique<TZQuery>();
    qTrans->Name = QStringLiteral("qTrans");
    qTrans->Connection = AppContext().DB;
    qTrans->BeforePost = [](TDataSet* ds) { qryBeforePost(ds); };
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
    tool(spTExp, "spTExp", QStringLiteral("Import/Export"));
    edSchnellsuche = new QLineEdit(this);
    edSchnellsuche->setObjectName(QStringLiteral("edSchnellsuche"));
    edSchnellsuche->setPlaceholderText(QStringLiteral("Fast seek"));
    bar->addWidget(edSchnellsuche, 1);
    tool(spFilter, "spFilter", QStringLiteral("Filter"));
    spFilter->setCheckable(true);
    lbSuchIn = new QLabel(QStringLiteral("(DE)"), this);
    lbSuchIn->setObjectName(QStringLiteral("lbSuchIn"));
    bar->addWidget(lbSuchIn);
    lay->addLayout(bar);
    grdTranslate = new TDBGrid(this, QStringLiteral("grdTranslate"));
    grdTranslate->SetDataSource(dsTrans);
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
    const int kind = DBKind;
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
    connect(spTExp, &QToolButton::clicked, this, [this] { popExp->popup(spTExp->mapToGlobal(QPoint(0, spTExp->height()))); });
    connect(spTNew, &QToolButton::clicked, this, Guarded([this] {
                if (qTrans->State() != dsBrowse) qTrans->Post();
                qTrans->Append();
            }));
    connect(spTSave, &QToolButton::clicked, this, Guarded([this] {
                if (qTrans->State() != dsBrowse) qTrans->Post();
            }));
    connect(spTAbort, &QToolButton::clicked, this, Guarded([this] {
                if (qTrans->State() != dsBrowse) qTrans->Cancel();
            }));
    connect(spTDelete, &QToolButton::clicked, this, Guarded([this] {
                if (qTrans->State() != dsBrowse) qTrans->Cancel();
                else if (!qTrans->IsEmpty()) qTrans->Delete();
            }));
    connect(edSchnellsuche, &QLineEdit::textChanged, this, Guarded([this] { edSchnellsucheChange(); }));
    connect(edSchnellsuche, &QLineEdit::returnPressed, this, Guarded([this] {
                spFilter->toggle();
            }));
    connect(spFilter, &QToolButton::toggled, this, Guarded([this] { edSchnellsucheChange(); }));
    grdTranslate->OnTitleClick = [this](TColumn* column) {
        CallGuarded([this, column] {
            SetSearchColumn(column->FieldName());
            if (spFilter->isChecked()) edSchnellsucheChange();
        });
    };
    connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });
    resize(900, 600);
    FormCreated();
    Reopen(kPlain);
}

TfrmTranslate::~TfrmTranslate() = default;

void TfrmTranslate::Reopen(const QString& sql, const QString& param, const QString& value)
{
    qTrans->Close();
    qTrans->SQL.SetText(sql);
    if (!param.isEmpty()) qTrans->ParamByName(param)->SetAsString(value);
    qTrans->Open();
    for (const char* hidden : {"ID", "SWTyp", "AendDatum", "IDGUID", "IDGUIDT", "Geloescht"})
        if (TField* f = qTrans->FindField(QLatin1String(hidden))) f->SetVisible(false);
    UpdateButtons();
}

void TfrmTranslate::UpdateButtons()
{
    const bool open = qTrans && qTrans->Active();
    const bool editing = open && qTrans->State() != dsBrowse;
    spTSave->setEnabled(editing);
    spTAbort->setEnabled(editing);
    spTNew->setEnabled(open);
    spTDelete->setEnabled(open);
    spTExp->setEnabled(open);
}

void TfrmTranslate::SetSearchColumn(const QString& column)
{
    // Only a language column reaches SQL, never a display text.
    searchColumn_ = TranslateColumn(column);
    lbSuchIn->setText(QLatin1Char('(') + searchColumn_ + QLatin1Char(')'));
}

void TfrmTranslate::edSchnellsucheChange()
{
    mnDiff->menuAction()->setCheckable(false);
    const QString column = SearchColumn();
    const QString text = edSchnellsuche->text();
    if (spFilter->isChecked()) {
        Reopen(TranslateFilterSQL(column, DBKind, !searchColumn_.isEmpty()), QStringLiteral("Like1"),
               TranslateFilterPattern(text));
        return;
    }
    if (qTrans->SQL.Count() > 1 || qTrans->SQL.Text().trimmed() != kPlain)
        Reopen(searchColumn_.isEmpty() ? kPlain : kPlain + QStringLiteral(" ORDER BY ") + TranslateColumnSQL(column, DBKind));
    if (text.isEmpty()) qTrans->First();
    else qTrans->Locate(column, text, loCaseInsensitive | loPartialKey);
}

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
        const QSignalBlocker b1(spFilter), b2(edSchnellsuche);
        spFilter->setChecked(false);
        edSchnellsuche->clear();
    }
    Reopen(TranslateDifferenceSQL(column, DBKind), QStringLiteral("Bez"), QStringLiteral(""));
    mnDiff->menuAction()->setCheckable(true);
    mnDiff->menuAction()->setChecked(true);
}

namespace {

// The language of an exchange: chosen from the columns, then the file.
bool ChooseLanguage(const QString& caption, bool import, QString& column, QString& file)
{
    int index = -1;
    if (!SelectItem(caption, QStringLiteral("Select Language"), TranslateColumns(), index) || index < 0) return false;
    column = TranslateColumns()[index];
    file = QStringLiteral("Lang_") + column + QStringLiteral(".txt");
    return SelectFile(import ? TFileMode::Open : TFileMode::Save, caption, QStringLiteral("Text-Files (*.TXT)|*.txt"), file,
                      AppContext().TempDir, QStringLiteral(".txt"));
}

}  // namespace

void TfrmTranslate::ExportLanguage()
{
    TRACE(QStringLiteral("TfrmTranslate.ExportLanguage"));
    QString column, file;
    if (!ChooseLanguage(QStringLiteral("Export Languagefile"), false, column, file)) return;
    ExportLanguageFile(*AppContext().DB, DBKind, column, file);
}

void TfrmTranslate::ImportLanguage()
{
    TRACE(QStringLiteral("TfrmTranslate.ImportLanguage"));
    QString column, file;
    if (!ChooseLanguage(QStringLiteral("Import Languagefile"), true, column, file) || !QFileInfo::exists(file)) return;
    if (spFilter->isChecked()) spFilter->setChecked(false);
    const QStringList old = ImportLanguageFile(*AppContext().DB, DBKind, column, file);
    if (!old.isEmpty() &&
        MessageDlg(QStringLiteral("Translation Table"),
                   QStringLiteral("Old texts in the Translation table exists.\nWant you delete this texts?"), mtConfirmation,
                   mbYesNo) == mrYes &&
        MessageDlg(QStringLiteral("Sure?"), QStringLiteral("Are you sure?"), mtWarning, mbYesNo) == mrYes)
        DeleteTranslateRows(*AppContext().DB, old);
    Reopen(kPlain);
}

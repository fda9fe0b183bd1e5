/*
 * Lists the variants whose technical data hold a chosen field and collects that field's distinct
 * values for a listener. The field box, the two bounds and the package boxes feed one
 * recomputation, cboTecDataChange, which refills values_, reopens qVari behind the grid and hands
 * the numbers to UpdateWerte. FillCases rebuilds the package boxes when the field differs from
 * lastCaseField_, and panTypCaseResize places them in columns. filling_ mutes the field box while
 * FormShow reloads its names. The chosen field is read from the layout file at the first show and
 * written back by the destructor.
 */
#include "extras/fClacW.h"

#include "common/FieldTexts.h"
#include "common/GridContext.h"
#include "db/Navigate.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "parts/uBauteil.h"
#include "parts/uTecData.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// FormShow reads and StoreField writes under this one key; with another key a field stored earlier
// would no longer be found.
const QString kLayoutKey = QStringLiteral("frmClacW.WertSelect");

}  // namespace

TfrmClacW::TfrmClacW(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frmClacW")), db_(db)
{
    setWindowFlags(Qt::Window);
    SetCaption(QStringLiteral("Werte Auswahl"));
    auto* lay = new QVBoxLayout(this);

    top_ = new QWidget(this);
    top_->setObjectName(QStringLiteral("panTop"));
    auto* g = new QGridLayout(top_);
    g->setContentsMargins(0, 0, 0, 0);
    cboTecData = new QComboBox(top_);
    cboTecData->setObjectName(QStringLiteral("cboTecData"));
    cboTecData->setMaxVisibleItems(24);
    cboTecData->setMinimumWidth(220);
    cboTecData->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edMin = new QLineEdit(top_);
    edMin->setObjectName(QStringLiteral("edMin"));
    edMax = new QLineEdit(top_);
    edMax->setObjectName(QStringLiteral("edMax"));
    for (QLineEdit* e : {edMin, edMax}) {
        e->setMaximumWidth(110);
        e->setToolTip(QStringLiteral("z.B. 4,7k oder 100n"));
    }
    auto label = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, top_);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(label(QStringLiteral("Auswahl TecData Feld für Wert:"), cboTecData), 0, 0);
    g->addWidget(cboTecData, 1, 0);
    g->addWidget(label(QStringLiteral("Min Wert"), edMin), 0, 1);
    g->addWidget(edMin, 1, 1);
    g->addWidget(label(QStringLiteral("Max Wert"), edMax), 0, 2);
    g->addWidget(edMax, 1, 2);
    g->setColumnStretch(3, 1);
    lay->addWidget(top_);

    auto* middle = new QHBoxLayout;
    qVari = CreateROQuery(db_);
    qVari->Name = QStringLiteral("qVari");
    // The data source holds a bare pointer to qVari. dsVari_ is declared after qVari in the class,
    // so it is destroyed first and never points to a dead query.
    dsVari_ = std::make_unique<TDataSource>(qVari.get(), QStringLiteral("dsVari"));
    grdWBaut = new TDBGrid(this, QStringLiteral("grdWBaut"));
    grdWBaut->SetDataSource(dsVari_.get());
    grdWBaut->SetReadOnly(true);
    grdWBaut->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdWBautDblClick(); }); };
    middle->addWidget(grdWBaut, 1);

    panTypCase = new QWidget(this);
    panTypCase->setObjectName(QStringLiteral("panTypCase"));
    auto* pl = new QVBoxLayout(panTypCase);
    pl->setContentsMargins(0, 0, 0, 0);
    chkTypCase = new QGroupBox(QStringLiteral("Filter Gehäuse"), panTypCase);
    chkTypCase->setObjectName(QStringLiteral("chkTypCase"));
    caseLayout_ = new QGridLayout(chkTypCase);
    caseLayout_->setVerticalSpacing(3);
    pl->addWidget(chkTypCase);
    pl->addStretch(1);
    middle->addWidget(panTypCase);
    lay->addLayout(middle, 1);

    btnClose = new QPushButton(QStringLiteral("&Schließe"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(btnClose, 0, Qt::AlignRight);

    setTabOrder(cboTecData, edMin);
    setTabOrder(edMin, edMax);
    setTabOrder(edMax, grdWBaut);
    setTabOrder(grdWBaut, btnClose);

    // Clearing and refilling the box in FormShow also changes the index, so without the filling_
    // test each reload would run the queries on half-built contents.
    connect(cboTecData, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) CallGuarded([this] { cboTecDataChange(); });
    });
    // textChanged comes with every keystroke and also with a setText from code, so the list
    // follows the bounds while they are being typed.
    for (QLineEdit* e : {edMin, edMax})
        connect(e, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { cboTecDataChange(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    resize(900, 520);
    // Qt holds back the resize event of a window that is not shown yet, so the package panel gets
    // its first width by a direct call.
    panTypCaseResize();
    FormCreated();
}

TfrmClacW::~TfrmClacW()
{
    // The chosen field is kept for the next run.
    CallGuarded([this] { StoreField(); });
    // The grid is a child widget and is deleted only by the base class, after qVari and dsVari_
    // are gone; it must let go of the data source here.
    grdWBaut->SetDataSource(nullptr);
}

QString TfrmClacW::LayoutFile() const { return TableFile.isEmpty() ? GridContext().TableFile : TableFile; }

void TfrmClacW::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    CallGuarded([this] { FormShow(); });
}

void TfrmClacW::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    panTypCaseResize();
}

// Runs at each show event, because the list of field names may have grown or shrunk since. The
// selection is carried over by name, not by index.
void TfrmClacW::FormShow()
{
    TRACE("TfrmClacW.FormShow");
    const QString current = cboTecData->currentText();
    QString wanted = current;
    // The stored field counts only at the first show and only while nothing is chosen; later an
    // emptied box stays empty.
    if (wanted.isEmpty() && !shownOnce_) {
        const QString file = LayoutFile();
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            TStringList list;
            LoadStringsUTF8(list, file);
            wanted = list.Values(kLayoutKey);
        }
    }
    shownOnce_ = true;
    filling_ = true;
    cboTecData->clear();
    cboTecData->addItem(QString());  // no field chosen
    if (db_ && db_->Connected()) cboTecData->addItems(ReadTecDataDefs(db_));
    // Index 0 is the blank entry. A name that is no longer in the list gives -1, which std::max
    // turns into 0. If a field had been chosen before, the recomputation below still runs and
    // empties the grid and the values.
    const int at = wanted.isEmpty() ? -1 : cboTecData->findText(wanted);
    cboTecData->setCurrentIndex(std::max(at, 0));
    filling_ = false;
    // The names may have changed meanwhile; recompute for what is chosen now.
    if (at > 0 || !current.isEmpty()) cboTecDataChange();
}

QList<qint64> TfrmClacW::CheckedPackages() const
{
    QList<qint64> ids;
    for (QCheckBox* c : TypCaseItems)
        if (c->isChecked()) ids << c->property("ID").toLongLong();
    return ids;
}

// Values and query are cleared before the first test, so a blank field or a lost connection leaves
// an empty list instead of the results of the previous field.
void TfrmClacW::cboTecDataChange()
{
    TRACE("TfrmClacW.cboTecDataChange");
    values_.clear();
    qVari->Close();
    const QString field = cboTecData->currentText();
    if (field.isEmpty() || !db_ || !db_->Connected()) return;
    CheckClacWField(db_, field);
    const TClacWFilter filter{field, edMin->text().trimmed(), edMax->text().trimmed()};
    const int kind = db_->Kind();
    // The boxes are rebuilt for a new field only; new bounds keep them. This also matters for the
    // boxes' own click handler, which ends up here: the field is then unchanged, so the clicked
    // box is not deleted inside its own signal.
    if (field != lastCaseField_) FillCases(field);
    // The values depend on field and bounds but not on the packages: ticking a package narrows the
    // grid, while the collected values stay as they are.
    values_ = ClacWValues(db_, filter);
    const QList<qint64> packages = CheckedPackages();
    // The statement and both bind calls must get the same kind, filter and packages, since the
    // parameters bound afterwards are those the generated text contains.
    qVari->SQL.Clear();
    for (const QString& line : ClacWVariSQL(kind, filter, packages)) qVari->SQL.Add(line);
    ClacWBind(*qVari, kind, filter);
    ClacWBindPackages(*qVari, packages);
    qVari->Open();
    DecorateFields(field);
    // An empty result is not passed on, so the receiver is never called with an empty list.
    if (!values_.isEmpty() && UpdateWerte) {
        QVector<double> list;
        list.reserve(values_.size());
        for (const TValues& v : std::as_const(values_)) list << v.Value;
        UpdateWerte(list);
    }
}

void TfrmClacW::FillCases(const QString& field)
{
    // The checked packages stay checked by name, also for another field.
    QStringList checked;
    for (QCheckBox* c : TypCaseItems)
        if (c->isChecked()) checked << c->text();
    chkTypCase->setUpdatesEnabled(false);
    // Deleting a check box also takes it out of its parent and its layout. The ticked names had to
    // be read before this.
    qDeleteAll(TypCaseItems);
    TypCaseItems.clear();
    const TClacWFilter filter{field, edMin->text().trimmed(), edMax->text().trimmed()};
    for (const auto& [id, name] : ClacWPackages(db_, filter)) {
        // Ticks are carried over by the shown text, so the replacement caption for ID 0 has to be
        // settled before checked is searched; the entry without a package then keeps its tick too.
        const QString text = id == 0 && name.isEmpty() ? QStringLiteral("(ohne Gehäuse)") : name;
        auto* c = new QCheckBox(text, chkTypCase);
        c->setObjectName(QStringLiteral("chkTypCase%1").arg(TypCaseItems.size()));
        c->setProperty("ID", id);
        c->setChecked(checked.contains(text));
        connect(c, &QCheckBox::clicked, this, [this] { CallGuarded([this] { cboTecDataChange(); }); });
        TypCaseItems << c;
    }
    chkTypCase->setUpdatesEnabled(true);
    // Set only after the boxes exist. If reading the packages fails, the old name stays and the
    // next change tries again.
    lastCaseField_ = field;
    // The new boxes are not in the layout yet; this call puts them there.
    panTypCaseResize();
}

// Needs the open query, because it works on the fields of the current result, and is repeated
// after each open. Fields missing from the result are skipped.
void TfrmClacW::DecorateFields(const QString& field)
{
    auto f = [this](const char* n) { return qVari->FindField(QLatin1String(n)); };
    if (TField* v = f("TD_Wert")) {
        v->SetDisplayLabel(field);
        v->SetDisplayWidth(12);
        v->SetAlignment(TAlignment::taRightJustify);
        // The name is captured by value, as the handler is called during later painting, when the
        // parameter no longer exists.
        v->OnGetText = [field](TField* t, QString& text, bool) {
            text = t->IsNull() ? QString() : TecDataShowValue(field, t->AsString());
        };
    }
    if (TField* s = f("Status")) s->OnGetText = [](TField* t, QString& text, bool) { text = BVariStatusText(t->Value()); };
    if (TField* s = f("SMD")) s->OnGetText = qJaNeinGetText;
    if (TField* s = f("Bemerkung")) s->OnGetText = qBeschreibungGetText;
    if (TField* s = f("BWare"))
        s->OnGetText = [](TField* t, QString& text, bool) {
            const int i = t->IsNull() ? 0 : t->AsInteger();
            if (i == 0) return text.clear();
            // The stored number counts from 1: 2 shows items[1]. Null and 0 show nothing, and a
            // number outside the list is shown as it is.
            const QStringList items = LangItems(LangConstRaw(67));
            text = i > 0 && i <= items.size() ? items[i - 1] : QString::number(i);
        };
    // The value, the part, the variant and its package first; keys, references
    // and stamps say nothing here (the column menu shows them again).
    int at = 1;
    for (const char* n : {"Bauteil", "Bezeichnung", "Gehause"})
        if (TField* s = f(n)) {
            s->SetDisplayWidth(18);
            qVari->MoveField(s, at++);
        }
    for (int k = 0; k < qVari->FieldCount(); ++k) {
        TField* s = qVari->Fields(k);
        const QString n = s->FieldName();
        if (n == QLatin1String("ID") || n.endsWith(QLatin1String("_ID")) || n.startsWith(QLatin1String("IDGUID")) ||
            n == QLatin1String("TecData"))
            s->SetVisible(false);
    }
}

void TfrmClacW::grdWBautDblClick()
{
    TRACE("TfrmClacW.grdWBautDblClick");
    if (!qVari->Active() || qVari->IsEmpty()) return;
    Navigator().Go(TNavTarget::Variant, qVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                   qVari->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
}

// Fills column by column. With a font height of 15 and 20 boxes, one column wants 20 * 20 + 40 =
// 440 pixels. At a panel height of 300 the loop tries (20 * 18 + 40) / n: 400 is too much, 200
// fits, so there are 2 columns of 10 rows and box 13 lands in row 3, column 1.
void TfrmClacW::panTypCaseResize()
{
    // A resize may arrive before the constructor has made the layout.
    if (!caseLayout_) return;
    for (QCheckBox* c : TypCaseItems) caseLayout_->removeWidget(c);
    const QFontMetrics fm(panTypCase->font());
    const int h = fm.height();
    const int items = int(TypCaseItems.size());
    int w = 0;
    for (QCheckBox* c : TypCaseItems) w = std::max(w, fm.horizontalAdvance(c->text()));
    const int panelHeight = std::max(panTypCase->height(), height() - top_->height() - btnClose->height() - 40);
    // As many columns as the panel's height needs, at most six.
    int columns = 1;
    if (panelHeight < items * (h + 5) + 40) {
        columns = 6;
        for (int n = 1; n <= 5; ++n)
            if (panelHeight >= (items * (h + 3) + 40) / n) {
                columns = n;
                break;
            }
    }
    const int rows = items ? (items + columns - 1) / columns : 0;
    for (int k = 0; k < items; ++k) caseLayout_->addWidget(TypCaseItems[k], k % std::max(rows, 1), k / std::max(rows, 1));
    int width = w;
    const int captionWidth = fm.horizontalAdvance(chkTypCase->title()) - 34;
    if (columns == 1 || w == 0) width = std::max(w, captionWidth);
    // Two columns with a widest text of 90 need 2 * (90 + 18) + 44 = 260 pixels; the group's title
    // plus 40 is the lower limit.
    panTypCase->setFixedWidth(std::max(columns * (width + 18) + 44, fm.horizontalAdvance(chkTypCase->title()) + 40));
}

void TfrmClacW::btnCloseClick() { close(); }

void TfrmClacW::StoreField()
{
    const QString file = LayoutFile();
    const QString field = cboTecData->currentText();
    // A blank choice is not stored, so the field kept earlier survives.
    if (file.isEmpty() || field.isEmpty()) return;
    const QFileInfo info(file);
    if (info.exists() && !info.isWritable()) return;
    TStringList list;
    // The file is loaded first because saving writes the whole list; entries under other keys
    // would be lost otherwise.
    if (info.exists()) LoadStringsUTF8(list, file);
    if (list.Values(kLayoutKey) == field) return;
    list.SetValues(kLayoutKey, field);
    SaveStringsUTF8(list, file);
}

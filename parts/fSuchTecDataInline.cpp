/*
 * Turns one filter row into SQL that reads a named value out of a JSON column, as a result column
 * or as conditions, for several database kinds. Free functions build the expression in steps: take
 * the value out, strip JSON quotes, turn the decimal comma into a point, cast. The frame's
 * controls supply the field name, the mode and the bounds. SQLLines writes the text and SetParams
 * binds the values afterwards, so both must see the same FilterIndex, kind and control state;
 * GetSQL runs the two in that order.
 */
#include "parts/fSuchTecDataInline.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "parts/uTecData.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>

namespace {

bool HasQuoteOrBackslash(const QString& s)
{
    return s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\'')) || s.contains(QLatin1Char('\\'));
}

const QString& CheckedJsonName(const QString& name)
{
    if (name.isEmpty() || HasQuoteOrBackslash(name))
        throw EDatabaseError(QStringLiteral("Ungültiger Feldname für technische Daten: ") + name);
    return name;
}

// Firebird 3 has no JSON functions: the value of a key at the top of the
// object is cut out with SUBSTRING ... SIMILAR, a quoted text first, else a
// bare number or word. The key reaches the pattern with SIMILAR's special
// characters escaped by '!' ("Spannung [V]" -> "Spannung ![V!]").
QString FirebirdJsonSimilarKey(const QString& name)
{
    // The escape character '!' is in the list itself: a key "Ein!" becomes "Ein!!", or else its
    // '!' would escape whatever follows in the pattern.
    static const QString special = QStringLiteral("[]()|^-+*%_?{}!");
    QString out;
    for (const QChar c : name) {
        if (special.contains(c)) out += QLatin1Char('!');
        out += c;
    }
    return out;
}

// key is an SQL expression, a quoted literal or a cast parameter, and stands in both cuts. From
// {"Strom": 2.5} the first cut finds no opening quote after the colon and yields NULL, so COALESCE
// takes the second, which gives 2.5; from {"Strom": "2,5"} the first gives 2,5.
QString FirebirdJsonValue(const QString& column, const QString& key)
{
    // The !" marks in the third argument fence off the part SUBSTRING returns. The arguments go in
    // with one arg call, which does not scan inserted text again, so a % in the pattern is not
    // taken for a place marker.
    const QString cut = QStringLiteral("CAST(SUBSTRING(%1 SIMILAR '%\"' || %2 || '%3' ESCAPE '!') AS VARCHAR(4000))");
    // \_ stands for a backslash and the character after it, so an escaped quote does not end the
    // text; the backslash stays in the result. The bare form stops at brackets and braces, so a
    // nested object or array reads as NULL.
    return QStringLiteral("COALESCE(") + cut.arg(column, key, QStringLiteral("\"[[:WHITESPACE:]]*:[[:WHITESPACE:]]*\"!\"([^\"\\]|\\_)*!\"\"%")) +
           QStringLiteral(", ") + cut.arg(column, key, QStringLiteral("\"[[:WHITESPACE:]]*:[[:WHITESPACE:]]*!\"[^\"{}![!],[:WHITESPACE:]]+!\"%")) + QLatin1Char(')');
}

}  // namespace

QString TecSQLJsonValue(int kind, const QString& column, const QString& name)
{
    const QString& n = CheckedJsonName(name);
    if (kind == 1) return QStringLiteral("JSON_EXTRACT(%1, '$.\\\"%2\\\"')").arg(column, n);
    if (kind == 3) return QStringLiteral("%1 ->> '%2'").arg(column, n);
    if (IsMsSQLKind(kind)) return QStringLiteral("JSON_VALUE(%1, '$.\"%2\"')").arg(column, n);
    if (kind == 2) return FirebirdJsonValue(column, QLatin1Char('\'') + FirebirdJsonSimilarKey(n) + QLatin1Char('\''));
    return QStringLiteral("JSON_EXTRACT(%1, '$.\"%2\"')").arg(column, n);
}

// TecSQLJsonPath makes what the parameter has to hold: the bare key for kind 3, the escaped
// pattern key for kind 2, a path such as $."Strom" otherwise.
QString TecSQLJsonValueParam(int kind, const QString& column, const QString& paramName)
{
    if (kind == 3) return QStringLiteral("%1 ->> :%2").arg(column, paramName);
    if (IsMsSQLKind(kind)) return QStringLiteral("JSON_VALUE(%1, :%2)").arg(column, paramName);
    if (kind == 2) return FirebirdJsonValue(column, QStringLiteral("CAST(:%1 AS VARCHAR(1000))").arg(paramName));
    return QStringLiteral("JSON_EXTRACT(%1, :%2)").arg(column, paramName);
}

QString TecSQLJsonPath(int kind, const QString& name)
{
    if (kind == 3) return name;
    if (kind == 2) return FirebirdJsonSimilarKey(CheckedJsonName(name));
    return QStringLiteral("$.\"") + CheckedJsonName(name) + QLatin1Char('"');
}

bool TecSQLBindsPath(int kind) { return kind >= 0 && kind <= 3; }

// On kind 1 JSON_EXTRACT yields JSON, so a text arrives with its quotes, which would spoil
// comparisons and the number cast.
QString TecSQLJsonUnquote(int kind, const QString& x)
{
    return kind == 1 ? QStringLiteral("JSON_UNQUOTE(") + x + QLatin1Char(')') : x;
}

// x must already use a decimal point; TecSQLField sees to that. The patterns of kinds 2 and 3 let
// "2.5", ".5" and "-1.5e3" through, while "12 V" and "2,5" read as NULL.
QString TecSQLCastDouble(int kind, const QString& x)
{
    switch (kind) {
    case 0:
        return QStringLiteral("CAST(%1 AS DOUBLE)").arg(x);
    case 1:
        return QStringLiteral("(%1 + 0.0)").arg(x);
    case 3:
        // A stored text that is no number would stop the whole query with a cast error:
        // it reads as NULL instead. No "?" in the pattern: it would read as a placeholder.
        return QStringLiteral("CAST(CASE WHEN %1 ~ '^\\s*[-+]{0,1}([0-9]+[.]{0,1}[0-9]*|[.][0-9]+)([eE][-+]{0,1}[0-9]+){0,1}\\s*$' "
                              "THEN %1 END AS DOUBLE PRECISION)")
            .arg(x);
    case 2:
        // As on PostgreSQL, a text that is no number reads as NULL, not as a cast error.
        return QStringLiteral("CASE WHEN %1 SIMILAR TO '[ ]*[-+]{0,1}([0-9]+[.]{0,1}[0-9]*|[.][0-9]+)([eE][-+]{0,1}[0-9]+){0,1}[ ]*' "
                              "THEN CAST(%1 AS DOUBLE PRECISION) END")
            .arg(x);
    case 4:
    case 5:
        return QStringLiteral("TRY_CAST(%1 AS DOUBLE PRECISION)").arg(x);
    case 6:
    case 7:
        return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(x);
    default:
        return QStringLiteral("CONVERT(%1, DOUBLE)").arg(x);
    }
}

QString TecSQLReplace(const QString& x, const QString& from, const QString& to)
{
    return QStringLiteral("REPLACE(%1,'%2','%3')").arg(x, from, to);
}

// Uses either pathParam or name, never both; where the path is bound, the caller must bind
// pathParam to TecSQLJsonPath of the same name. In number mode a stored "2,5" is taken out,
// unquoted, turned into 2.5 and cast. Text mode leaves the comma alone.
QString TecSQLField(int kind, const QString& column, const QString& name, const QString& pathParam, bool number)
{
    const QString value = TecSQLBindsPath(kind) ? TecSQLJsonValueParam(kind, column, pathParam) : TecSQLJsonValue(kind, column, name);
    const QString text = TecSQLJsonUnquote(kind, value);
    return number ? TecSQLCastDouble(kind, TecSQLReplace(text, QStringLiteral(","), QStringLiteral("."))) : text;
}

double TecFilterNumber(const QString& typed) { return StrToFloatAnySep(ParseSIValue(typed), 0); }

// ---- frame -----------------------------------------------------------------------

TfrmSuchTecDataInline::TfrmSuchTecDataInline(QWidget* owner) : TForm(owner, QStringLiteral("frmSuchTecDataInline_Lng"))
{
    if (owner) setWindowFlags(Qt::Widget);
    setFixedHeight(29);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(4);
    spDel = new QToolButton(this);
    spDel->setObjectName(QStringLiteral("spDel"));
    spDel->setToolTip(QStringLiteral("Entfernen"));
    spDel->setText(QStringLiteral("✕"));
    spDel->setFixedSize(22, 22);
    cboParam = new QComboBox(this);
    cboParam->setObjectName(QStringLiteral("cboParam"));
    cboParam->setEditable(false);
    cboParam->setMaxVisibleItems(20);
    cboParam->setFixedWidth(138);
    rbZahl = new QRadioButton(QStringLiteral("Zahl"), this);
    rbZahl->setObjectName(QStringLiteral("rbZahl"));
    rbZahl->setChecked(true);
    rbText = new QRadioButton(QStringLiteral("Text"), this);
    rbText->setObjectName(QStringLiteral("rbText"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(68);
        return e;
    };
    auto label = [this](const char* name, const QString& caption, QLineEdit* buddy) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    edVon = edit("edVon");
    edGleich = edit("edGleich");
    edBis = edit("edBis");
    lbVon = label("lbVon", QStringLiteral(">="), edVon);
    lbGleich = label("lbGleich", QStringLiteral("="), edGleich);
    lbBis = label("lbBis", QStringLiteral("<="), edBis);
    chkAktiv = new QCheckBox(QStringLiteral("Aktiv"), this);
    chkAktiv->setObjectName(QStringLiteral("chkAktiv"));
    chkAktiv->setChecked(true);
    h->addWidget(spDel);
    h->addWidget(cboParam);
    h->addWidget(rbZahl);
    h->addWidget(rbText);
    for (QWidget* w : {static_cast<QWidget*>(lbVon), static_cast<QWidget*>(edVon), static_cast<QWidget*>(lbGleich),
                       static_cast<QWidget*>(edGleich), static_cast<QWidget*>(lbBis), static_cast<QWidget*>(edBis)})
        h->addWidget(w);
    h->addWidget(chkAktiv);
    h->addStretch(1);
    edVon->installEventFilter(this);

    auto change = [this] { CallGuarded([this] { SuchChange(); }); };
    connect(cboParam, &QComboBox::currentIndexChanged, this, change);
    // A mode switch toggles both buttons, one off and one on; reacting to the one switched on
    // gives the host one change instead of two.
    connect(rbZahl, &QRadioButton::toggled, this, [this, change](bool on) {
        if (on) change();
    });
    connect(rbText, &QRadioButton::toggled, this, [this, change](bool on) {
        if (on) change();
    });
    for (QLineEdit* e : {edVon, edGleich, edBis}) connect(e, &QLineEdit::textChanged, this, change);
    connect(chkAktiv, &QCheckBox::toggled, this, change);
    connect(spDel, &QToolButton::clicked, this, [this] { CallGuarded([this] { spDelClick(); }); });

    if (AppContext().DB || DefaultConnection()) CallGuarded([this] { LoadFieldNames(); });
    FormCreated();
    setObjectName(QStringLiteral("frmSuchTecDataInline"));
}

TfrmSuchTecDataInline::~TfrmSuchTecDataInline() = default;

void TfrmSuchTecDataInline::LoadFieldNames(TZConnection* connection)
{
    TZConnection* db = connection ? connection : AppContext().DB ? AppContext().DB : DefaultConnection();
    known_ = ReadTecDataDefs(db);
    // The first item added to an empty box becomes current; with signals blocked this does not
    // reach SuchChange. The last line restores the choice, or sets -1 when there was none or its
    // name is gone, and the host is not told.
    const QSignalBlocker b(cboParam);
    const QString chosen = cboParam->currentText();
    cboParam->clear();
    cboParam->addItems(known_);
    cboParam->setCurrentIndex(chosen.isEmpty() ? -1 : cboParam->findText(chosen));
}

// Worked out anew on each call, so Kind must not change between building the text and SetParams,
// or the parameter no longer fits the expression.
int TfrmSuchTecDataInline::kind() const { return Kind >= 0 ? Kind : AppContext().MainKind(); }

QString TfrmSuchTecDataInline::FieldName() const { return cboParam->currentIndex() < 0 ? QString() : cboParam->currentText(); }

bool TfrmSuchTecDataInline::NameUsable() const
{
    const QString n = FieldName();
    if (n.isEmpty() || HasQuoteOrBackslash(n)) return false;
    // Where the path goes into the text, only a name of the field definitions.
    return TecSQLBindsPath(kind()) || known_.contains(n);
}

QString TfrmSuchTecDataInline::TextExpr(const QString& prefix) const
{
    return TecSQLField(kind(), prefix + QStringLiteral("TecData"), FieldName(), PathParam(), false);
}

QString TfrmSuchTecDataInline::NumberExpr(const QString& prefix) const
{
    return TecSQLField(kind(), prefix + QStringLiteral("TecData"), FieldName(), PathParam(), true);
}

// "Spannung [V]" becomes "Spannung_V" and "Höhe" becomes "Hhe". Trimming comes after the filter
// because a dropped character can leave a blank at the edge: "° C" gives " C", then "C". Different
// names may end alike.
QString TfrmSuchTecDataInline::GetSpalte() const
{
    QString out;
    for (const QChar c : FieldName())
        if (c == QLatin1Char(' ') || (c.unicode() < 128 && c.isLetterOrNumber())) out += c;
    return out.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// chkAktiv and the bounds play no part, so the column stays while the filter is off. Where the
// kind binds the path, the caller has to run SetParams even if the row adds no conditions.
QString TfrmSuchTecDataInline::GetSpalteSQL(const QString& alias, const QString& prefix) const
{
    TRACE(QStringLiteral("TfrmSuchTecDataInline.GetSpalteSQL(") + alias + QLatin1Char(')'));
    if (!NameUsable()) return {};
    CheckIdentifier(alias);
    return (rbZahl->isChecked() ? NumberExpr(prefix) : TextExpr(prefix)) + QStringLiteral(" AS ") + alias;
}

bool TfrmSuchTecDataInline::FilterActive() const
{
    return chkAktiv->isChecked() && !FieldName().isEmpty() &&
           (!edVon->text().trimmed().isEmpty() || !edGleich->text().trimmed().isEmpty() ||
            !edBis->text().trimmed().isEmpty());
}

// The lines begin with AND, so the query's text must already end inside a WHERE clause. With
// FilterIndex 2 a lower bound gives " AND (... >= :TCV2 )". A record without the field yields NULL
// and meets none of the conditions. In text mode the bounds compare as texts, where "10" comes
// before "9".
QStringList TfrmSuchTecDataInline::SQLLines(const QString& prefix) const
{
    QStringList lines;
    if (!chkAktiv->isChecked() || !NameUsable()) return lines;
    const QString n = QString::number(FilterIndex);
    const bool number = rbZahl->isChecked();
    const QString e = number ? NumberExpr(prefix) : TextExpr(prefix);
    if (!edVon->text().trimmed().isEmpty()) lines << QStringLiteral(" AND (%1 >= :TCV%2 )").arg(e, n);
    if (!edGleich->text().trimmed().isEmpty())
        lines << (number ? QStringLiteral(" AND (%1 = :TCG%2 )").arg(e, n)
                         : QStringLiteral(" AND (%1 LIKE :TCG%2 )").arg(TextExpr(prefix), n));
    if (!edBis->text().trimmed().isEmpty()) lines << QStringLiteral(" AND (%1 <= :TCB%2 )").arg(e, n);
    return lines;
}

void TfrmSuchTecDataInline::SetParams(TZAbstractQuery* query) const
{
    const QString n = QString::number(FilterIndex);
    const bool number = rbZahl->isChecked();
    auto bind = [&](const QString& name, const QVariant& v) {
        if (TParam* p = query->Params.FindParam(name)) p->SetValue(v);
    };
    if (NameUsable() && TecSQLBindsPath(kind())) bind(PathParam(), TecSQLJsonPath(kind(), FieldName()));
    const struct {
        QLineEdit* edit;
        const char* param;
    } inputs[] = {{edVon, "TCV"}, {edGleich, "TCG"}, {edBis, "TCB"}};
    for (const auto& in : inputs) {
        const QString typed = ParseSIValue(in.edit->text().trimmed());
        if (typed.isEmpty()) continue;
        QVariant v;
        // In text mode the exact value is compared with LIKE, so "M*" is bound as "M%"; the two
        // bounds keep a star as typed. In number mode an input that is no number binds 0.
        if (number) v = TecFilterNumber(typed);
        else v = in.edit == edGleich ? QString(typed).replace(QLatin1Char('*'), QLatin1Char('%')) : typed;
        bind(QLatin1String(in.param) + n, v);
    }
}

// The text goes in first, as SetParams binds what it finds in the query. Without conditions the
// method returns before SetParams, so a path parameter used by a result column is left to the
// caller.
QString TfrmSuchTecDataInline::GetSQL(TZAbstractQuery* query, const QString& prefix) const
{
    const QStringList lines = SQLLines(prefix);
    if (lines.isEmpty()) return {};
    query->SQL.AddStrings(lines);
    SetParams(query);
    return lines.join(QString());
}

// The mode is captured at creation: switching the radio buttons later changes neither the field's
// type nor its display.
TField* TfrmSuchTecDataInline::CreateTDField(TDataSet* dataset, int position) const
{
    if (FieldName().isEmpty()) return nullptr;
    const bool number = rbZahl->isChecked();
    TField* f = dataset->AddField(QStringLiteral("TD_") + GetSpalte(), number ? TFieldType::ftFloat : TFieldType::ftString);
    f->SetDisplayLabel(FieldName());
    dataset->MoveField(f, position);
    f->OnGetText = [this, number](TField* field, QString& text, bool) {
        if (field->IsNull()) return text.clear();
        text = field->AsString();
        if (!number) return;
        bool ok = false;
        const double v = field->Value().toDouble(&ok);
        if (!ok) return;
        // Fixed notation avoids an exponent, and 18 decimals keep small values such as 1e-12. The
        // zeros then go: 2.5 ends as "2.5", and 100 passes "100." on its way to "100".
        QString plain = QString::number(v, 'f', 18);
        if (plain.contains(QLatin1Char('.'))) {
            while (plain.endsWith(QLatin1Char('0'))) plain.chop(1);
            if (plain.endsWith(QLatin1Char('.'))) plain.chop(1);
        }
        plain.replace(QLatin1Char('.'), QLocale().decimalPoint());
        text = FormatSIValue(plain, IsSIPrefixUnit(field->DisplayLabel()));
    };
    return f;
}

void TfrmSuchTecDataInline::TDFieldGetText(TField* field, QString& text) const
{
    if (field->OnGetText) field->OnGetText(field, text, true);
    else text = field->IsNull() ? QString() : field->AsString();
}

void TfrmSuchTecDataInline::SuchChange()
{
    if (OnFilterChange) OnFilterChange(this);
}

// Runs inside the button's clicked signal, so a host that drops the frame here has to use
// deleteLater rather than delete.
void TfrmSuchTecDataInline::spDelClick()
{
    if (OnFilterRemove) OnFilterRemove(this, FilterIndex);
}

// In number mode the lower bound takes digits, the listed letters and one decimal separator;
// returning true swallows the key. Keys without a printable character, such as Backspace or
// Ctrl+C, go on to the edit.
bool TfrmSuchTecDataInline::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edVon && e->type() == QEvent::KeyPress && rbZahl->isChecked()) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (t.size() == 1 && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            const QString have = edVon->text();
            if (c == QLatin1Char(',') || c == QLatin1Char('.'))
                return have.contains(QLatin1Char(',')) || have.contains(QLatin1Char('.'));
            static const QString allowed = QStringLiteral("0123456789fpnmkMGTP\u00B5");
            return !allowed.contains(c);
        }
    }
    return TForm::eventFilter(watched, e);
}

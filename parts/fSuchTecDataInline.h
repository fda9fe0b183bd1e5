#pragma once
// One technical-data filter row: a field name, number or text comparison, and
// a lower bound, an exact value and an upper bound. A host (search page, type
// page) makes one frame per row on a panel of its own and asks it for pieces of
// SQL: a result column reading the field from a TecData column, condition lines
// with their parameters, and the matching result field.
//
// The field name never goes into the SQL as text where the database kind can
// bind it: the JSON path (or key) travels as parameter "TCP" + FilterIndex,
// like the bounds "TCV", "TCG", "TCB" + FilterIndex. Kinds that cannot bind a
// path (MS SQL) get a literal path, and only for a name of the field
// definitions without quote characters.
#include "platform/forms/Form.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TDataSet;
class TField;
class TZAbstractQuery;
class TZConnection;

// The SQL builders of a field of a JSON column, per database kind.
// Literal forms take a name without quote characters or backslashes (raises otherwise).
QString TecSQLJsonValue(int kind, const QString& column, const QString& name);
QString TecSQLJsonUnquote(int kind, const QString& expression);
QString TecSQLCastDouble(int kind, const QString& expression);
QString TecSQLReplace(const QString& expression, const QString& from, const QString& to);
// The bound form: the path (or key) is the parameter named paramName.
QString TecSQLJsonValueParam(int kind, const QString& column, const QString& paramName);
// The value of that parameter for a field name: "$.\"name\"", the key itself on PostgreSQL.
QString TecSQLJsonPath(int kind, const QString& name);
// True when the kind binds a JSON path as a parameter.
bool TecSQLBindsPath(int kind);
// The field `name` read from `column` as text, or as a number with a decimal comma
// read as a point: through the path parameter pathParam where the kind binds it.
QString TecSQLField(int kind, const QString& column, const QString& name, const QString& pathParam, bool number);
// A number typed into a filter: SI prefix letters, either decimal separator; 0 when no number.
double TecFilterNumber(const QString& typed);

class TfrmSuchTecDataInline : public TForm {
public:
    explicit TfrmSuchTecDataInline(QWidget* owner);
    ~TfrmSuchTecDataInline() override;

    QToolButton* spDel = nullptr;
    QComboBox* cboParam = nullptr;
    QRadioButton *rbZahl = nullptr, *rbText = nullptr;
    QLabel *lbVon = nullptr, *lbGleich = nullptr, *lbBis = nullptr;
    QLineEdit *edVon = nullptr, *edGleich = nullptr, *edBis = nullptr;
    QCheckBox* chkAktiv = nullptr;

    // Set by the host.
    QWidget* HostPanel = nullptr;
    int FilterIndex = 0;
    std::function<void(TfrmSuchTecDataInline* sender)> OnFilterChange;
    std::function<void(TfrmSuchTecDataInline* sender, int filterIndex)> OnFilterRemove;
    // The database kind the SQL is built for; -1: the main connection's.
    int Kind = -1;

    // The chosen name reduced to blanks, ASCII letters and digits, trimmed, blanks as "_".
    QString GetSpalte() const;
    // Prefix + "TecData" read for the chosen field (as a number in number mode) + " AS " + alias.
    QString GetSpalteSQL(const QString& alias, const QString& prefix) const;
    // The condition lines (" AND (...)"), empty when the row adds none.
    QStringList SQLLines(const QString& prefix) const;
    // Binds this row's parameters that the query's text holds.
    void SetParams(TZAbstractQuery* query) const;
    // Adds the condition lines to the query's text, binds them and returns them joined.
    QString GetSQL(TZAbstractQuery* query, const QString& prefix) const;
    // Checked, a field chosen and a bound typed.
    bool FilterActive() const;
    // The result field "TD_" + GetSpalte at the position (none when no field is chosen).
    TField* CreateTDField(TDataSet* dataset, int position) const;
    void TDFieldGetText(TField* field, QString& text) const;
    // Reads the known names (param row 23) into cboParam again; the main connection when none is given.
    void LoadFieldNames(TZConnection* connection = nullptr);

    void SuchChange();
    void spDelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int kind() const;
    QString FieldName() const;  // the chosen field, empty when none
    QString PathParam() const { return QStringLiteral("TCP") + QString::number(FilterIndex); }
    // The text value V and the number N of the chosen field; empty when the name may not be used.
    QString TextExpr(const QString& prefix) const;
    QString NumberExpr(const QString& prefix) const;
    bool NameUsable() const;
    QStringList known_;  // param row 23 as read
};

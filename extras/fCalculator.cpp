/*
 * A pocket calculator that works strictly from left to right and can also be used to confirm a
 * value. Buttons and keyboard both end in Press, which edits the display text or has Apply combine
 * it with the accumulator acc_ under the pending operator op_. The display text is itself the
 * current operand, read back through Value(), and entering_ tells whether the next digit extends
 * it or starts a new number. A result that is not finite sets error_, which blocks further keys
 * until C or a newly set value clears it.
 */
#include "extras/fCalculator.h"

#include "common/CalcEdit.h"
#include "extras/uCalc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TfrmCalculator::TfrmCalculator(QWidget* owner) : TForm(owner, QStringLiteral("frmCalculator"))
{
    SetCaption(QStringLiteral("Taschenrechner"));
    auto* lay = new QVBoxLayout(this);
    edDisplay = new QLineEdit(QStringLiteral("0"), this);
    edDisplay->setObjectName(QStringLiteral("edDisplay"));
    edDisplay->setReadOnly(true);
    edDisplay->setAlignment(Qt::AlignRight);
    // Neither the display nor the buttons take the focus, so key presses reach keyPressEvent of
    // the form.
    edDisplay->setFocusPolicy(Qt::NoFocus);
    QFont f = edDisplay->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    edDisplay->setFont(f);
    lay->addWidget(edDisplay);
    auto* g = new QGridLayout;
    g->setSpacing(4);
    const QString sep(DecimalSeparator);
    const QStringList rows[] = {{"C", "CE", "←", "/"}, {"7", "8", "9", "*"}, {"4", "5", "6", "-"},
                                {"1", "2", "3", "+"}, {"±", "0", sep, "="}, {"√", "%"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString k = rows[r][c];
            auto* b = new QPushButton(k, this);
            b->setObjectName(QStringLiteral("btnKey%1%2").arg(r).arg(c));
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumSize(44, 34);
            connect(b, &QPushButton::clicked, this, [this, k] { Press(k); });
            Keys.insert(k == sep ? QStringLiteral(",") : k, b);
            g->addWidget(b, r, c);
        }
    lay->addLayout(g);
    auto* ok = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setVisible(false);
        ok->addWidget(b);
    }
    lay->addLayout(ok);
    connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    SetButtonResult(btnCancel, mrCancel);
    FormCreated();
}

// Also switches on confirm mode, in which OK and Cancel are visible and Enter accepts the value.
// SetValue does not switch it off again.
void TfrmCalculator::SetConfirmValue(double v)
{
    confirm_ = true;
    acc_ = 0, op_.clear(), entering_ = false, error_ = false;
    Show(v);
    for (QPushButton* b : {btnOK, btnCancel}) b->setVisible(true);
}

void TfrmCalculator::SetValue(double v)
{
    acc_ = 0, op_.clear(), entering_ = false, error_ = false;
    Show(v);
}

void TfrmCalculator::Confirm()
{
    // A pending operation is finished first, as "=" would; an error is no value.
    if (!op_.isEmpty()) Press(QStringLiteral("="));
    // The "=" just above may itself have failed, for instance on a division by zero, so the test
    // has to come after it; the window then stays open.
    if (error_) return;
    SetModalResult(mrOK);
}

double TfrmCalculator::Value() const { return error_ ? 0 : CalcNumber(edDisplay->text()); }

// Sets error_ but does not clear it, so callers that start afresh reset the flag first. The text
// is limited to 12 significant digits, and that is what Value() reads back.
void TfrmCalculator::Show(double v)
{
    if (!std::isfinite(v)) {
        error_ = true;
        edDisplay->setText(QStringLiteral("Fehler"));
        return;
    }
    QString s = QString::number(v, 'g', 12);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    edDisplay->setText(s);
}

// There is no operator precedence: 2 + 3 * 4 = first makes acc_ 5 when * is pressed, then 20.
// Without a pending operator the display simply becomes acc_. Dividing by zero yields NAN, which
// Show turns into the error state.
void TfrmCalculator::Apply()
{
    const double v = Value();
    if (op_ == QLatin1String("+")) acc_ += v;
    else if (op_ == QLatin1String("-")) acc_ -= v;
    else if (op_ == QLatin1String("*")) acc_ *= v;
    else if (op_ == QLatin1String("/")) acc_ = v == 0 ? NAN : acc_ / v;
    else acc_ = v;
    Show(acc_);
}

void TfrmCalculator::Press(const QString& key)
{
    if (key == QLatin1String("C")) {
        acc_ = 0, op_.clear(), entering_ = false, error_ = false;
        edDisplay->setText(QStringLiteral("0"));
        return;
    }
    if (error_) return;  // until all clear
    const QString text = edDisplay->text();
    if (key.size() == 1 && key[0].isDigit()) {
        // A lone 0 is replaced, so typing 0 and 7 gives 7 and not 07.
        edDisplay->setText(entering_ && text != QLatin1String("0") ? text + key : key);
        entering_ = true;
    } else if (key == QLatin1String(",")) {
        if (!entering_) edDisplay->setText(QStringLiteral("0") + DecimalSeparator);
        else if (!text.contains(DecimalSeparator)) edDisplay->setText(text + DecimalSeparator);
        entering_ = true;
    } else if (key == QLatin1String("CE")) {
        // Keeps acc_ and op_, so 5 + 3 CE 4 = gives 9.
        edDisplay->setText(QStringLiteral("0"));
        entering_ = false;
    } else if (key == QStringLiteral("←")) {
        // Works on a number being typed and leaves a finished result alone. Removing the last
        // character leaves 0.
        if (entering_) edDisplay->setText(text.size() > 1 ? text.chopped(1) : QStringLiteral("0"));
    } else if (key == QStringLiteral("±")) {
        Show(-Value());
    } else if (key == QStringLiteral("√")) {
        const double v = Value();
        Show(v < 0 ? NAN : std::sqrt(v));
        entering_ = false;
    } else if (key == QLatin1String("%")) {
        // a + b % is a plus b percent of a.
        Show(op_.isEmpty() ? Value() / 100 : acc_ * Value() / 100);
        entering_ = false;
    } else if (key == QLatin1String("=")) {
        Apply();
        op_.clear();
        entering_ = false;
    } else {  // + - * /
        // A second operator straight after the first only replaces it: 5 + * 2 = gives 10, as the
        // 5 is not applied twice.
        if (entering_ || op_.isEmpty()) Apply();
        op_ = key;
        entering_ = false;
    }
}

void TfrmCalculator::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    QString key;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || t == QLatin1String("=")) key = QStringLiteral("=");
    else if (e->key() == Qt::Key_Backspace) key = QStringLiteral("←");
    else if (e->key() == Qt::Key_Delete) key = QStringLiteral("CE");
    else if (t == QLatin1String(".") || t == QLatin1String(",")) key = QStringLiteral(",");
    else if (t.size() == 1 && (t[0].isDigit() || QStringLiteral("+-*/%").contains(t[0]))) key = t;
    else if (t.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0) key = QStringLiteral("C");
    if (key.isEmpty()) return TForm::keyPressEvent(e);  // Esc closes
    // In confirm mode Enter accepts and closes, while a typed "=" still only calculates; the key's
    // text tells them apart, since both were mapped to "=" above.
    if (confirm_ && key == QLatin1String("=") && t != QLatin1String("=")) return Confirm();  // Enter
    Press(key);
}

/*
 * Filters the keys of line edits that hold numbers or small calculations. The event filter at the
 * end passes a key press first to the key-down handler of its kind, if there is one, where Enter
 * replaces the text by its calculated value, and then to a character handler that converts or
 * drops the typed character. CalcText reads its numbers through ReadTypedNumber, and
 * FormatCalcResult writes the value back. All of them depend on the global DecimalSeparator.
 */
#include "common/CalcEdit.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/core/ProgramLocale.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <cmath>

QChar DecimalSeparator = ProgramLocale().decimalPoint().at(0);
QChar DateSeparator = QLatin1Char('.');
QChar TimeSeparator = QLatin1Char(':');
QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");

// Reduces the text to one "." as decimal mark and parses it in the C locale. With "," as separator
// "1.234,50" becomes "1234.50", and "1.5" keeps its single "." and gives 1.5. Empty text returns
// false; value is written even then, so look at the result first.
bool ReadTypedNumber(const QString& input, double& value)
{
    QString t = input.trimmed();
    const QChar other = DecimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    if (t.contains(DecimalSeparator)) {
        if (t.count(DecimalSeparator) > 1) return false;
        t.remove(other);  // "1.234,50": the other mark groups the thousands
    } else if (t.count(other) > 1) {
        t.remove(other);  // "1.234.567"
    }
    t.replace(other, QLatin1Char('.')).replace(DecimalSeparator, QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = c.toDouble(t, &ok);
    // The parser also takes words such as "inf" and "nan", which are no typed numbers.
    return ok && std::isfinite(value);
}

// Collects tokens that alternate between number and operator, then folds them from left to right.
// Characters that fit neither are skipped, and empty text gives 0. "2*-3" yields 2, "*" and 3 with
// negative set, so -6.
double CalcText(const QString& text)
{
    struct Token {
        QChar op;  // null for a number
        QString number;
        bool negative = false;
    };
    // The empty first number makes a leading "-" an ordinary operator: "-5" is worked out as 0 -
    // 5.
    QVector<Token> tokens{{QChar(), QString(), false}};
    for (QChar c : text) {
        // Not to be used after the push_back calls below, since growing the vector may move the
        // tokens.
        Token& cur = tokens.last();
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            cur.number += c;
        } else if (c == QLatin1Char('-') && cur.op.isNull() && cur.number.isEmpty() && tokens.size() > 1) {
            cur.negative = !cur.negative;  // a sign right after an operator
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')) {
            tokens.push_back({c, QString(), false});
            tokens.push_back({QChar(), QString(), false});
        }
    }
    double result = 0;
    QChar op;
    for (const Token& t : tokens) {
        if (!t.op.isNull()) {
            op = t.op;
            continue;
        }
        double n = 0;
        // An empty or unreadable number counts as 0, so "5+" gives 5 and "5/" raises EZeroDivide.
        if (!t.number.isEmpty() && !ReadTypedNumber(t.number, n)) n = 0;
        if (t.negative) n = -n;
        if (op.isNull()) result = n;
        else if (op == QLatin1Char('+')) result += n;
        else if (op == QLatin1Char('-')) result -= n;
        else if (op == QLatin1Char('*')) result *= n;
        else {
            if (n == 0) throw EZeroDivide();
            result /= n;
        }
    }
    return result;
}

// Rounds to four decimals and strips trailing zeros, then the mark: "1.5000" becomes "1.5" and
// "100.0000" becomes "100". The loop stops once the "." is gone, which keeps the zeros of whole
// numbers.
QString FormatCalcResult(double value)
{
    QString s = QString::number(value, 'f', 4);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    // A value such as -0.00001 is rounded to "-0.0000" and arrives here as "-0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), DecimalSeparator);
}

void edCalcKeyDown(QLineEdit* edit, int& key)
{
    if (!edit || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
    TRACE("edCalcKeyDown");
    const double v = CalcText(edit->text());  // a division by zero leaves the text as it is
    edit->setText(FormatCalcResult(v));
    key = 0;
}

void edFloatKeyDown(QLineEdit* edit, int& key)
{
    TRACE("edFloatKeyDown");
    edCalcKeyDown(edit, key);
}

// Lets edCalcKeyDown calculate and clear key, then reads the formatted result back and rounds it:
// "7/2" becomes "3,5" and then "4".
void edIntKeyDown(QLineEdit* edit, int& key)
{
    if (!edit || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
    TRACE("edIntKeyPress");
    edCalcKeyDown(edit, key);
    double v = 0;
    if (!ReadTypedNumber(edit->text(), v)) v = 0;
    edit->setText(QString::number(qint64(std::nearbyint(v))));  // halves to the even neighbour
}

namespace {
// The character being typed will replace the selection, so a mark inside it must not count as
// present.
QString TextWithoutSelection(const QLineEdit* edit)
{
    QString t = edit->text();
    if (edit->hasSelectedText()) t.remove(edit->selectionStart(), edit->selectedText().size());
    return t;
}

// Control characters 1 to 31 pass so that keys such as Backspace keep working. Only
// DecimalSeparator is accepted as a mark, so callers convert "." and "," first.
bool IsCalcChar(QChar c)
{
    return (c.unicode() >= 1 && c.unicode() <= 31) || (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('*')
           || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('/') || c == DecimalSeparator;
}
}  // namespace

void edFloatKeyPress(QLineEdit* edit, QChar& ch)
{
    TRACE("edFloatKeyPress");
    // Changes the clipboard itself before the edit pastes: with "," as separator "1.5" becomes
    // "1,5", while "1.234,50" stays as it is.
    if (ch.unicode() == 22) {
        QClipboard* cb = QApplication::clipboard();
        QString t = cb->text();
        if (DecimalSeparator == QLatin1Char('.') && t.contains(QLatin1Char(','))) t.replace(QLatin1Char(','), QLatin1Char('.'));
        else if (DecimalSeparator == QLatin1Char(',') && t.count(QLatin1Char('.')) == 1 && !t.contains(QLatin1Char(',')))
            t.replace(QLatin1Char('.'), QLatin1Char(','));
        if (t != cb->text()) cb->setText(t);
    }
    const QChar typed = ch;
    if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) ch = DecimalSeparator;
    if (!IsCalcChar(ch)) {
        ch = QChar(0);
        return;
    }
    if (ch == DecimalSeparator && edit) {
        const QString t = TextWithoutSelection(edit);
        // "1,234" and a further mark: the first one grouped the thousands ("1.234,5", "1.234.567").
        const qsizetype last = t.lastIndexOf(DecimalSeparator);
        const QString tail = last >= 0 ? t.mid(last + 1) : QString();
        if (DecimalSeparator == QLatin1Char(',') && last > 0 && t.at(last - 1).isDigit() && tail.size() == 3
            && std::all_of(tail.begin(), tail.end(), [](QChar d) { return d.isDigit(); }) && !edit->hasSelectedText()
            && edit->cursorPosition() == t.size() && t.count(DecimalSeparator) == 1) {
            QString grouped = t;
            grouped[last] = QLatin1Char('.');
            edit->setText(grouped);
            // The mark goes in as typed: "1,234" followed by "." becomes "1.234." and can go on to
            // "1.234.567".
            ch = typed;
            return;
        }
        // With an operator in the text a second mark may belong to another number, as in
        // "1,5+2,5".
        const bool hasOp = t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-')) || t.contains(QLatin1Char('*'))
                           || t.contains(QLatin1Char('/'));
        if (t.contains(DecimalSeparator) && !hasOp) ch = QChar(0);
    }
}

// Operators and the decimal mark stay allowed because edIntKeyDown calculates and rounds on Enter.
void edIntKeyPress(QLineEdit*, QChar& ch)
{
    TRACE("edIntKeyPress");
    if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) ch = DecimalSeparator;
    if (!IsCalcChar(ch)) ch = QChar(0);
}

void edFloatTimeKeyPress(QLineEdit* edit, QChar& ch)
{
    TRACE("edFloatTimeKeyPress");
    if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) ch = DecimalSeparator;
    const bool allowed = (ch.unicode() >= 1 && ch.unicode() <= 31) || (ch.isDigit() && ch.unicode() < 128)
                         || ch == QLatin1Char('-') || ch == DecimalSeparator || ch == TimeSeparator;
    if (!allowed) {
        ch = QChar(0);
        return;
    }
    if (!edit) return;
    const QString t = TextWithoutSelection(edit);
    if (t.count(TimeSeparator) > 2) ch = QChar(0);
    // An effort is "h:mm" or a decimal number of hours: one separator of each kind.
    else if (ch == DecimalSeparator && (t.contains(DecimalSeparator) || t.contains(TimeSeparator))) ch = QChar(0);
    else if (ch == TimeSeparator && (t.contains(TimeSeparator) || t.contains(DecimalSeparator))) ch = QChar(0);
    else if (ch == QLatin1Char('-') && t.contains(QLatin1Char('-'))) ch = QChar(0);
}

namespace {
class TNumberEditFilter : public QObject {
public:
    // The edit becomes the parent, so the filter is deleted with it.
    TNumberEditFilter(QLineEdit* edit, TNumberEditKind kind) : QObject(edit), kind_(kind) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* edit = static_cast<QLineEdit*>(o);
        auto* ke = static_cast<QKeyEvent*>(e);
        int key = ke->key();
        bool consumed = false;
        CallGuarded([&] {
            switch (kind_) {
            case TNumberEditKind::Calc: edCalcKeyDown(edit, key); break;
            case TNumberEditKind::Float: edFloatKeyDown(edit, key); break;
            case TNumberEditKind::Int: edIntKeyDown(edit, key); break;
            case TNumberEditKind::FloatTime: break;
            }
        });
        if (key == 0) return true;
        if (kind_ == TNumberEditKind::Calc) return false;
        // Ctrl+V reaches the filter as character 22, as the keyboard sends it.
        const bool paste = ke->matches(QKeySequence::Paste);
        // Keys such as the arrows carry no text and go to the edit unfiltered.
        if (!paste && ke->text().size() != 1) return false;
        const QChar original = paste ? QChar(22) : ke->text().at(0);
        QChar ch = original;
        CallGuarded([&] {
            switch (kind_) {
            case TNumberEditKind::Float: edFloatKeyPress(edit, ch); break;
            case TNumberEditKind::Int: edIntKeyPress(edit, ch); break;
            case TNumberEditKind::FloatTime: edFloatTimeKeyPress(edit, ch); break;
            case TNumberEditKind::Calc: break;
            }
        });
        if (paste) return false;  // the edit pastes the converted text
        if (ch.isNull()) consumed = true;
        else if (ch != original) {
            // insert replaces any selection, as typing would; the event is then consumed so that
            // the typed character does not follow the converted one.
            edit->insert(QString(ch));
            consumed = true;
        }
        return consumed;
    }

private:
    TNumberEditKind kind_;
};
}  // namespace

void InstallNumberEdit(QLineEdit* edit, TNumberEditKind kind) { edit->installEventFilter(new TNumberEditFilter(edit, kind)); }

/*
 * Turns text into symbol modules through zint and paints them as black rectangles, both for square
 * DataMatrix symbols and for 1D barcodes. Each path encodes first, copies zint's packed bits into
 * one byte per module and frees the zint symbol before anything is drawn. Nothing is cached, so
 * Width and DrawBarcode of a barcode each encode the text again. Refused text gives an empty
 * result, not an error.
 */
#include "print/codes/DataMatrix.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace {

// Lets the refusals that return early free the zint symbol as well.
struct TZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using TZint = std::unique_ptr<zint_symbol, TZintDeleter>;

// zint packs eight modules into a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool ModuleSet(const zint_symbol* s, int row, int col)
{
    return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

bool AllDigits(const QString& s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

TDataMatrixSymbol EncodeDataMatrix(const QByteArray& text)
{
    TDataMatrixSymbol out;
    if (text.isEmpty()) return out;
    TZint s(ZBarcode_Create());
    if (!s) return out;
    s->symbology = BARCODE_DATAMATRIX;
    s->input_mode = DATA_MODE;
    s->option_3 = DM_SQUARE;
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()));
    // zint's warnings lie below ZINT_ERROR and still leave a symbol, so only real errors are
    // refused. The square check lets n stand for both sides.
    if (rc >= ZINT_ERROR || s->rows < 1 || s->rows != s->width) return out;
    out.n = s->rows;
    out.rows.reserve(out.n);
    for (int r = 0; r < out.n; ++r) {
        QByteArray row(out.n, '\0');
        for (int c = 0; c < out.n; ++c) row[c] = ModuleSet(s.get(), r, c) ? 1 : 0;
        out.rows << row;
    }
    return out;
}

int CallBuildDatamatrix(QImage& image, const QByteArray& text)
{
    const TDataMatrixSymbol sym = EncodeDataMatrix(text);
    if (sym.n < 1 || image.isNull()) return 0;
    const int side = qMin(image.width(), image.height());
    // The + 2 keeps at least one module free on each side: an image of 100 pixels and n = 18 give
    // k = 5, a symbol of 90 pixels and an offset of 5. Only dark modules are painted, so the image
    // must already have its light background.
    const int k = side / (sym.n + 2);
    if (k < 1) return sym.n;  // too small to draw; the caller learns the size
    // The symbol sits centred in what is left after whole modules.
    const int x0 = (image.width() - sym.n * k) / 2;
    const int y0 = (image.height() - sym.n * k) / 2;
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int r = 0; r < sym.n; ++r)
        for (int c = 0; c < sym.n; ++c)
            if (sym.rows[r][c]) p.drawRect(x0 + c * k, y0 + r * k, k, k);
    return sym.n;
}

bool IsEan13Number(const QString& code)
{
    // The digit test has to come first, because digitValue gives -1 for other characters.
    if (!AllDigits(code)) return false;
    if (code.size() == 12) return true;
    return code.size() == 13 && Ean13CheckDigit(code.left(12)) == code[12].digitValue();
}

int Ean13CheckDigit(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < twelve.size(); ++i) sum += twelve[i].digitValue() * (i % 2 ? 3 : 1);
    // Example: 123456789012 sums to 92 and gives 8. The outer % 10 turns the 10 of a sum ending in
    // 0 into 0.
    return (10 - sum % 10) % 10;
}

QByteArray TAsBarcode::Modules() const
{
    QByteArray data = Text.toUtf8();
    if (data.isEmpty()) return {};
    TZint s(ZBarcode_Create());
    if (!s) return {};
    s->input_mode = DATA_MODE;
    switch (Typ) {
    case bcCode_2_5_interleaved:
        if (!AllDigits(Text)) return {};
        s->symbology = BARCODE_C25INTER;
        s->option_2 = Checksum && CheckSumMethod == csmModulo10 ? 1 : 0;
        break;
    case bcCode39:
        s->symbology = BARCODE_CODE39;
        s->option_2 = Checksum && CheckSumMethod == csmModulo10 ? 1 : 0;
        break;
    case bcCode128B:
        s->symbology = BARCODE_CODE128B;
        break;
    case bcCode128C:
        // zint takes subset C by itself for an even number of digits.
        if (!AllDigits(Text) || Text.size() % 2) return {};
        s->symbology = BARCODE_CODE128;
        break;
    case bcCodeEAN13:
        if (!AllDigits(Text) || (Text.size() != 12 && Text.size() != 13)) return {};
        if (Text.size() == 12 && !Checksum) return {};  // twelve digits need their check digit
        if (Text.size() == 13 && Ean13CheckDigit(Text.left(12)) != Text[12].digitValue()) return {};
        s->symbology = BARCODE_EANX;
        if (Text.size() == 13) data = Text.left(12).toLatin1();  // zint adds the (same) check digit
        break;
    }
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR || s->rows < 1 || s->width < 1) return {};
    QByteArray out(s->width, '\0');
    // The bars are in the last row (EAN puts nothing above them, but be safe).
    const int row = s->rows - 1;
    for (int c = 0; c < s->width; ++c) out[c] = ModuleSet(s.get(), row, c) ? 1 : 0;
    return out;
}

int TAsBarcode::Width() const { return int(Modules().size()) * qMax(1, Modul); }

void TAsBarcode::DrawBarcode(QPainter& painter) const
{
    const QByteArray m = Modules();
    const int w = qMax(1, Modul);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Neighbouring dark modules are drawn as one rectangle, so no seam can show inside a wide bar.
    for (int i = 0; i < m.size();) {
        if (!m[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < m.size() && m[j]) ++j;
        painter.drawRect(Left + i * w, Top, (j - i) * w, Height);
        i = j;
    }
    painter.restore();
}

#pragma once
// Code symbols drawn by zint, linked at build time: DataMatrix ECC 200
// (square symbols, the bytes as given) and the 1D codes of the labels,
// drawn as filled rectangles so that a printer gets sharp bars at its own
// resolution.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

class QPainter;

// The modules of a square DataMatrix symbol, row by row; empty when zint
// refuses the text.
struct TDataMatrixSymbol {
    int n = 0;                 // modules per side
    QVector<QByteArray> rows;  // n rows of n bytes, 1 = dark
};
TDataMatrixSymbol EncodeDataMatrix(const QByteArray& text);

// Draws the symbol of the text into the image at the image's size, black
// on white with a quiet zone of one module: (n + 2) · k pixels square hold
// it at k pixels per module. Returns n, below 1 when no symbol was made.
int CallBuildDatamatrix(QImage& image, const QByteArray& text);

// The 1D codes of labels.
enum TBarcodeType { bcCode_2_5_interleaved, bcCode39, bcCode128B, bcCode128C, bcCodeEAN13 };
enum TCheckSumMethod { csmNone, csmModulo10 };
enum TShowText { bcoNone, bcoCode };

// A 1D barcode with the properties the label code sets: type, check digit,
// module width in dots, height, position; Width() is the drawn width of the
// bars in dots (0 when the text cannot be encoded in the type).
class TAsBarcode {
public:
    TBarcodeType Typ = bcCode128B;
    bool Checksum = false;
    TCheckSumMethod CheckSumMethod = csmNone;
    int Modul = 1;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    TShowText ShowText = bcoNone;
    QString Text;

    int Width() const;
    // The modules of the symbol, left to right, 1 = bar; empty when refused.
    QByteArray Modules() const;
    void DrawBarcode(QPainter& painter) const;
};

// The type a label uses for a number: EAN-13 only when 12 digits, or 13
// digits whose check digit is right; any other number goes into Code 128,
// which holds every character unchanged.
bool IsEan13Number(const QString& code);
int Ean13CheckDigit(const QString& twelveDigits);

#pragma once
// The window "Scanner Analyse": three test codes to print and scan back, and
// a recording of every key event the scanner produces, as key codes, as a hex
// dump of the bytes and as decoded text. What is typed here stays here.
#include "platform/forms/Form.h"

#include <QByteArray>
#include <QImage>

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;

// The test codes (RS, GS and EOT as bytes).
QByteArray ScanerTestCode2D();
QByteArray ScanerTestCode2DSonder();
inline constexpr const char* ScanerTestCode1D = "12345678";
// The hex dump of the recording, 16 bytes a line.
QStringList ScanerHexDump(const QByteArray& bytes);
// The 1D test code printed on the label printer (after its print dialog).
void ScanerPrint1D(const QString& number);
// Interleaved 2 of 5 with its modulo-10 check digit as bars: true = dark module.
QVector<bool> ItfModules(const QString& digits, int narrow, int wide);

class TfrmScaner : public TForm {
public:
    explicit TfrmScaner(QWidget* owner);
    ~TfrmScaner() override;

    QToolButton *spConnect = nullptr, *spClear = nullptr, *spPrint = nullptr;
    QLabel* lbCode = nullptr;
    QTabWidget* pgMain = nullptr;
    QWidget *tab2D = nullptr, *tab2DSonder = nullptr, *tab1D = nullptr;
    QLabel *img2D = nullptr, *img2DSonder = nullptr, *img1D = nullptr;
    QLabel *lbRaw = nullptr, *lbVanto = nullptr, *lbKey = nullptr;
    QListWidget *lstRaw = nullptr, *logKey = nullptr;
    QPlainTextEdit* memVanto = nullptr;
    QTimer* tmrShow = nullptr;
    QMenu* pop = nullptr;
    QAction* mnCopy = nullptr;

    QByteArray ScanerRecording;
    QWidget* ScanerPopupSource = nullptr;

    void GeneratePic();
    void ShowData();
    void pgMainChange();
    void spClearClick();
    void spPrintClick();
    void mnCopyClick();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormUTF8KeyPress(QChar c);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QImage pics_[3];
};

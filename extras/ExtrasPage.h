#pragma once
// The extras: calculators, serial terminal and the MP3 collection.
// The shell builds the tab sheets; this page fills them.
#include "extras/uSmdCode.h"

#include <QObject>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QPushButton;
class QWidget;
class Tfrm2048;
class TfrmCalcLambda;
class TfrmCalcLCD;
class TfrmCalcLM317;
class TfrmCalcR;
class TfrmCalcURIP;
class TfrmClacW;
class TfrmSpielP;
class TTerminalPage;
class TMP3Page;

class TExtrasPage : public QObject {
public:
    TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent);

    QWidget* const tabExtraCalc;
    QWidget* const tabExtraTerminal;
    QWidget* const tabExtraMP3;
    TTerminalPage* Terminal = nullptr;  // the "COM-Terminal" page

    // Calculator page: each button opens its tool window, created once and
    // owned by the main window; later clicks show it again.
    void btnCalcRClick();
    void btnCalcLM317Click();
    void btnCalcURIPClick();
    void btnCalcAntenneClick();
    void btnCalcLCDClick();
    void btnCalcWClick();
    // The toolkit's pocket calculator and calendar (with week numbers), modal.
    void btnCalculatorClick();
    void btnCalendarClick();

    QPushButton* btnCalcR = nullptr;
    QPushButton* btnCalcLM317 = nullptr;
    QPushButton* btnCalcURIP = nullptr;
    QPushButton* btnCalcAntenne = nullptr;
    QPushButton* btnCalcLCD = nullptr;  // not shown on the page
    QPushButton* btnCalcW = nullptr;
    QPushButton* btnCalculator = nullptr;
    QPushButton* btnCalendar = nullptr;

    TfrmCalcR* frmCalcR = nullptr;
    TfrmCalcLM317* frmCalcLM317 = nullptr;
    TfrmCalcURIP* frmCalcURIP = nullptr;
    TfrmCalcLambda* frmCalcLambda = nullptr;
    TfrmCalcLCD* frmCalcLCD = nullptr;
    TfrmClacW* frmClacW = nullptr;
    // The catalogue the value calculator reads; empty: the program's main connection.
    std::function<class TZConnection*()> CalcWConnection;

    // Stopwatch and count-down timer ("Timer" group).
    void edTimeChange();
    void spTimerStartClick();
    void spTimerPauseClick();
    void spTimerStopClick();
    void tmrTimer();  // one second
    QLineEdit* edTime = nullptr;
    QPushButton* spTimerStart = nullptr;
    QPushButton* spTimerPause = nullptr;
    QPushButton* spTimerStop = nullptr;
    QLabel* lbTime = nullptr;
    class QTimer* tmr = nullptr;
    int TimerSeconds = 0;
    int StartSeconds = 0;  // the Tag of edTime
    bool TimerUp = false;
    bool TimerExpired = false;
    std::function<void()> Beep;  // the system beep; tests count it

    // Currency calculator.
    void edExKursChange();
    QLineEdit* edExKurs = nullptr;
    QLineEdit* edExVal = nullptr;
    QLineEdit* edExtraExchErgebnis1 = nullptr;
    QLineEdit* edExtraExchErgebnis2 = nullptr;

    // Character samples to copy: entering selects, a double click copies too.
    std::vector<QLineEdit*> edDemo;
    void edDemoEnter(QLineEdit* edit);
    void edDemoDblClick(QLineEdit* edit);

    // Info page: the game button below what the shell put there.
    void BuildInfoTools(QWidget* tabExtraInfo);
    void btn2048Click();
    void btnSpielPClick();
    QPushButton* btn2048 = nullptr;
    QPushButton* btnSpielP = nullptr;
    Tfrm2048* frm2048 = nullptr;
    TfrmSpielP* frmSpielP = nullptr;

    // SMD marking codes: the value decoder and the search in the marking table.
    void edSMDCodeChange();
    // Fills the marking table from SmdCodeSource; false when it gave none.
    bool LoadSmdCodes();
    // The marking table as the program carries it ("smdcodes.csv" in the
    // working folder, else the built-in one); the shell sets it.
    std::function<TSmdTable()> SmdCodeSource;
    // The catalogue searched for markings; empty: the program's main connection.
    std::function<class TZConnection*()> SmdConnection;
    // Double click on a catalogue row: jump to that part and variant.
    void grdSmdCodeDblClick();
    const TSmdTable& SmdCodes() const { return qSmdCode; }
    bool SmdCodesOpen() const { return !qSmdCode.Columns.isEmpty(); }

    // The outside page of SMD codes, opened in the browser.
    void btnSmdCodeElKoClick();
    QString SmdCodeUrl = QStringLiteral("https://www.s-manuals.com/smd");
    std::function<bool(const QString&)> OpenURL;  // default: the desktop's browser

    QLineEdit* edSMDCode = nullptr;
    QLabel* lbSMDC = nullptr;
    QTableWidget* grdSmdCode = nullptr;
    QPushButton* btnSmdCodeElKo = nullptr;

private:
    void BuildCalcPage();
    void BuildSmdGroup(class QGridLayout* lay);
    void BuildTimerGroup(class QGridLayout* lay);
    void BuildCurrencyGroup(class QGridLayout* lay);
    void BuildCharSamples(class QGridLayout* lay);
    bool eventFilter(QObject* o, QEvent* e) override;
    TSmdTable qSmdCode;
    // Catalogue variants whose markings begin with the code, as rows of the table's columns.
    std::vector<QStringList> SearchCatalogue(const QString& code, std::vector<QPair<qint64, qint64>>& ids);
    QWidget* Owner() const;

public:
    TMP3Page* MP3 = nullptr;  // the "MP3" page
};

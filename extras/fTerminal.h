#pragma once
// The "COM-Terminal" page of the extras: one serial port, the received bytes
// in a read-only view (ANSI, HEX or a conversion template), typed texts and
// files sent, the recent send texts, byte counters.
#include "extras/uTerminal.h"

#include <QDateTime>
#include <QObject>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TTerminalPage : public QObject {
public:
    TTerminalPage(QWidget* tab, QObject* parent);
    ~TTerminalPage() override;

    void spTermConnectClick();
    void spTermClearClick();
    void spTermSaveClick();
    void spTermSendFileClick();
    void btnTermSendClick();
    void SendBytes(const QString& text, bool brk, bool cr, bool lf);
    void TermSerRecData(const QByteArray& data);
    void lstTermSendClick();
    void lstTermSendKeyDown(int key);
    void edXCntClrDblClick(QLineEdit* counter);
    void rbTermChange();
    void UpdatecboTermCustom();
    void spTermDWClick();
    void spTermParamClick();
    // The layout file's values reached the shell: show them (after the database connected).
    void ShowSettings();
    // The parameter label for the shell's settings.
    void ShowParam();

    QPushButton* spTermConnect = nullptr;
    QPushButton* spTermParam = nullptr;
    QPushButton* spTermClear = nullptr;
    QPushButton* spTermSave = nullptr;
    QPushButton* spTermSendFile = nullptr;
    QPushButton* spTermPause = nullptr;
    QPushButton* spTermDW = nullptr;
    QPushButton* btnTermSend = nullptr;
    QLabel* lbTermVerbindungParam = nullptr;
    QLabel* lbTermParam = nullptr;
    QRadioButton* rbTermAnsi = nullptr;
    QRadioButton* rbTermHex = nullptr;
    QRadioButton* rbTermCustom = nullptr;
    QComboBox* cboTermCustom = nullptr;
    QCheckBox* chkTermZWms = nullptr;
    QLineEdit* edTermZWms = nullptr;
    QLineEdit* edRxCnt = nullptr;
    QLineEdit* edTxCnt = nullptr;
    QPlainTextEdit* memTerm = nullptr;
    QLineEdit* edTermSend = nullptr;
    QCheckBox* chkTermBreak = nullptr;
    QCheckBox* chkTermCR = nullptr;
    QCheckBox* chkTermLF = nullptr;
    QListWidget* lstTermSend = nullptr;

    qint64 RxCount = 0, TxCount = 0;  // the Tags of edRxCnt and edTxCnt
    std::unique_ptr<TTermSerial> TermSerial;
    std::vector<TTermTemplate> Templates;  // the items of cboTermCustom
    QDateTime TermLastRxTime;
    QString TermSendFileName;
    // Now, for the line gap (tests move it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
    void Build(QWidget* tab);
    void SetCounter(QLineEdit* edit, qint64 value);
    void SetButtons();
    void StoreSendList();
    const TTermTemplate* SelectedTemplate() const;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool muteModes_ = false;
};

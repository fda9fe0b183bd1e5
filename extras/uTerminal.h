#pragma once
// The serial terminal without widgets: the names of control codes, the
// conversion of received bytes into display lines, the send-text syntax, the
// conversion templates as stored in param row 30, the receive ring buffer and
// the port with its reader and display threads.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
class QThread;

// The terminal's settings kept in the layout file.
struct TTermSettings {
    QString Port;
    int Baudrate = 115200;
    QString Parity = QStringLiteral("N");
    int StopBits = 1;
    QStringList SendList;  // "flags" + text, flags three characters "0"/"1"
};

// The terminal's settings and the conversion template chosen last, one set per
// program: the terminal page works on them, the shell reads and writes them
// with the window's layout file.
TTermSettings& TermSettings();
QString& TermCustomSaved();

// "[NUL]" .. "[US]", "[ ]", the character itself, "[DEL]", "[128]" .. "[255]".
QString AsciiCharName(int byte);

// One conversion template: 256 entries, entry i for byte value i.
struct TTermEntry {
    QString Text;
    bool Break = false;  // the display line ends after this byte
};
struct TTermTemplate {
    QString Name;
    std::vector<TTermEntry> Entries;  // 256 when usable
};

enum class TTermMode { Ansi, Hex, Custom };

// The received bytes of one hand-over as display lines: the first line
// replaces the pending (last) line of the view, the others are appended.
// Custom mode without a usable template appends the bytes unconverted.
QStringList TermConvert(const QByteArray& data, TTermMode mode, const TTermTemplate* tpl, const QString& pending);

// The bytes a send text stands for: "0xHH" tokens, blanks around them as
// separators, then CR and LF. Throws Exception on a token that is no hex number.
QByteArray TermSendBytes(const QString& text, bool cr, bool lf);

// How long the break lasts: at least 13 bit times at the baud rate, in whole ms.
int TermBreakMs(int baudrate);

// The stored form of a template's entries ("1"/"0" + text, comma-delimited,
// quoted where needed) and back; the list has 256 entries only when usable.
QString TermTemplateToText(const std::vector<TTermEntry>& entries);
std::vector<TTermEntry> TermTemplateFromText(const QString& text);
// The built-in kinds of a new template: "ANSI", "HEX", "DEZ".
std::vector<TTermEntry> TermNewTemplate(const QString& kind);

// The templates of param row 30 in name order (rows without 256 entries skipped).
std::vector<TTermTemplate> LoadTermTemplates(class TZConnection* db);
// Replaces the stored templates by these, in one transaction.
void SaveTermTemplates(class TZConnection* db, const std::vector<TTermTemplate>& templates);

// Receive ring buffer. Only the reader moves the write position and only the
// display side the read position; a clear bumps the epoch so that neither
// side can store a position, nor hand over bytes, from before the clear.
class TTermRing {
public:
    static constexpr uint32_t kSize = 16000001;
    explicit TTermRing(uint32_t capacity = kSize);
    // Reader: stores what fits; what does not fit is lost and counted.
    void Write(const char* data, size_t n);
    // Display: up to max unread bytes and the epoch they belong to.
    QByteArray Read(size_t max, uint64_t& epoch);
    // GUI: discards the unread bytes.
    void Clear();
    uint32_t WritePos() const { return writePos_.load(std::memory_order_acquire); }
    uint32_t ReadPos() const { return readPos_.load(std::memory_order_acquire); }
    uint64_t Epoch() const { return epoch_.load(std::memory_order_acquire); }
    // Bytes lost to a full buffer since the last call.
    uint64_t TakeOverrun() { return overrun_.exchange(0); }

private:
    const uint32_t cap_;
    std::unique_ptr<char[]> buf_;
    std::mutex posLock_;  // held only around reading and storing positions
    std::atomic<uint32_t> writePos_{0}, readPos_{0};
    std::atomic<uint64_t> epoch_{0}, overrun_{0};
};

// The port with the reader thread (which owns the Qt serial port, so every
// port call runs there) and the display thread, which hands at most 512 bytes
// per 10 ms to the GUI thread and waits until they were shown.
class TTermSerial {
public:
    // onData runs on the GUI thread (the thread of context).
    using DataHandler = std::function<void(const QByteArray& data, uint64_t epoch, uint64_t lost)>;
    explicit TTermSerial(DataHandler onData);
    ~TTermSerial();  // closes the port, ends and joins both threads
    bool Open(const QString& device, int baudrate, QChar parity, int stopBits);
    void Close();
    bool IsOpen() const { return open_.load(); }
    // Queued for the reader thread; a break goes out before the bytes.
    void Send(const QByteArray& bytes, int breakMs = 0);
    TTermRing& Ring() { return ring_; }
    bool ReaderEnded() const { return readerEnded_.load(); }
    bool DisplayEnded() const { return displayEnded_.load(); }
    static constexpr int kPortion = 512;

private:
    struct Command {
        enum Kind { Open, Close, Send } kind;
        QString device;
        int baud = 0, stopBits = 1, breakMs = 0;
        QChar parity;
        QByteArray bytes;
        std::shared_ptr<std::promise<bool>> result;
    };
    void Post(Command c);
    void ReaderLoop();
    void DisplayLoop();
    DataHandler onData_;
    TTermRing ring_;
    std::unique_ptr<QObject> context_;  // pending hand-overs die with it
    std::mutex cmdLock_;
    std::deque<Command> commands_;
    std::mutex handLock_;
    std::condition_variable handDone_;
    std::atomic<bool> stop_{false}, open_{false}, readerEnded_{true}, displayEnded_{true};
    std::unique_ptr<QThread> reader_, display_;
};

/*
 * Carries bytes between a serial port and the terminal display and converts them both ways. One
 * thread owns the port: it carries out queued commands and puts received bytes into a ring buffer.
 * A second thread takes portions out and hands each to the GUI thread, waiting until it was shown
 * before it fetches the next. The conversions turn received bytes into lines and typed text into
 * bytes without touching the port. Conversion templates, one entry per byte value, are kept as
 * text in param rows and replaced as a whole set.
 */
#include "extras/uTerminal.h"

#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The SELECT texts below spell this number out, so they must change with it.
constexpr int kParNrTerminalDatenwandlung = 30;

const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// One object for the whole process; callers get a reference, so a change made by one is seen by
// the others.
TTermSettings& TermSettings()
{
    static TTermSettings settings;
    return settings;
}

QString& TermCustomSaved()
{
    static QString saved;
    return saved;
}

QString AsciiCharName(int byte)
{
    // The mask keeps a negative char from indexing before the table: -1 becomes 255.
    byte &= 0xFF;
    if (byte < 32) return QLatin1Char('[') + QLatin1String(kControlNames[byte]) + QLatin1Char(']');
    if (byte == 32) return QStringLiteral("[ ]");
    if (byte == 127) return QStringLiteral("[DEL]");
    if (byte > 127) return QLatin1Char('[') + QString::number(byte) + QLatin1Char(']');
    return QString(QLatin1Char(char(byte)));
}

// The last element returned is the unfinished line, possibly empty, and the ones before it are
// complete. Passing it back as pending with the next bytes continues that line, so the result is
// never empty.
QStringList TermConvert(const QByteArray& data, TTermMode mode, const TTermTemplate* tpl, const QString& pending)
{
    QStringList work;
    QString line = pending;
    auto lineEnd = [&] {
        work << line;
        line.clear();
    };
    if (mode == TTermMode::Ansi) {
        bool lastEnded = false;  // the byte before, in this hand-over, ended a line
        QByteArray run;          // printable bytes, decoded together so UTF-8 stays whole
        auto flush = [&] {
            if (!run.isEmpty()) line += QString::fromUtf8(run);
            run.clear();
        };
        for (char ch : data) {
            const auto b = uchar(ch);
            if (b < 32 || b == 127) {
                // The printable bytes so far must reach the line before the control character's
                // name, or the order would turn round.
                flush();
                line += AsciiCharName(b);
                // CR ends a line, and an LF right behind it does not end a second one: "A", CR,
                // LF, "B" gives the lines "A[CR]" and "[LF]B".
                const bool ends = b == 13 || (b == 10 && !lastEnded);
                if (ends) lineEnd();
                lastEnded = ends;
            } else {
                run += ch;
                lastEnded = false;
            }
        }
        flush();
    } else if (mode == TTermMode::Hex) {
        static const char* const hex = "0123456789ABCDEF";
        for (char ch : data) {
            const auto b = uchar(ch);
            line += QLatin1Char(hex[b >> 4]);
            line += QLatin1Char(hex[b & 15]);
            line += QLatin1Char(' ');
            // Each byte takes three characters, so a line ends after 16 bytes. The pending line
            // counts too, which keeps the columns even across calls.
            if (line.size() >= 48) lineEnd();
        }
    } else if (tpl && tpl->Entries.size() == 256) {
        // The size test above lets any byte value index the entries directly.
        for (char ch : data) {
            const TTermEntry& e = tpl->Entries[uchar(ch)];
            line += e.Text;
            if (e.Break) lineEnd();
        }
    } else {
        // Without a complete template the pending line is closed and the new bytes are shown as
        // one piece of plain text.
        work << line;
        line = QString::fromUtf8(data);
    }
    work << line;
    return work;
}

// "0x" with two hex digits becomes one byte, the rest goes out as UTF-8. One space on either side
// of such a token only separates: "A 0x42 0x43" sends the three bytes "ABC", while a second space
// between tokens is sent. A text too short for two digits, such as "0x4", is sent as typed. Wrong
// digits throw before anything is returned.
QByteArray TermSendBytes(const QString& text, bool cr, bool lf)
{
    const QByteArray s = text.toUtf8();
    const qsizetype len = s.size();
    QByteArray out;
    bool separated = true;
    qsizetype i = 0;
    // The branches below make sure that four bytes are left at i before this reads them.
    auto token = [&] {
        const int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
        if (hi < 0 || lo < 0)
            throw Exception(QStringLiteral("\"$") + QString::fromUtf8(s.mid(i + 2, 2)) + QStringLiteral("\" is an invalid integer"));
        out += char(hi * 16 + lo);
        i += 4;
        // Swallows the separating space and remembers it, so that a following space is taken as
        // data.
        separated = i < len && s[i] == ' ';
        if (separated) ++i;
    };
    while (i < len) {
        if (len - i >= 4 && s[i] == '0' && s[i + 1] == 'x') {
            token();
        } else if (!separated && len - i >= 5 && s[i] == ' ' && s[i + 1] == '0' && s[i + 2] == 'x') {
            // Steps over the space between plain text and a token; i then stands on the "0".
            ++i;
            token();
        } else {
            out += s[i++];
            separated = false;
        }
    }
    if (cr) out += '\r';
    if (lf) out += '\n';
    return out;
}

// Rounded up to whole milliseconds and never below 1: 9600 baud gives 1.35, so 2, and 115200 baud
// gives 1. The first test also keeps a zero rate out of the division.
int TermBreakMs(int baudrate)
{
    if (baudrate <= 0) return 1;
    return std::max(1, int(std::ceil(13000.0 / baudrate)));
}

// Each entry is written as "1" or "0" for its line break, followed by its text, with commas
// between entries. A text holding a blank, control character, comma or quote is quoted and its
// quotes doubled, so a space without break becomes "0 " in quotes. TermTemplateFromText reads this
// form back, so the two must change together.
QString TermTemplateToText(const std::vector<TTermEntry>& entries)
{
    QString out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString item = QLatin1Char(entries[i].Break ? '1' : '0') + entries[i].Text;
        bool quote = false;
        for (QChar c : item)
            if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(',')) quote = true;
        if (i) out += QLatin1Char(',');
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += item;
        }
    }
    return out;
}

// Reverses TermTemplateToText. Unquoted items end at a comma or a blank, so blanks alone separate
// items as well. Gives an empty vector unless there are exactly 256 items, one per byte value.
std::vector<TTermEntry> TermTemplateFromText(const QString& s)
{
    QStringList items;
    const qsizetype len = s.size();
    auto blank = [&](qsizetype k) { return k < len && s[k].unicode() <= 32; };
    qsizetype i = 0;
    bool notFirst = false;
    while (i < len) {
        if (notFirst && s[i] == QLatin1Char(',')) ++i;
        while (blank(i)) ++i;
        if (i < len) {
            if (s[i] == QLatin1Char('"')) {
                QString item;
                qsizetype j = i + 1;
                while (j < len) {
                    if (s[j] == QLatin1Char('"')) {
                        // A doubled quote stands for one quote in the text; a single one ends the
                        // item.
                        if (j + 1 < len && s[j + 1] == QLatin1Char('"')) {
                            item += QLatin1Char('"');
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    item += s[j++];
                }
                items << item;
                // Skips the closing quote. If it is missing, the item took the rest of the text
                // and the loop ends.
                i = j + 1;
            } else {
                qsizetype j = i;
                while (j < len && s[j].unicode() > 32 && s[j] != QLatin1Char(',')) ++j;
                items << s.mid(i, j - i);
                i = j;
            }
        } else if (notFirst) {
            // Reached after a trailing comma, which stands for one more, empty item.
            items << QString();
        }
        while (blank(i)) ++i;
        notFirst = true;
    }
    std::vector<TTermEntry> entries;
    if (items.size() != 256) return entries;
    entries.reserve(256);
    for (const QString& item : std::as_const(items))
        entries.push_back({item.mid(1), item.startsWith(QLatin1Char('1'))});
    return entries;
}

// For byte 13, "HEX" gives "0D ", "DEZ" gives "013 " and any other kind "[CR]". In all of them
// only byte 13 breaks the line.
std::vector<TTermEntry> TermNewTemplate(const QString& kind)
{
    std::vector<TTermEntry> entries(256);
    for (int i = 0; i < 256; ++i) {
        QString& t = entries[size_t(i)].Text;
        if (kind == QLatin1String("HEX")) t = QStringLiteral("%1 ").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        else if (kind == QLatin1String("DEZ")) t = QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0'));
        else if (i < 32 || i == 127) t = AsciiCharName(i);
        else t = QString(QChar(i));  // a lone byte above 127 is no UTF-8 character: its Latin-1 one
        entries[size_t(i)].Break = i == 13;
    }
    return entries;
}

// Sorted by template name. A row whose memo does not hold 256 entries is left out.
std::vector<TTermTemplate> LoadTermTemplates(TZConnection* db)
{
    std::vector<TTermTemplate> list;
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT * FROM param WHERE ParNr=30"));
    q->SQL.Add(QStringLiteral("ORDER BY ValText"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        std::vector<TTermEntry> entries = TermTemplateFromText(q->FieldByName(QStringLiteral("ValMemo"))->AsString());
        if (entries.size() == 256) list.push_back({q->FieldByName(QStringLiteral("ValText"))->AsString(), std::move(entries)});
    }
    return list;
}

// The list must be the complete set, because every stored template is deleted first and only the
// ones given are written again.
void SaveTermTemplates(TZConnection* db, const std::vector<TTermTemplate>& templates)
{
    // The old rows go and the new ones come together, or nothing changes.
    TTransactionGuard tx(db);
    auto q = CreateQuery(db);
    q->SQL.Add(QStringLiteral("SELECT * FROM param WHERE ParNr=30"));
    q->SQL.Add(QStringLiteral("ORDER BY ValText"));
    q->Open();
    while (!q->IsEmpty()) q->Delete();
    for (const TTermTemplate& t : templates) {
        // LoadTermTemplates would not accept such a template, so it is not stored.
        if (t.Entries.size() != 256) continue;
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetValue(kParNrTerminalDatenwandlung);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("TerminalDatenwandlung"));
        q->FieldByName(QStringLiteral("ValText"))->SetAsString(t.Name);
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(TermTemplateToText(t.Entries));
        q->Post();
    }
    q->Close();
    tx.Commit();
}

// ---- Ring buffer -------------------------------------------------------------------

TTermRing::TTermRing(uint32_t capacity) : cap_(capacity), buf_(new char[capacity]) {}

// Meant for one writing and one reading thread: the bytes are copied outside the lock, and only
// the new position is published under it. What does not fit is dropped from the end of data and
// counted in overrun_.
void TTermRing::Write(const char* data, size_t n)
{
    uint32_t w, r;
    uint64_t e;
    {
        std::lock_guard<std::mutex> l(posLock_);
        w = writePos_.load(std::memory_order_relaxed);
        r = readPos_.load(std::memory_order_relaxed);
        e = epoch_.load(std::memory_order_relaxed);
    }
    // One cell always stays free, because equal positions mean empty. With capacity 8, reading at
    // 2 and writing at 6, (2 + 8 - 6 - 1) % 8 = 3 bytes fit.
    const uint32_t free = (r + cap_ - w - 1) % cap_;
    const size_t k = std::min<size_t>(n, free);
    for (size_t done = 0; done < k;) {
        // Copies up to the end of the buffer, then goes on at its start. In the example two bytes
        // go to 6 and 7, one to 0, and w becomes 1.
        const size_t part = std::min<size_t>(k - done, cap_ - w);
        std::memcpy(buf_.get() + w, data + done, part);
        done += part;
        w = uint32_t((w + part) % cap_);
    }
    std::lock_guard<std::mutex> l(posLock_);
    if (epoch_.load(std::memory_order_relaxed) != e) return;  // cleared meanwhile: these bytes are gone too
    writePos_.store(w, std::memory_order_release);
    if (k < n) overrun_ += n - k;
}

// Takes out up to max bytes. epoch is set even when nothing is returned, and it tells the caller
// which Clear the bytes came after.
QByteArray TTermRing::Read(size_t max, uint64_t& epoch)
{
    uint32_t w, r;
    {
        std::lock_guard<std::mutex> l(posLock_);
        w = writePos_.load(std::memory_order_acquire);
        r = readPos_.load(std::memory_order_relaxed);
        epoch = epoch_.load(std::memory_order_relaxed);
    }
    QByteArray out;
    // Adding the capacity keeps the difference positive after a wrap: writing at 1 and reading at
    // 6 of 8 gives 3 bytes.
    const size_t avail = (w + cap_ - r) % cap_;
    const size_t n = std::min(avail, max);
    if (n == 0) return out;
    out.resize(qsizetype(n));
    for (size_t done = 0; done < n;) {
        const size_t part = std::min<size_t>(n - done, cap_ - r);
        std::memcpy(out.data() + done, buf_.get() + r, part);
        done += part;
        r = uint32_t((r + part) % cap_);
    }
    std::lock_guard<std::mutex> l(posLock_);
    // A Clear during the copy has reset the positions; storing the old one would undo that, so the
    // bytes are discarded.
    if (epoch_.load(std::memory_order_relaxed) != epoch) return {};
    readPos_.store(r, std::memory_order_release);
    return out;
}

void TTermRing::Clear()
{
    std::lock_guard<std::mutex> l(posLock_);
    // The new epoch makes a Read or Write that is still copying give up its result. Without it,
    // that call would put its old position over the zeros.
    ++epoch_;
    writePos_.store(0, std::memory_order_release);
    readPos_.store(0, std::memory_order_release);
}

// ---- Port and threads ----------------------------------------------------------------

TTermSerial::TTermSerial(DataHandler onData) : onData_(std::move(onData)), context_(std::make_unique<QObject>())
{
    // Both flags are set before their thread starts, so they cannot overwrite the true it stores
    // when it ends. The data handler runs on the thread that creates this object, since context_
    // lives there.
    displayEnded_ = false;
    display_.reset(QThread::create([this] { DisplayLoop(); }));
    display_->start();
    readerEnded_ = false;
    reader_.reset(QThread::create([this] { ReaderLoop(); }));  // a QThread: the port's notifiers need one
    reader_->start();
}

// Asks both threads to stop and waits for them, as they use this object's members. The display
// thread may be waiting for a handler that can no longer run while this thread blocks; the wake-up
// with stop_ set frees it.
TTermSerial::~TTermSerial()
{
    {
        std::lock_guard<std::mutex> l(handLock_);  // no wake-up lost between the display thread's test and wait
        stop_ = true;
    }
    handDone_.notify_all();
    if (reader_) reader_->wait();
    if (display_) display_->wait();
}

// The way to the port for every other thread. Commands are carried out in the order they were
// posted.
void TTermSerial::Post(Command c)
{
    std::lock_guard<std::mutex> l(cmdLock_);
    commands_.push_back(std::move(c));
}

// Blocks until the reader thread has tried to open the port and returns whether that worked. The
// future is fetched first because the command, promise included, is moved away.
bool TTermSerial::Open(const QString& device, int baudrate, QChar parity, int stopBits)
{
    Command c{Command::Open, device, baudrate, stopBits, 0, parity, {}, std::make_shared<std::promise<bool>>()};
    std::future<bool> f = c.result->get_future();
    Post(std::move(c));
    return f.get();
}

void TTermSerial::Close()
{
    Command c{Command::Close, {}, 0, 1, 0, {}, {}, std::make_shared<std::promise<bool>>()};
    std::future<bool> f = c.result->get_future();
    Post(std::move(c));
    // Waits, so the port is closed when this returns.
    f.get();
}

// Returns at once, without an answer. Bytes whose turn comes while the port is closed are dropped.
void TTermSerial::Send(const QByteArray& bytes, int breakMs)
{
    Post(Command{Command::Send, {}, 0, 1, breakMs, {}, bytes, nullptr});
}

void TTermSerial::ReaderLoop()
{
    // Created, used and closed on this thread alone, because a QSerialPort belongs to the thread
    // it lives in.
    QSerialPort port;
    while (!stop_) {
        std::deque<Command> todo;
        {
            std::lock_guard<std::mutex> l(cmdLock_);
            // Takes the whole queue in one step, so the lock is not held during slow port calls
            // and others can go on posting.
            todo.swap(commands_);
        }
        for (Command& c : todo) {
            if (c.kind == Command::Open) {
                if (port.isOpen()) port.close();
                port.setPortName(c.device);
                bool ok = port.open(QIODevice::ReadWrite);
                if (ok) {
                    port.setBaudRate(c.baud);
                    port.setDataBits(QSerialPort::Data8);
                    port.setParity(c.parity == QLatin1Char('E')   ? QSerialPort::EvenParity
                                   : c.parity == QLatin1Char('O') ? QSerialPort::OddParity
                                                                  : QSerialPort::NoParity);
                    port.setStopBits(c.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
                    port.setFlowControl(QSerialPort::NoFlowControl);
                }
                // Set before the answer, so open_ is up to date when the caller of Open goes on.
                open_ = ok;
                c.result->set_value(ok);
            } else if (c.kind == Command::Close) {
                if (port.isOpen()) port.close();
                open_ = false;
                c.result->set_value(true);
            } else if (port.isOpen()) {
                // The break comes before the bytes of its own command; received data is not
                // fetched during this pause.
                if (c.breakMs > 0) {
                    port.setBreakEnabled(true);
                    SleepMs(c.breakMs);
                    port.setBreakEnabled(false);
                }
                port.write(c.bytes);
            }
        }
        if (!port.isOpen()) {
            // Keeps a closed port from turning this loop into a busy one, at the price of up to 10
            // ms delay for a command.
            SleepMs(10);
            continue;
        }
        // This thread runs no event loop, so buffered output moves on only in such calls; the 0
        // keeps it from waiting.
        if (port.bytesToWrite() > 0) port.waitForBytesWritten(0);
        // Waits up to 10 ms for input. Bytes may already have come in during the call above, so
        // the buffer is checked before giving up.
        if (!port.waitForReadyRead(10) && port.bytesAvailable() < 1) continue;
        const QByteArray data = port.readAll();
        if (!data.isEmpty()) ring_.Write(data.constData(), size_t(data.size()));
    }
    if (port.isOpen()) port.close();
    open_ = false;
    // Whoever still waits for a command gets an answer.
    std::lock_guard<std::mutex> l(cmdLock_);
    // A Send has no promise, so the pointer is tested; a waiting Open gets false.
    for (Command& c : commands_)
        if (c.result) c.result->set_value(false);
    commands_.clear();
    readerEnded_ = true;
}

void TTermSerial::DisplayLoop()
{
    while (!stop_) {
        // While the port is closed, bytes left in the ring stay there and are not shown.
        if (!open_) {
            SleepMs(10);
            continue;
        }
        uint64_t epoch = 0;
        const QByteArray data = ring_.Read(kPortion, epoch);
        if (!data.isEmpty()) {
            // Shown on the GUI thread; this thread waits until it was.
            auto done = std::make_shared<bool>(false);
            const uint64_t lost = ring_.TakeOverrun();
            QMetaObject::invokeMethod(
                context_.get(),
                [this, data, epoch, lost, done] {
                    // The epoch goes along, so a portion read before a Clear can be told from
                    // later ones.
                    if (onData_) onData_(data, epoch, lost);
                    std::lock_guard<std::mutex> l(handLock_);
                    *done = true;
                    handDone_.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock<std::mutex> l(handLock_);
            // One portion at a time: a slow display makes the ring fill up and drop bytes, but the
            // GUI's event queue does not grow. stop_ ends the wait even if the handler never ran,
            // which is why done is shared and not a local variable.
            handDone_.wait(l, [&] { return *done || stop_.load(); });
        }
        SleepMs(10);
    }
    displayEnded_ = true;
}

/*
 * Reads an XML byte stream through one buffer and cuts it into tokens, one for each call to
 * NextToken, which sets the kind and the raw bytes and moves the line count on. The scan advances
 * pos_ through Ensure, which calls Fill when the valid bytes run out. Fill shifts the buffer so
 * that the current token starts at 0, so a position kept across a fill must be counted from the
 * token start. On destruction a seekable stream goes back to the end of the last token, although
 * more was read.
 */
#include "common/ECXMLTokenizer.h"

#include <QIODevice>
#include <cstring>

TXMLTokenizer::TXMLTokenizer(QIODevice& stream, qint64 maxBytes)
    : TXMLTokenizer(stream, maxBytes, StandardBufferSize)
{
    // The delegated constructor has finished here, so if the first token raises an error the
    // destructor still runs and repositions the stream.
    Start();
}

TXMLTokenizer::TXMLTokenizer(QIODevice& stream, qint64 maxBytes, qsizetype bufferSize)
    : stream_(stream), maxBytes_(maxBytes), capacity_(std::max<qsizetype>(bufferSize, 16))
{
    buf_.resize(capacity_);
    startPos_ = stream.isSequential() ? 0 : stream.pos();
}

void TXMLTokenizer::Start() { NextToken(); }

TXMLTokenizer::~TXMLTokenizer()
{
    // Leave the stream just after the last token read.
    if (!stream_.isSequential()) stream_.seek(startPos_ + consumedBefore_ + pos_);
}

void TXMLTokenizer::Fail(const QString& what) const
{
    throw EParserError(QStringLiteral("%1 on line %2").arg(what).arg(line_));
}

bool TXMLTokenizer::Fill()
{
    if (eof_ && held_ == 0) return false;
    // Keep the token being scanned; drop what came before it.
    const qsizetype keep = tokenStart_;
    const qsizetype data = end_ + held_;
    if (keep > 0) {
        std::memmove(buf_.data(), buf_.data() + keep, size_t(data - keep));
        consumedBefore_ += keep;
        end_ -= keep;
        pos_ -= keep;
        tokenStart_ = 0;
    }
    qsizetype have = data - keep;
    if (!eof_ && have < capacity_) {
        const qint64 n = stream_.read(buf_.data() + have, capacity_ - have);
        if (n <= 0) {
            eof_ = true;
        } else {
            have += qsizetype(n);
            totalRead_ += n;
            // The count is of bytes read, not scanned: exactly maxBytes_ bytes pass and one more
            // raises the error.
            if (maxBytes_ > 0 && totalRead_ > maxBytes_) Fail(QStringLiteral("Document too large"));
        }
    }
    qsizetype newEnd = have;
    if (!eof_ && have == capacity_) {
        // A full buffer ends at its last line feed; the rest waits for the next fill.
        qsizetype lf = have - 1;
        while (lf >= end_ && buf_.at(lf) != '\n') --lf;
        // Thrown directly and not through Fail, to set the flag that tells a line outgrowing the
        // buffer from malformed input.
        if (lf < end_) throw EParserError(QStringLiteral("Line too long on line %1").arg(line_), true);
        // In a full buffer of 16 bytes with its last line feed at index 11, end_ becomes 12 and 4
        // bytes wait in held_.
        newEnd = lf + 1;
    }
    const bool progress = newEnd > end_;
    held_ = have - newEnd;
    end_ = newEnd;
    return progress;
}

bool TXMLTokenizer::Ensure()
{
    while (pos_ >= end_)
        if (!Fill()) return false;
    return true;
}

TXMLTagItemType TXMLTokenizer::NextToken()
{
    token_.clear();
    for (;;) {
        // The token start moves along with the blanks, so a fill can drop them.
        tokenStart_ = pos_;
        if (!Ensure()) return kind_ = TXMLTagItemType::xitEnd;
        // Unsigned, since bytes from 0x80 up in UTF-8 text would be negative in a signed char and
        // pass for blanks.
        const unsigned char c = static_cast<unsigned char>(buf_.at(pos_));
        if (c > 0x20) break;
        if (c == '\n') ++line_;
        ++pos_;
    }
    tokenStart_ = pos_;
    if (buf_.at(pos_) == '<') {
        const int startLine = line_;
        for (;;) {
            ++pos_;
            if (!Ensure()) {
                line_ = startLine;
                Fail(QStringLiteral("Unterminated tag"));
            }
            if (buf_.at(pos_) == '>') break;
        }
        ++pos_;
        token_ = buf_.mid(tokenStart_, pos_ - tokenStart_);
        line_ += int(token_.count('\n'));
        const QByteArray lower = token_.toLower();
        // The order matters: a comment whose text ends in a slash must be found before the
        // stand-alone test.
        if (lower.startsWith("<?xml")) kind_ = TXMLTagItemType::xitHeader;
        else if (lower.startsWith("<!--")) kind_ = TXMLTagItemType::xitComment;
        else if (lower.endsWith("/>")) kind_ = TXMLTagItemType::xitStandAlone;
        else if (lower.startsWith("</")) kind_ = TXMLTagItemType::xitClose;
        else kind_ = TXMLTagItemType::xitOpen;
        return kind_;
    }
    // Offsets from the token start: a fill may move the buffer's content.
    qsizetype lastOther = 0;
    while (Ensure() && buf_.at(pos_) != '<') {
        // For "ab c", a blank and a line feed, lastOther ends at 3 and the token has 4 bytes. The
        // next call skips the rest and counts its line feed, so no line is counted twice.
        if (static_cast<unsigned char>(buf_.at(pos_)) > 0x20) lastOther = pos_ - tokenStart_;
        ++pos_;
    }
    // Trailing blanks are not part of the text; scanning resumes after the text.
    pos_ = tokenStart_ + lastOther + 1;
    token_ = buf_.mid(tokenStart_, pos_ - tokenStart_);
    line_ += int(token_.count('\n'));
    return kind_ = TXMLTagItemType::xitText;
}

QString TXMLTokenizer::TokenText() const
{
    QByteArray out;
    out.reserve(token_.size());
    const qsizetype n = token_.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = token_.at(i);
        if (i + 1 < n && ((c == '\r' && token_.at(i + 1) == '\n') || (c == '\n' && token_.at(i + 1) == '\r'))) {
            ++i;
            continue;
        }
        out += c;
    }
    // Blanks are reduced after the pairs are gone, because removing a line break can bring two
    // blanks together.
    QByteArray collapsed;
    collapsed.reserve(out.size());
    for (char c : out)
        if (!(c == ' ' && collapsed.endsWith(' '))) collapsed += c;
    return QString::fromUtf8(collapsed);
}

namespace {
qsizetype WholeSize(QIODevice& stream, qint64 maxBytes)
{
    qint64 size = stream.isSequential() ? (qint64(1) << 26) : stream.size() - stream.pos();
    // One byte past the limit is enough for Fill to notice the excess: a limit of 100 asks for at
    // most 102 bytes of buffer.
    if (maxBytes > 0) size = std::min(size, maxBytes + 1);
    return qsizetype(std::max<qint64>(size, 0)) + 1;  // never full: no line-feed rule
}
}  // namespace

TXMLLargeTokenizer::TXMLLargeTokenizer(QIODevice& stream, qint64 maxBytes)
    : TXMLTokenizer(stream, maxBytes, WholeSize(stream, maxBytes))
{
    Start();
}

#pragma once
// Cuts an XML byte stream into tags, texts, comments and the header. Knows
// nothing of nesting; the document reader checks that.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

class QIODevice;

class EParserError : public Exception {
public:
    explicit EParserError(const QString& message, bool lineTooLong = false)
        : Exception(message), lineTooLong_(lineTooLong) {}
    bool LineTooLong() const { return lineTooLong_; }

private:
    bool lineTooLong_;
};

enum class TXMLTagItemType { xitEnd, xitText, xitOpen, xitClose, xitStandAlone, xitHeader, xitComment };

class TXMLTokenizer {
public:
    static constexpr qsizetype StandardBufferSize = 65536;

    // maxBytes > 0: a stream holding more raises EParserError (documents from
    // the network).
    explicit TXMLTokenizer(QIODevice& stream, qint64 maxBytes = 0);
    virtual ~TXMLTokenizer();
    TXMLTokenizer(const TXMLTokenizer&) = delete;
    TXMLTokenizer& operator=(const TXMLTokenizer&) = delete;

    TXMLTagItemType NextToken();
    TXMLTagItemType TokenKind() const { return kind_; }
    QString TokenText() const;  // CR LF / LF CR pairs removed, blank runs reduced
    QByteArray TokenBytes() const { return token_; }
    int Line() const { return line_; }

protected:
    TXMLTokenizer(QIODevice& stream, qint64 maxBytes, qsizetype bufferSize);
    void Start();

private:
    bool Fill();  // false when nothing more came
    bool Ensure();  // true when the scanning position holds data (a fill may move it)
    [[noreturn]] void Fail(const QString& what) const;

    QIODevice& stream_;
    qint64 maxBytes_;
    qsizetype capacity_;
    QByteArray buf_;
    qsizetype end_ = 0;  // valid data in buf_[0, end_)
    qsizetype held_ = 0;  // bytes read past end_ (after the last line feed), waiting
    qint64 consumedBefore_ = 0;  // stream bytes before buf_[0]
    qint64 totalRead_ = 0;
    qint64 startPos_ = 0;
    qsizetype pos_ = 0;
    qsizetype tokenStart_ = 0;  // kept over fills
    bool eof_ = false;
    int line_ = 1;
    TXMLTagItemType kind_ = TXMLTagItemType::xitEnd;
    QByteArray token_;
};

// Holds the whole stream in one buffer: reads lines of any length.
class TXMLLargeTokenizer : public TXMLTokenizer {
public:
    explicit TXMLLargeTokenizer(QIODevice& stream, qint64 maxBytes = 0);
};

#pragma once
// A small XML document: a root element, each element with a name, a text,
// attributes as name=value lines and ordered children. No namespaces, CDATA
// or entity declarations; what the writer produces the reader reads back.
#include "common/ECXMLTokenizer.h"
#include "platform/core/StringList.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TECXMLParser;

class TXMLItem {
public:
    TXMLItem(TXMLItem* parent, TECXMLParser* document);
    ~TXMLItem();
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    const QString& Name() const { return name_; }
    void SetName(const QString& name);
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    const TStringList& Params() const { return params_; }
    void SetParams(const TStringList& params);
    TStringList& ParamsRef() { return params_; }  // changes without notification

    int SubItemCount() const { return int(children_.size()); }
    TXMLItem* SubItem(int index) const { return children_.at(size_t(index)).get(); }
    TXMLItem* Parent() const { return parent_; }
    TECXMLParser* Document() const { return document_; }

    void Clear();
    TXMLItem* New();
    void Delete(int index);
    void Move(TXMLItem* child, int newIndex);
    int IndexOf(const TXMLItem* child) const;
    int IndexOfName(const QString& name, int start = 0) const;  // case-insensitive

    bool CrLf = true;  // write with line breaks and indentation

private:
    void Changed();
    QString name_;
    QString text_;
    TStringList params_;
    std::vector<std::unique_ptr<TXMLItem>> children_;
    TXMLItem* parent_;
    TECXMLParser* document_;
    bool notify_ = true;
};

class TECXMLParser : public QObject {
    Q_OBJECT
public:
    // Received documents are cut off here (see MaxSize).
    static constexpr qint64 NetworkMaxSize = 16 * 1024 * 1024;
    // Deeper documents are refused: the tree is freed and written recursively.
    static constexpr int MaxDepth = 10000;

    explicit TECXMLParser(QObject* owner = nullptr);
    ~TECXMLParser() override;

    TXMLItem* Root() const { return root_.get(); }
    QString StyleSheet;
    bool CrLfInAsString() const { return root_->CrLf; }
    void SetCrLfInAsString(bool on) { root_->CrLf = on; }
    // 0: no limit; else a document of more bytes raises EParserError.
    qint64 MaxSize = 0;

    std::function<void(TECXMLParser*, TXMLItem*)> XMLItemChanged;
    using TXMLLoadSaveEvent = std::function<void(TECXMLParser*, bool& allow)>;
    TXMLLoadSaveEvent BeforeLoad, BeforeSave, BeforeClear;
    std::function<void(TECXMLParser*)> OnLoaded, OnSaved, OnCleared;

    void Clear();
    // Malformed input (an unterminated tag, a closing tag without its
    // element, content after the root, a truncated document) raises
    // EParserError; the tree then holds what was read before.
    void LoadFromStream(QIODevice& stream);
    void LoadFromBytes(const QByteArray& data);
    void LoadFromFile(const QString& fileName);
    void SaveToStream(QIODevice& stream, bool withoutStyleSheet = false);
    QByteArray SaveToBytes(bool withoutStyleSheet = false);
    void SaveToFile(const QString& fileName);

    static QString XMLEncode(const QString& text);
    static QString XMLDecode(const QString& text);

private:
    void Load(TXMLTokenizer& tokens);
    std::unique_ptr<TXMLItem> root_;
};

/*
 * Keeps an XML document as a tree of items and converts it from and to text. Loading feeds a file,
 * byte array or stream to a tokenizer, and Load turns the tokens into items below root_; saving
 * walks the tree with WriteItem and writes the resulting bytes. Callbacks can refuse loading,
 * saving to a stream and clearing before they begin. Items report changes through XMLItemChanged,
 * which Load detaches while it builds the tree. Clearing and loading empty the root item and do
 * not replace it.
 */
#include "common/ECXMLParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// ---- TXMLItem -------------------------------------------------------------

TXMLItem::TXMLItem(TXMLItem* parent, TECXMLParser* document) : parent_(parent), document_(document) {}

TXMLItem::~TXMLItem()
{
    notify_ = false;
    // Children first, without recursion through deep chains of single children.
    while (!children_.empty()) {
        std::unique_ptr<TXMLItem> c = std::move(children_.back());
        children_.pop_back();
        c->notify_ = false;
        // Moving the grandchildren up first leaves c without children when it dies, so its own
        // destructor has nothing to descend into.
        for (auto& g : c->children_) children_.push_back(std::move(g));
        c->children_.clear();
    }
}

void TXMLItem::Changed()
{
    if (notify_ && document_ && document_->XMLItemChanged) document_->XMLItemChanged(document_, this);
}

void TXMLItem::SetName(const QString& name)
{
    name_ = name;
    Changed();
}

void TXMLItem::SetText(const QString& text)
{
    text_ = text;
    Changed();
}

void TXMLItem::SetParams(const TStringList& params)
{
    params_.Assign(params);
    Changed();
}

// Drops children, params, name and text without a change event, but keeps the parent and CrLf.
// Pointers to the former children are invalid afterwards.
void TXMLItem::Clear()
{
    notify_ = false;
    std::vector<std::unique_ptr<TXMLItem>> old;
    old.swap(children_);
    old.clear();
    params_.Clear();
    name_.clear();
    text_.clear();
    notify_ = true;
}

// This item owns the new child. The returned pointer stays valid while more children are added,
// because the vector holds pointers, and ends with Delete or Clear. The change is reported for the
// parent.
TXMLItem* TXMLItem::New()
{
    children_.push_back(std::make_unique<TXMLItem>(this, document_));
    TXMLItem* c = children_.back().get();
    c->CrLf = CrLf;
    Changed();
    return c;
}

void TXMLItem::Delete(int index)
{
    if (index < 0 || index >= SubItemCount()) return;
    children_.erase(children_.begin() + index);
    Changed();
}

// newIndex is the position after removal: in a, b, c, d moving a to 2 gives b, c, a, d. A foreign
// item or an index out of range changes nothing.
void TXMLItem::Move(TXMLItem* child, int newIndex)
{
    const int from = IndexOf(child);
    if (from < 0 || newIndex < 0 || newIndex >= SubItemCount() || from == newIndex) return;
    std::unique_ptr<TXMLItem> p = std::move(children_[size_t(from)]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + newIndex, std::move(p));
}

int TXMLItem::IndexOf(const TXMLItem* child) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return int(i);
    return -1;
}

// Passing the last hit plus 1 as start finds the next item of that name; a negative start counts
// as 0.
int TXMLItem::IndexOfName(const QString& name, int start) const
{
    for (int i = std::max(start, 0); i < SubItemCount(); ++i)
        if (QString::compare(children_[size_t(i)]->name_, name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---- TECXMLParser -----------------------------------------------------------

namespace {
const char* const kCrLf = "\r\n";

// "&" goes first, or the references added later would be escaped again. Control characters are
// removed last, when CR, LF and tab have already become references.
QString AttrEncode(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // Line breaks inside a quoted value as character references: a tag stays whole.
    s.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    s.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    s.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    // Other control characters have no place in XML 1.0, not even as references.
    s.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
    return s;
}

// Line break and tab references are resolved before XMLDecode turns "&amp;" into "&", so a stored
// "&amp;#13;" comes back as the literal text "&#13;" and not as a line break.
QString AttrDecode(const QString& v)
{
    QString s = v;
    s.replace(QStringLiteral("&#13;"), QStringLiteral("\r"));
    s.replace(QStringLiteral("&#10;"), QStringLiteral("\n"));
    s.replace(QStringLiteral("&#9;"), QStringLiteral("\t"));
    return TECXMLParser::XMLDecode(s);
}

QString TagName(const QString& tag)
{
    // After "<" up to the first blank, else the first "/", else the ">".
    const QString body = tag.mid(1);
    // The blank is looked for first because a "/" may also stand in an attribute value, as in
    // href="x/y".
    qsizetype end = body.indexOf(QLatin1Char(' '));
    if (end < 0) end = body.indexOf(QLatin1Char('/'));
    if (end < 0) end = body.size() - 1;
    return body.left(std::max<qsizetype>(end, 0));
}

// Splits the attributes at blanks outside quotes and stores them as name=value: x="1 2" y="" gives
// "x=1 2" and "y=". The first ">" after the name ends the tag, so values need it as "&gt;", the
// way AttrEncode writes it.
void TagParams(const QString& tag, TStringList& params)
{
    params.Clear();
    const qsizetype blank = tag.indexOf(QLatin1Char(' '));
    if (blank < 0) return;
    qsizetype gt = tag.indexOf(QLatin1Char('>'), blank);
    if (gt < 0) gt = tag.size();
    QString body = tag.mid(blank + 1, gt - blank - 1);
    if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    QStringList lines;
    QString cur;
    bool inQuote = false;
    for (QChar c : body) {
        if (c == QLatin1Char('"')) inQuote = !inQuote;
        if (c == QLatin1Char(' ') && !inQuote) {
            lines << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    lines << cur;
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        params.Add(name + QLatin1Char('=') + AttrDecode(value));  // empty values are kept
    }
}

// Writes the item and then its children recursively, indented by two more blanks per level if crlf
// is set. An item with neither children nor text other than blanks becomes a self-closing tag.
void WriteItem(QByteArray& out, const TXMLItem* item, int indent, bool crlf)
{
    const QByteArray lb = crlf ? QByteArray(kCrLf) : QByteArray();
    const int step = crlf ? 2 : 0;
    if (item->Name().isEmpty()) {
        // A root without a name (a document of loose elements) writes its children only.
        for (int i = 0; i < item->SubItemCount(); ++i) WriteItem(out, item->SubItem(i), indent, crlf);
        return;
    }
    QString body = item->Name();
    const TStringList& p = item->Params();
    for (int i = 0; i < p.Count(); ++i) {
        const QString& line = p[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        body += QLatin1Char(' ') + name + QStringLiteral("=\"") + AttrEncode(value) + QLatin1Char('"');
    }
    const QByteArray pad(indent, ' ');
    const bool hasText = !item->Text().trimmed().isEmpty();
    if (hasText || item->SubItemCount() > 0) {
        out += pad + '<' + body.toUtf8() + '>' + lb;
        if (hasText) out += QByteArray(indent + step, ' ') + TECXMLParser::XMLEncode(item->Text()).toUtf8() + lb;
        for (int i = 0; i < item->SubItemCount(); ++i) WriteItem(out, item->SubItem(i), indent + step, crlf);
        out += pad + "</" + item->Name().toUtf8() + '>' + lb;
    } else {
        out += pad + '<' + body.toUtf8() + "/>" + lb;
    }
}

// Takes the XMLItemChanged handler away for its lifetime and puts it back in the destructor, also
// when Load throws. A handler set in between is overwritten. The explicit reset is needed because
// a moved-from std::function has no specified content.
struct TDetachChanged {
    explicit TDetachChanged(TECXMLParser* d) : doc(d), saved(std::move(d->XMLItemChanged)) { d->XMLItemChanged = {}; }
    ~TDetachChanged() { doc->XMLItemChanged = std::move(saved); }
    TECXMLParser* doc;
    std::function<void(TECXMLParser*, TXMLItem*)> saved;
};
}  // namespace

TECXMLParser::TECXMLParser(QObject* owner) : QObject(owner), root_(std::make_unique<TXMLItem>(nullptr, this)) {}

TECXMLParser::~TECXMLParser() = default;

// "&" is escaped first, and the line breaks come last so that the "<" and ">" of "<br/>" are not
// escaped themselves.
QString TECXMLParser::XMLEncode(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    return s;
}

// "&amp;" is resolved last, so "&amp;lt;" gives "&lt;" and not "<".
QString TECXMLParser::XMLDecode(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

void TECXMLParser::Clear()
{
    bool allow = true;
    if (BeforeClear) BeforeClear(this, allow);
    if (!allow) return;
    root_->Clear();
    if (OnCleared) OnCleared(this);
}

// Builds the tree with cur as the item being filled. The tokenizer must already stand on its first
// token, as the loop reads TokenKind before NextToken. The old content is dropped first, so after
// an EParserError the tree holds the part read so far.
void TECXMLParser::Load(TXMLTokenizer& tokens)
{
    TDetachChanged detach(this);
    root_->Clear();
    TXMLItem* cur = root_.get();
    int depth = 0;  // open elements
    bool rootClosed = false;
    auto fail = [&](const QString& what) {
        throw EParserError(QStringLiteral("%1 on line %2").arg(what).arg(tokens.Line()));
    };
    for (TXMLTagItemType k = tokens.TokenKind(); k != TXMLTagItemType::xitEnd; k = tokens.NextToken()) {
        switch (k) {
        case TXMLTagItemType::xitHeader: {
            const QString t = tokens.TokenText();
            if (t.toUpper().contains(QLatin1String("XML-STYLESHEET"))) {
                const qsizetype h = t.indexOf(QLatin1String("HREF=\""), 0, Qt::CaseInsensitive);
                if (h >= 0) {
                    // 6 is the length of HREF=" with its quote; without a closing quote the rest
                    // of the token is taken.
                    const qsizetype b = h + 6;
                    const qsizetype e = t.indexOf(QLatin1Char('"'), b);
                    StyleSheet = t.mid(b, e < 0 ? -1 : e - b);
                }
            }
            break;
        }
        case TXMLTagItemType::xitComment: break;
        case TXMLTagItemType::xitText: {
            if (rootClosed) fail(QStringLiteral("Text after the root element"));
            const QString t = XMLDecode(tokens.TokenText());
            // Text in several pieces is joined: "a" before a child element and "b" after it give
            // "a", CR LF, "b".
            cur->SetText(cur->Text().trimmed().isEmpty() ? t : cur->Text() + QStringLiteral("\r\n") + t);
            break;
        }
        case TXMLTagItemType::xitOpen:
        case TXMLTagItemType::xitStandAlone: {
            if (rootClosed) fail(QStringLiteral("Element after the root element"));
            const QString tag = tokens.TokenText();
            const QString name = TagName(tag);
            if (name.trimmed().isEmpty()) fail(QStringLiteral("Tag without a name"));
            TXMLItem* target;
            // An open element at the top becomes the nameless root item itself. A self-closing one
            // becomes a child of it, so several can stand side by side, and WriteItem writes them
            // back without a wrapper.
            if (k == TXMLTagItemType::xitOpen && depth == 0 && cur == root_.get() && cur->Name().trimmed().isEmpty()) {
                target = cur;
            } else {
                target = cur->New();
            }
            target->SetName(name);
            TagParams(tag, target->ParamsRef());
            if (k == TXMLTagItemType::xitOpen) {
                // The root counts as level 1. The limit also bounds the recursion of WriteItem for
                // loaded documents.
                if (++depth > MaxDepth) fail(QStringLiteral("Elements nested too deep"));
                cur = target;
            }
            break;
        }
        case TXMLTagItemType::xitClose:
            if (depth == 0) fail(QStringLiteral("Closing tag without an open element"));
            --depth;
            // cur stays on the root here, because the root has no parent to go back to.
            if (depth == 0) rootClosed = true;
            else cur = cur->Parent();
            break;
        case TXMLTagItemType::xitEnd: break;
        }
    }
    if (depth > 0) fail(QStringLiteral("Unexpected end of document"));
}

// If BeforeLoad refuses, the tree is not cleared and OnLoaded is not called. OnLoaded runs after
// Load has put XMLItemChanged back, so changes made in it are reported.
void TECXMLParser::LoadFromStream(QIODevice& stream)
{
    bool allow = true;
    if (BeforeLoad) BeforeLoad(this, allow);
    if (!allow) return;
    {
        TXMLTokenizer tokens(stream, MaxSize);
        Load(tokens);
    }
    if (OnLoaded) OnLoaded(this);
}

void TECXMLParser::LoadFromBytes(const QByteArray& data)
{
    // Refuses oversized data before BeforeLoad runs and before the tree is cleared; a MaxSize of 0
    // sets no limit here.
    if (MaxSize > 0 && data.size() > MaxSize)
        throw EParserError(QStringLiteral("Document too large on line 1"));
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    LoadFromStream(b);
}

// Starts over with TXMLLargeTokenizer if the first pass meets a line that is too long. The second
// pass asks BeforeLoad again, and Load clears what the first one had built.
void TECXMLParser::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Unable to open file \"%1\"").arg(fileName));
    try {
        LoadFromStream(f);
    } catch (const EParserError& e) {
        if (!e.LineTooLong()) throw;
        f.seek(0);
        bool allow = true;
        if (BeforeLoad) BeforeLoad(this, allow);
        if (!allow) return;
        {
            TXMLLargeTokenizer tokens(f, MaxSize);
            Load(tokens);
        }
        if (OnLoaded) OnLoaded(this);
    }
}

QByteArray TECXMLParser::SaveToBytes(bool withoutStyleSheet)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    out += kCrLf;
    if (!withoutStyleSheet && !StyleSheet.trimmed().isEmpty())
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"" + StyleSheet.toUtf8() + "\"?>" + kCrLf;
    // The CrLf flag of the root decides for the whole tree; those of the other items are not
    // looked at.
    WriteItem(out, root_.get(), 2, root_->CrLf);
    return out;
}

void TECXMLParser::SaveToStream(QIODevice& stream, bool withoutStyleSheet)
{
    bool allow = true;
    if (BeforeSave) BeforeSave(this, allow);
    if (!allow) return;
    const QByteArray data = SaveToBytes(withoutStyleSheet);
    // write returns -1 on an error, which differs from the size as well.
    if (stream.write(data) != data.size()) throw Exception(QStringLiteral("Unable to write the document"));
    if (OnSaved) OnSaved(this);
}

// QSaveFile replaces the target only on commit, so an exception before that leaves the old file.
// Where no temporary file can be created, the fallback writes to the target directly and this does
// not hold.
void TECXMLParser::SaveToFile(const QString& fileName)
{
    QSaveFile f(fileName);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName));
    // A file with the suffix xsl is saved without the reference to a style sheet.
    SaveToStream(f, QFileInfo(fileName).suffix().compare(QLatin1String("xsl"), Qt::CaseInsensitive) == 0);
    if (!f.commit()) throw Exception(QStringLiteral("Unable to write file \"%1\"").arg(fileName));
}

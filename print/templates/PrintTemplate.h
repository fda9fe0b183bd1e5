#pragma once
// The template engine of the prints: HTML (or text) templates in the template
// folder, filled with field placeholders ($NAME$, $MAIN.NAME$, $DET.NAME$),
// times, counts, sums and pictures, written into the output folder and opened.
//
// Entry points for the record pages (all take the page's own datasets):
//   PrintEinzel(dataset, "Hist_1")                 one record through <prefix>.htm
//   PrintListe(template, list, main, supplier)     a list with head, rows, tail
//   PrintListeDet(template, list, detail, main)    main/detail lists (BOM_1.htm ...)
//   DataSetToHTML(dataset, title, path)            any grid as a table page (DataSetHtml.h)
//   the print menu and the special prints          PrintMenu.h
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TField;
class TZConnection;

// What the prints need of the program; the shell fills it at start-up.
struct TPrintContext {
    QString VorlageDir;            // template folder with "/" at the end, or empty
    QString TempDir;               // output folder
    TZConnection* DB = nullptr;    // nullptr: the default connection
    std::function<bool()> ReadOnlyMode;
    // Opens an output file: the browser for HTML, else the file's program.
    // Empty: ShellOpenURL / ShellOpenDocument.
    std::function<void(const QString& path, bool html)> OpenOutput;
    // $PROJEKT.IMAGE$: the picture set of the project or device in view;
    // empty or returning < 0: the placeholder stays.
    std::function<qint64()> ProjectFotoId;
    // Supplier article page of an order number (GetUrlBestnr); empty: the
    // built-in look-up of the address's web address.
    std::function<QString(qint64 adrId, const QString& orderNumber)> UrlBestnr;
    QString PriceFormat = QStringLiteral("0.00###");  // the program's price format
};
TPrintContext& PrintContext();
TZConnection* PrintDB();
bool PrintReadOnly();

// Where a field's value goes; decides the date and raw-text columns.
enum class TPlaceholderKind { Record, ListRow, ListMain, DetListRow, DetMain, DetDetail };

// The value of a field as the placeholder shows it; with html escaped and an
// empty value as "&nbsp;".
QString FieldPrintValue(TField* field, TPlaceholderKind kind, bool html);
// Escaped for HTML text and attribute values.
QString HtmlText(const QString& text);
// Replaces every placeholder of the dataset's fields in the text.
void ReplaceFieldPlaceholders(QString& text, TDataSet* ds, TPlaceholderKind kind, bool html);
// $NOW$, $DATE$, $TIME$.
void ReplaceTimePlaceholders(QString& text);

// Float mask of the program ("0.00###", "0.####"): "0" digit, "#" optional
// digit, "." the program's decimal comma, as a German user reads and types it.
QString FormatFloatMask(const QString& mask, double value);
// The same for what is printed: the program's decimal comma on every machine,
// as the screen shows it ("2,10", never "2.10").
QString PrintFloatMask(const QString& mask, double value);
// A total or sum of a column in the form its rows read: the column's own
// display format with the thousands marks the rows show, else `mask`.
QString ColumnFloatText(TField* column, const QString& mask, double value);
// The mask with the given decimal separator, as files and peers want it.
QString FloatMaskText(const QString& mask, double value, const QString& separator);

// Picture elements of one picture set (the row n and the rows pointing to it).
bool AddFotoHTML(qint64 fotoId, QString& html);
// $IMAGE$ of the current row; with partPictures also part (or type), variant
// and case pictures from the row's Bauteil_ID and BauteilVariante_ID.
QString RecordImagesHTML(TDataSet* ds, bool partPictures);

// A list template cut into its pieces.
struct TListTemplate {
    QString head, block, tail;
    bool ok = false;  // false: no usable markers for the number of rows
};
TListTemplate CutListTemplate(const QString& text, int rowCount);
struct TDetTemplate {
    QString preMain, mainPart, postMain, detPre, detBlock, detPost;
};
TDetTemplate CutDetBlock(const QString& block);

bool IsHtmlTemplate(const QString& path);
// A name for the output folder: no path characters, no "..", and the result
// must lie inside TempDir (raises Exception otherwise).
QString OutputPath(const QString& fileName);
// File name of a list print (without folder): template name, then the order
// number, the main record's name and supplier, or the list's name.
QString ListOutputName(const QString& templatePath, TDataSet* list, TDataSet* main, bool htmlExtension);
// Writes the lines (UTF-8 with byte-order mark, replacing by rename) and opens the file.
void WriteAndOpen(const QStringList& lines, const QString& path, bool html);
// Opens a written HTML print in the browser; when none starts, a message names
// the file and its folder.
void OpenPrintedPage(const QString& path);

// $LIEF?_name$ for the supplier of a purchase order (raw values, as the
// columns of the order are numbers and order numbers).
void ReplaceLiefPlaceholders(QString& text, TDataSet* list, qint64 supplier, bool html);
// $DET.WWW$ of a detail row with Adr_ID and BestellNr.
void ReplaceDetWWW(QString& text, TDataSet* detail);
// Only links of these schemes are written as links: http, https, mailto, tel, file
// (and local paths without scheme).
bool LinkSchemeAllowed(const QString& url);

// One-record print through VorlageDir + prefix + ".htm"; returns the output
// path, empty when it stopped (the reason is in the log).
QString PrintEinzel(TDataSet* dataset, const QString& prefix, bool partPictures = false);
// The template prefix of a page dataset by its name (qHist -> "Hist_1"), empty when none.
QString SingleRecordPrefix(const QString& datasetName);
// The handler of "Drucke aktueller Datensatz" for the dataset of the menu.
void mnHPrintEinzelClick(TDataSet* dataset);

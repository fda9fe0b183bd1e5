/*
 * Shows live how a test text would look on a graphic LCD of a chosen size, font and contrast.
 * Every change to an input ends in edChange, which collects the settings through Input, has
 * RenderLcd draw the picture and hands it to TLcdView inside the scroll area. There is no button
 * to apply anything, and the constructor calls edChange once itself for the first picture.
 */
#include "extras/fCalcLCD.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The picture, at its own size or stretched over the view.
class TLcdView : public QWidget {
public:
    explicit TLcdView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("imgLCD")); }
    void SetPicture(const QImage& img, bool stretched)
    {
        img_ = img;
        stretched_ = stretched;
        // A fixed size equal to the picture lets the scroll area offer scroll bars when the
        // picture is larger than the view.
        if (!stretched) setFixedSize(img.size());
        else {
            // setFixedSize has set both minimum and maximum, so both must be opened again;
            // otherwise the view would keep the size of the last unstretched picture.
            setMinimumSize(1, 1);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Scales the picture to the whole widget without keeping its proportions, so a 132 x 32
        // display may look taller than it is.
        if (stretched_) p.drawImage(rect(), img_);
        else p.drawImage(0, 0, img_);
    }

private:
    QImage img_;
    bool stretched_ = false;
};

namespace {

// Backspace and digits only.
class TDigitFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key before the line edit sees it, returning false lets it
    // through. The letter a is swallowed, 7 passes, and so do keys without printable text such as
    // Backspace, the arrows or Tab.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // The empty test has to come first, because t[0] needs at least one character.
        if (t.isEmpty() || !t[0].isPrint()) return false;
        return !t[0].isDigit();
    }
};

}  // namespace

TfrmCalcLCD::TfrmCalcLCD(QWidget* owner) : TForm(owner, QStringLiteral("frmCalcLCD"))
{
    setWindowFlags(Qt::Window);
    SetCaption(QStringLiteral("LCD Grafik-Display"));
    auto* lay = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("Berechnung Schriftart/Größe für Grafik-LCD's"), this);
    head->setObjectName(QStringLiteral("lbHead"));
    QFont hf = head->font();
    hf.setBold(true);
    head->setFont(hf);
    lay->addWidget(head);

    auto* inputs = new QHBoxLayout;
    auto* g = new QGridLayout;
    // Builds a numeric field. The length limit also bounds the number: five digits for the display
    // size, three for font size, contrast and offset.
    auto edit = [this](const char* name, const QString& text, int maxLen) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLen);
        e->setMaximumWidth(70);
        // The filter belongs to its line edit and is deleted with it. As it lets no minus sign
        // through, a negative value cannot be typed.
        e->installEventFilter(new TDigitFilter(e));
        return e;
    };
    auto label = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    edSizeX = edit("edSizeX", QStringLiteral("132"), 5);
    edSizeY = edit("edSizeY", QStringLiteral("32"), 5);
    cboFont = new QFontComboBox(this);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    const QString small = QStringLiteral("Small Fonts");
    // Small Fonts is used only where it is installed; elsewhere the form's own font is selected,
    // rather than leaving the choice to font substitution.
    cboFont->setCurrentFont(QFontDatabase::families().contains(small) ? QFont(small) : font());
    edSizeF = edit("edSizeF", QStringLiteral("11"), 3);
    edKontrast = edit("edKontrast", QStringLiteral("128"), 3);
    edTopOffset = edit("edTopOffset", QStringLiteral("0"), 3);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(edSizeX);
    sizeRow->addWidget(label(QStringLiteral("Y"), edSizeY));
    sizeRow->addWidget(edSizeY);
    sizeRow->addStretch(1);
    g->addWidget(label(QStringLiteral("Display-Größe X"), edSizeX), 0, 0);
    g->addLayout(sizeRow, 0, 1);
    g->addWidget(label(QStringLiteral("Schriftart"), cboFont), 1, 0);
    g->addWidget(cboFont, 1, 1);
    g->addWidget(label(QStringLiteral("Schriftgröße"), edSizeF), 2, 0);
    g->addWidget(edSizeF, 2, 1);
    auto* kRow = new QHBoxLayout;
    kRow->addWidget(edKontrast);
    kRow->addWidget(new QLabel(QStringLiteral("(0..255)"), this));
    kRow->addStretch(1);
    g->addWidget(label(QStringLiteral("Kontrast"), edKontrast), 3, 0);
    g->addLayout(kRow, 3, 1);
    g->addWidget(label(QStringLiteral("Top-Offset"), edTopOffset), 4, 0);
    g->addWidget(edTopOffset, 4, 1);
    g->setRowStretch(5, 1);  // the rows stay together beside the taller test text
    inputs->addLayout(g);

    auto* opts = new QVBoxLayout;
    auto check = [this](const char* name, const QString& caption, bool on) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        return c;
    };
    chkBold = check("chkBold", QStringLiteral("Fett"), false);
    chkPixel = check("chkPixel", QStringLiteral("Pixelig"), true);
    chkPixGrau = check("chkPixGrau", QStringLiteral("Graustufen"), false);
    chk8Bit = check("chk8Bit", QStringLiteral("In 8 Bit Quetschen"), false);
    for (QCheckBox* c : {chkBold, chkPixel, chkPixGrau, chk8Bit}) opts->addWidget(c);
    auto* view = new QGroupBox(QStringLiteral("Ansicht"), this);
    view->setObjectName(QStringLiteral("grpLCDView"));
    auto* vv = new QHBoxLayout(view);
    // Both buttons have the group box as parent, which makes them exclude each other without a
    // button group.
    rbLCDNormal = new QRadioButton(QStringLiteral("Normal"), view);
    rbLCDNormal->setObjectName(QStringLiteral("rbLCDNormal"));
    rbLCDNormal->setChecked(true);
    rbLCDStretched = new QRadioButton(QStringLiteral("Gestretcht"), view);
    rbLCDStretched->setObjectName(QStringLiteral("rbLCDStretched"));
    vv->addWidget(rbLCDNormal);
    vv->addWidget(rbLCDStretched);
    opts->addWidget(view);
    opts->addStretch(1);
    inputs->addLayout(opts);

    auto* memBox = new QVBoxLayout;
    memTest = new QPlainTextEdit(this);
    memTest->setObjectName(QStringLiteral("memTest"));
    memTest->setPlainText(QStringLiteral("Hallo Welt\nAg 0123"));
    // Tab moves on to the next control here instead of putting a tab character into the test text.
    memTest->setTabChangesFocus(true);
    memBox->addWidget(label(QStringLiteral("Test Text"), memTest));
    memBox->addWidget(memTest);
    inputs->addLayout(memBox, 1);
    lay->addLayout(inputs);

    scrLCD = new QScrollArea(this);
    scrLCD->setObjectName(QStringLiteral("scrLCD"));
    imgLCD = new TLcdView(scrLCD);
    // The view has no picture yet; the edChange call at the end of the constructor gives it its
    // first one, and its size.
    scrLCD->setWidget(imgLCD);
    lay->addWidget(scrLCD, 1);

    // Connected only after all the fields have their starting values. Earlier, filling them would
    // call edChange while widgets it reads, such as memTest or imgLCD, did not exist yet.
    for (QLineEdit* e : {edSizeX, edSizeY, edSizeF, edKontrast, edTopOffset})
        connect(e, &QLineEdit::textChanged, this, [this] { edChange(); });
    for (QCheckBox* c : {chkBold, chkPixel, chkPixGrau, chk8Bit}) connect(c, &QCheckBox::toggled, this, [this] { edChange(); });
    connect(cboFont, &QFontComboBox::currentFontChanged, this, [this] { edChange(); });
    connect(memTest, &QPlainTextEdit::textChanged, this, [this] { edChange(); });
    // One of the two buttons is enough: switching in either direction toggles rbLCDStretched, and
    // connecting both would draw the picture twice.
    connect(rbLCDStretched, &QRadioButton::toggled, this, [this] { edChange(); });
    edChange();
    resize(760, 480);
    FormCreated();
}

// Reads all the widgets into one record and changes none, so edChange decides and draws from the
// same snapshot.
TLcdInput TfrmCalcLCD::Input() const
{
    TLcdInput in;
    in.SizeX = LcdNumber(edSizeX->text(), 132);
    in.SizeY = LcdNumber(edSizeY->text(), 32);
    in.FontFamily = cboFont->currentFont().family();
    // The number passed along need not be the field's starting value: the font size field begins
    // with 11, while 8 is given here.
    in.FontSize = LcdNumber(edSizeF->text(), 8);
    in.Contrast = LcdNumber(edKontrast->text(), 128);
    in.Bold = chkBold->isChecked();
    in.Pixel = chkPixel->isChecked();
    in.Grey = chkPixGrau->isChecked();
    in.Squeeze8 = chk8Bit->isChecked();
    in.TopOffset = LcdNumber(edTopOffset->text(), 0);
    // The text keeps its line breaks as newline characters, so the starting text arrives as two
    // lines.
    in.Text = memTest->toPlainText();
    return in;
}

void TfrmCalcLCD::edChange()
{
    const TLcdInput in = Input();
    // Disabling a control keeps its value, and Input reads it all the same. setEnabled triggers
    // none of the signals connected to edChange, so the method does not call itself.
    chk8Bit->setEnabled(LcdSqueezeEnabled(in));
    edKontrast->setEnabled(LcdContrastEnabled(in));
    picture_ = RenderLcd(in);
    const bool stretched = rbLCDStretched->isChecked();
    // When resizable, the scroll area fits the view to its own size, which gives the stretched
    // picture; when not, the view keeps the fixed size SetPicture sets.
    scrLCD->setWidgetResizable(stretched);
    imgLCD->SetPicture(picture_, stretched);
}

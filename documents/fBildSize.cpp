/*
 * Asks in a modal dialog how far a large picture is to be reduced and turns the checked radio
 * button into a byte limit. AskLimit is the way in: it builds the dialog on the stack, sets the
 * choices and the size text, and writes the caller's limit only after OK. The constructor stores
 * the instance in a global pointer, which the destructor clears again.
 */
#include "documents/fBildSize.h"

#include "documents/uBildSize.h"
#include "documents/uHandbuch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmBildSize* frmBildSize = nullptr;

TfrmBildSize::TfrmBildSize(QWidget* parent) : TForm(parent, QStringLiteral("frmBildSize"))
{
    frmBildSize = this;
    SetCaption(QStringLiteral("Bild Größe"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(321, 245);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lbTxt = new QLabel(this);
    lbTxt->setObjectName(QStringLiteral("lbTxt"));
    lbTxt->setWordWrap(true);
    lbTxt->setContentsMargins(10, 10, 10, 10);
    // The %1 stays in the label until AskLimit puts the size in, so a reworded text must keep it.
    lbTxt->setText(QStringLiteral("Das Bild ist sehr groß und sollte verkleinert werden, damit es optimiert zur gewünschten "
                                  "Auflösung nicht zu viel Speicher benötigt.\nGröße: %1\nAuf welche Größe soll es verkleinert werden? "));
    lay->addWidget(lbTxt);
    // All buttons get the dialog itself as parent, and Qt makes radio buttons with the same parent
    // exclude each other.
    auto radio = [this, lay](const char* name, const QString& caption) {
        auto* rb = new QRadioButton(caption, this);
        rb->setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(50, 0, 50, 10);
        row->addWidget(rb);
        lay->addLayout(row);
        return rb;
    };
    rb64 = radio("rb64", QStringLiteral("<= 64KB"));
    rb128 = radio("rb128", QStringLiteral("<= 128KB"));
    rb192 = radio("rb192", QStringLiteral("<= 192KB"));
    rb1024 = radio("rb1024", QStringLiteral("<= 1MB"));
    panBtn = new QWidget(this);
    panBtn->setObjectName(QStringLiteral("panBtn"));
    auto* bl = new QHBoxLayout(panBtn);
    bl->setContentsMargins(10, 6, 10, 10);
    Button1 = new QPushButton(QStringLiteral("OK"), panBtn);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), panBtn);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bl->addStretch(1);
    bl->addWidget(Button1);
    bl->addWidget(btnCancel);
    lay->addWidget(panBtn);
    lay->addStretch(1);
    // rb1024 stands above the buttons but comes after them in the tab order.
    setTabOrder(rb192, Button1);
    setTabOrder(Button1, btnCancel);
    setTabOrder(btnCancel, rb1024);
    SetButtonResult(Button1, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    rb64->setChecked(true);
    FormCreated();
}

TfrmBildSize::~TfrmBildSize()
{
    // A newer instance may have taken over the pointer; it must survive the end of an older one.
    if (frmBildSize == this) frmBildSize = nullptr;
}

qint64 TfrmBildSize::Limit() const
{
    if (rb128->isChecked()) return BildLimit128;
    if (rb192->isChecked()) return BildLimit192;
    if (rb1024->isChecked()) return BildLimit1024;
    // Also the result when no button is checked.
    return BildLimit64;
}

bool TfrmBildSize::AskLimit(qint64 smaller, bool allow192, bool allow1024, qint64& limit)
{
    TfrmBildSize dlg(DocsContext().MainWindow.data());
    dlg.rb64->setChecked(true);
    // A disabled button cannot be picked, and rb64 is checked beforehand, so Limit() cannot return
    // a size that was not allowed.
    dlg.rb192->setEnabled(allow192);
    dlg.rb1024->setEnabled(allow1024);
    dlg.lbTxt->setText(dlg.lbTxt->text().replace(QStringLiteral("%1"), QString::number(smaller)));
    // The text has just changed, so the size is worked out again for it.
    dlg.adjustSize();
    // Any result but mrOK leaves limit untouched.
    if (dlg.ShowModal() != mrOK) return false;
    limit = dlg.Limit();
    return true;
}

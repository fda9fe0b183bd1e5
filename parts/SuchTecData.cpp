/*
 * Adds technical-data filter rows and a technical-data display to the search page. The constructor
 * plugs closures into the page's hooks, through which a part search gets its extra conditions,
 * parameters and columns, and the look of those columns once the query is open. These hooks work
 * from SuchTecDataList, so the rows and their order must stay the same between building a
 * statement and decorating its fields. Rows come and go through spSTecDataClick and FreeTecData,
 * which keep the row indexes and the panel height in step.
 */
#include "parts/SuchTecData.h"

#include "common/uErrMessages.h"
#include "parts/SearchPage.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/MemDataset.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TSuchTecData::TSuchTecData(TSearchPage* page, TZConnection* db) : QObject(page), page_(page), db_(db)
{
    setObjectName(QStringLiteral("SuchTecData"));
    // The hits' technical data beside the result grid.
    QWidget* grid = page_->grdSuche;
    auto* layout = grid && grid->parentWidget() ? qobject_cast<QBoxLayout*>(grid->parentWidget()->layout()) : nullptr;
    if (layout) {
        Splitter71 = new QSplitter(Qt::Horizontal, grid->parentWidget());
        Splitter71->setObjectName(QStringLiteral("Splitter71"));
        // The splitter takes the grid's place in the layout before the grid moves into it; once
        // reparented, the grid would no longer be found there by replaceWidget.
        layout->replaceWidget(grid, Splitter71);
        Splitter71->addWidget(grid);
        panSuchTecDataR = new QWidget(Splitter71);
        panSuchTecDataR->setObjectName(QStringLiteral("panSuchTecDataR"));
        Splitter71->addWidget(panSuchTecDataR);
        Splitter71->setStretchFactor(0, 1);
        Splitter71->setStretchFactor(1, 0);
        Splitter71->setSizes({1000, 210});
        SuchTecDataShow = TfrmTecDataShowInline::AddTecDataShow(panSuchTecDataR, QStringLiteral("tcsiSuche"), true);
    }
    page_->TecDataFilterActive = [this] {
        for (TfrmSuchTecDataInline* f : SuchTecDataList)
            if (f->FilterActive()) return true;
        return false;
    };
    page_->TecDataConditions = [this] {
        QStringList lines;
        for (TfrmSuchTecDataInline* f : SuchTecDataList) lines += f->SQLLines(QStringLiteral("v."));
        return lines;
    };
    page_->TecDataBind = [this](TZReadOnlyQuery* q) {
        for (TfrmSuchTecDataInline* f : SuchTecDataList) f->SetParams(q);
    };
    page_->TecDataColumns = [this] {
        QStringList columns;
        const QStringList names = ColumnNames();
        // ColumnNames returns one entry per row, empty ones included, so index i fits both lists.
        // A row without a field adds no column.
        for (int i = 0; i < SuchTecDataList.size(); ++i)
            if (!names[i].isEmpty())
                columns << SuchTecDataList[i]->GetSpalteSQL(QStringLiteral("TD_") + names[i], QStringLiteral("v.")) +
                               QStringLiteral(", ");
        return columns;
    };
    page_->TecDataFields = [this](TZReadOnlyQuery* q) { DecorateFields(q); };
    page_->ShowTecData = [this](qint64 variantId) {
        // There is no display when the grid had no box layout to put the splitter in.
        if (!SuchTecDataShow) return;
        if (variantId > 0) SuchTecDataShow->SetTecDataI(variantId);
        else SuchTecDataShow->SetTecDataS(QString());
    };
    if (page_->spSTecData) {
        page_->spSTecData->setEnabled(page_->rbSuchBaut && page_->rbSuchBaut->isChecked());
        connect(page_->spSTecData, &QToolButton::clicked, this, [this] { CallGuarded([&] { spSTecDataClick(); }); });
    }
}

// At least 31 pixels: a size hint of 22 gives 28 and so 31, a hint of 30 gives 36.
int TSuchTecData::RowHeight() const { return std::max(31, (page_->edSuch ? page_->edSuch->sizeHint().height() : 24) + 6); }

QStringList TSuchTecData::ColumnNames() const
{
    QStringList names, taken;
    for (TfrmSuchTecDataInline* f : SuchTecDataList) {
        const QString base = f->GetSpalte();
        QString name = base;
        // Candidates are compared without regard to case with the names already given: rows Gain,
        // gain, Gain become Gain, gain1, Gain2.
        for (int n = 1; !name.isEmpty() && taken.contains(name, Qt::CaseInsensitive); ++n)
            name = base + QString::number(n);
        if (!name.isEmpty()) taken << name;
        names << name;
    }
    return names;
}

void TSuchTecData::spSTecDataClick()
{
    TRACE(QStringLiteral("spSTecDataClick"));
    QWidget* host = page_->panSTecData;
    if (!host) return;
    if (!host->layout()) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    auto* panel = new QWidget(host);
    panel->setFixedHeight(RowHeight());
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfrmSuchTecDataInline(panel);
    pl->addWidget(frame);
    frame->HostPanel = panel;
    // The index is the position the row is about to take, so it is set before the append.
    frame->FilterIndex = int(SuchTecDataList.size());
    frame->LoadFieldNames(db_);
    frame->OnFilterChange = [this](TfrmSuchTecDataInline*) { page_->edSuchChange(nullptr); };
    frame->OnFilterRemove = [this](TfrmSuchTecDataInline*, int index) {
        // The row's own button is on the frame that goes: remove it afterwards.
        QMetaObject::invokeMethod(this, [this, index] { CallGuarded([&] { FreeTecData(index); }); }, Qt::QueuedConnection);
    };
    SuchTecDataList << frame;
    host->layout()->addWidget(panel);
    frame->show();
    Arrange();
}

void TSuchTecData::FreeTecData(int index)
{
    TRACE(QStringLiteral("FreeTecData_") + QString::number(index));
    if (index < 0 || index >= SuchTecDataList.size()) return;
    // Taken out of the list first, so that no hook meets a deleted frame; the frame is a child of
    // its panel and goes with it.
    TfrmSuchTecDataInline* frame = SuchTecDataList.takeAt(index);
    delete frame->HostPanel;
    // FilterIndex must equal the list position: after removing 1 from rows 0, 1, 2, the last row
    // becomes 1.
    for (int i = 0; i < SuchTecDataList.size(); ++i) SuchTecDataList[i]->FilterIndex = i;
    Arrange();
    page_->edSuchChange(nullptr);
}

void TSuchTecData::Arrange()
{
    // Three rows of 31 give 93; without rows the panel keeps a height of 1.
    if (page_->panSTecData)
        page_->panSTecData->setFixedHeight(std::max(1, RowHeight() * int(SuchTecDataList.size())));
}

void TSuchTecData::DecorateFields(TZReadOnlyQuery* q)
{
    // One grid column per field, in row order, before the others; a second
    // row on the same field filters without a column of its own.
    const QStringList names = ColumnNames();
    QStringList shown;
    int position = 0;
    for (int i = 0; i < SuchTecDataList.size(); ++i) {
        if (names[i].isEmpty()) continue;
        TField* f = q->FindField(QStringLiteral("TD_") + names[i]);
        if (!f) continue;
        const QString spalte = SuchTecDataList[i]->GetSpalte();
        // Compared by the plain field, not the numbered name: rows Gain, Gain, Vmax put TD_Gain at
        // 0, hide TD_Gain1 and put TD_Vmax at 1.
        if (shown.contains(spalte, Qt::CaseInsensitive)) {
            f->SetVisible(false);
            continue;
        }
        shown << spalte;
        // The row's own field gives the label and the number text.
        TMemDataset look;
        if (TField* model = SuchTecDataList[i]->CreateTDField(&look, 0)) {
            f->SetDisplayLabel(model->DisplayLabel());
            f->OnGetText = model->OnGetText;
        }
        f->SetVisible(true);
        q->MoveField(f, position++);
    }
}

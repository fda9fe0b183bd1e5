/*
 * Small inline helpers make tool buttons and labelled database edits, and connect clicks to
 * dataset actions. Every click bound here passes through OnClick and so runs inside CallGuarded;
 * BindRecordButtons builds on it for the four record actions. The handlers hold plain pointers to
 * the dataset, which therefore has to outlive the connections. A separate event filter postpones
 * size-dependent work until a widget has been shown.
 */
#pragma once
// The small builders the project page's files share: buttons, clicks, the
// record buttons of a list, labelled edits, the status names.
#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace projpage {

// Runs once, when its widget is first shown: sizes that depend on the finished layout.
class TPosDetFirstShow : public QObject {
public:
    TPosDetFirstShow(QWidget* w, std::function<void()> run) : QObject(w), run_(std::move(run)) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && run_) {
            o->removeEventFilter(this);
            // The zero timer runs the callback after the current event is done. With this object
            // as context, a child of the widget, the call is dropped if the widget dies first.
            QTimer::singleShot(0, this, [f = std::move(run_)] { f(); });
        }
        return false;
    }

private:
    std::function<void()> run_;
};

// The letter F stands in two rows, so it alone does not tell Freigabe from Fehler.
inline const char* const kOwnerStatus[8][2] = {{"-", "kein Status"}, {"F", "Freigabe"}, {"B", "Bearbeitung"}, {"T", "Testen"},
                                        {"F", "Fehler"},      {"P", "Prototyp"}, {"V", "Verschrottet"}, {"X", "Gesperrt"}};
inline const char* const kPosStatus[6][3] = {{"Kein", "-", "<kein>"},  {"Offen", "O", "offen"},  {"Aktiv", "A", "aktiv"},
                                      {"Fertig", "F", "fertig"}, {"Pruefen", "P", "prüfen"}, {"Nicht", "N", "n.v."}};

inline QToolButton* Btn(QWidget* parent, const char* name, const QString& text, const QString& hint = {}, bool checkable = false)
{
    QToolButton* b = formbuild::Button(parent, name, text, hint);
    b->setCheckable(checkable);
    return b;
}

template <typename Fn>
void OnClick(QToolButton* b, QObject* ctx, Fn fn)
{
    QObject::connect(b, &QToolButton::clicked, ctx, [fn](bool) { CallGuarded(fn); });
}

// New, save, cancel and delete of a list; the dataset's handlers do the rest.
inline void BindRecordButtons(TDataSet* q, QToolButton* n, QToolButton* save, QToolButton* abort, QToolButton* del, QObject* ctx)
{
    OnClick(n, ctx, [q] {
        if (q->Active()) q->Append();
    });
    // Without a pending edit, save and cancel do nothing.
    OnClick(save, ctx, [q] {
        if (q->IsEditing()) q->Post();
    });
    OnClick(abort, ctx, [q] {
        if (q->IsEditing()) q->Cancel();
    });
    OnClick(del, ctx, [q] {
        if (q->Active() && !q->IsEmpty()) q->Delete();
    });
}

// Takes two grid columns: col 2 puts the caption in 2 and the edit in 3.
inline TDBEdit* Edit(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, TDataSource* ds,
              const char* field)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1);
    return e;
}

}  // namespace projpage

/*
 * Moves the visible texts of a form between its widgets and name=value language lines. Reading and
 * writing share one walk: CollectChildren goes down the object tree, and Collect turns a control
 * into entries of key, current text and setter. ApplyLangForm looks up values for the entries and
 * calls their setters, while SaveLangForm merges the entries' values into the lines already in the
 * file. Keys are built from objectName, so renaming a control cuts it off from its stored text.
 * The setters hold plain widget pointers, so entries must not outlive the form.
 */
#include "settings/uLangForm.h"

#include "common/LangConst.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "platform/core/StringList.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace {

// One text of a control: its key, its current value for writing and the
// setter for applying (none: the key is written but never applied).
struct TLangEntry {
    QString key;
    QString value;
    std::function<void(const QString&)> set;
    // False for a text that is empty on the form; a setter still works, so a file that has the key
    // can fill it.
    bool write = true;
    bool escaped = true;
};
using TEntries = std::vector<TLangEntry>;

bool IsMainForm(const QString& name) { return name.compare(QLatin1String("frmMain"), Qt::CaseInsensitive) == 0; }

// Frames shown in several forms are written under one fixed name, without a caption.
bool IsFrameName(const QString& name)
{
    for (const char* f : {"frmAdrInline_Lng", "frmSuchTecDataInline_Lng", "frmTecDataShowInline_Lng"})
        if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return true;
    return false;
}

template <typename T>
bool MemberTag(const QObject* o, int& tag)
{
    if (auto* c = dynamic_cast<const T*>(o)) {
        tag = c->Tag;
        return true;
    }
    return false;
}

// The platform classes carry Tag as a member, plain Qt controls as the "Tag" property.
int TagOf(const QObject* o)
{
    // The first class that matches ends the chain. A member Tag of 0 counts as not set, so the
    // property is read next; without that property the result is 0.
    int tag = 0;
    if (MemberTag<TDBEdit>(o, tag) || MemberTag<TDBMemo>(o, tag) || MemberTag<TDBCheckBox>(o, tag) ||
        MemberTag<TDBComboBox>(o, tag) || MemberTag<TDBLookupComboBox>(o, tag) || MemberTag<TDBText>(o, tag) ||
        MemberTag<TDBGrid>(o, tag) || MemberTag<TStatusButton>(o, tag) || MemberTag<TForm>(o, tag)) {
        if (tag != 0) return tag;
    }
    return o->property("Tag").toInt();
}

void AddHint(TEntries& out, const QString& key, QWidget* w, bool apply = true)
{
    // Qt has no show-hint switch: a control without a tooltip writes no hint line.
    TLangEntry e{key + QStringLiteral("Hint"), w->toolTip(), {}, !w->toolTip().isEmpty(), true};
    if (apply) e.set = [w](const QString& v) { w->setToolTip(v); };
    out.push_back(std::move(e));
}

template <typename W>
void AddText(TEntries& out, const QString& key, W* w)
{
    out.push_back({key, w->text(), [w](const QString& v) { w->setText(v); }, true, true});
}

// A widget that is a page of a tab widget, and that tab widget.
QTabWidget* TabOfPage(QWidget* w, int& index)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page's tab widget is two parents
    // up. A widget in a stack that stands alone gives nullptr and index -1.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(w) : -1;
    return index >= 0 ? tabs : nullptr;
}

// An item in a popup menu (not the menu bar's) whose tag is negative stays as built.
bool InUntranslatedPopup(const QObject* o)
{
    const QMenu* top = nullptr;
    bool inBar = false;
    // Climbs through nested menus to the outermost one and stops at the first parent that is
    // neither menu nor menu bar. An action in a submenu of a popup tagged -1 yields true, because
    // the popup's tag counts and not the submenu's.
    for (const QObject* p = o->parent(); p; p = p->parent()) {
        if (auto* m = qobject_cast<const QMenu*>(p)) top = m;
        else if (qobject_cast<const QMenuBar*>(p)) inBar = true;
        else break;
    }
    return top && !inBar && TagOf(top) < 0;
}

void AddColumns(TEntries& out, const QString& key, int count, const std::function<QString(int)>& get,
                const std::function<void(int, const QString&)>& set)
{
    // Columns count from 0, so two titled columns yield ".Column_0" and ".Column_1", and
    // reordering columns in code moves titles to other keys. The setter is copied into the entry
    // because the caller's function object is gone when entries are used.
    for (int j = 0; j < count; ++j) {
        const QString v = get(j);
        out.push_back({key + QStringLiteral(".Column_") + QString::number(j), v,
                       [set, j](const QString& text) { set(j, text); }, !v.isEmpty(), false});
    }
}

// The texts of one control; the first kind it is (or derives from) decides.
void Collect(QObject* o, const QString& key, TEntries& out)
{
    const int tag = TagOf(o);
    if (dynamic_cast<TDBText*>(o)) return;
    if (auto* e = dynamic_cast<TDBEdit*>(o)) {
        AddHint(out, key, e, false);
        return;
    }
    if (auto* l = qobject_cast<QLabel*>(o)) {
        if (tag == -1) return;
        AddText(out, key, l);
        AddHint(out, key, l);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        AddHint(out, key, e);
        return;
    }
    if (auto* b = qobject_cast<QToolButton*>(o)) {
        if (tag != -1) {
            AddText(out, key, b);
            if (b->text().isEmpty()) out.back().write = false;
        }
        AddHint(out, key, b);
        return;
    }
    if (auto* b = qobject_cast<QPushButton*>(o)) {
        if (tag == -1) return;
        AddText(out, key, b);
        AddHint(out, key, b);
        return;
    }
    // A page is keyed by its own object name, and its text is the tab title. This test stands
    // before the group box and check box tests, so a group box used directly as a page yields the
    // tab title, not its own.
    if (auto* w = qobject_cast<QWidget*>(o)) {
        int index = -1;
        if (QTabWidget* tabs = TabOfPage(w, index)) {
            out.push_back({key, tabs->tabText(index),
                           [tabs, w](const QString& v) {
                               // The index is looked up again when the text is applied, since tabs
                               // may have moved after collection; a page no longer in the tab
                               // widget is skipped.
                               const int i = tabs->indexOf(w);
                               if (i >= 0) tabs->setTabText(i, v);
                           },
                           true, true});
            const QString tip = tabs->tabToolTip(index);
            out.push_back({key + QStringLiteral("Hint"), tip,
                           [tabs, w](const QString& v) {
                               const int i = tabs->indexOf(w);
                               if (i >= 0) tabs->setTabToolTip(i, v);
                           },
                           !tip.isEmpty(), true});
            return;
        }
    }
    if (auto* b = qobject_cast<QRadioButton*>(o)) {
        AddText(out, key, b);
        AddHint(out, key, b);
        return;
    }
    if (auto* d = qobject_cast<QDateTimeEdit*>(o)) {
        AddHint(out, key, d);
        return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(o)) {
        out.push_back({key, g->title(), [g](const QString& v) { g->setTitle(v); }, true, true});
        AddHint(out, key, g);
        return;
    }
    if (auto* c = qobject_cast<QCheckBox*>(o)) {  // data-aware check boxes too
        AddText(out, key, c);
        AddHint(out, key, c);
        return;
    }
    if (auto* c = qobject_cast<QComboBox*>(o)) {
        if (dynamic_cast<TDBComboBox*>(c) || dynamic_cast<TDBLookupComboBox*>(c)) return;
        AddHint(out, key, c);
        return;
    }
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (a->isSeparator() || a->text() == QLatin1String("-")) return;
        AddText(out, key, a);
        // The entry stays in the list without its setter, so SaveLangForm still writes the key
        // while ApplyLangForm passes over it.
        if (InUntranslatedPopup(a)) out.back().set = nullptr;
        return;
    }
    if (auto* m = qobject_cast<QMenu*>(o)) {
        // A submenu is a menu item with children; a popup menu itself has no caption.
        if (!qobject_cast<QMenu*>(m->parent()) && !qobject_cast<QMenuBar*>(m->parent())) return;
        out.push_back({key, m->title(), [m](const QString& v) { m->setTitle(v); }, true, true});
        if (InUntranslatedPopup(m)) out.back().set = nullptr;
        return;
    }
    if (auto* s = qobject_cast<QSlider*>(o)) {
        AddHint(out, key, s);
        return;
    }
    if (auto* t = qobject_cast<QTableWidget*>(o)) {
        if (tag == -1 || t->horizontalHeader()->isHidden()) return;
        AddColumns(
            out, key, t->columnCount(),
            [t](int j) { return t->horizontalHeaderItem(j) ? t->horizontalHeaderItem(j)->text() : QString(); },
            [t](int j, const QString& v) {
                // A column without a header item reads as an empty title, so an item is created
                // here when a text arrives; the table takes ownership of it.
                if (QTableWidgetItem* item = t->horizontalHeaderItem(j)) item->setText(v);
                else t->setHorizontalHeaderItem(j, new QTableWidgetItem(v));
            });
        return;
    }
    if (auto* t = qobject_cast<QTreeWidget*>(o)) {
        if (tag == -1 || t->isHeaderHidden() || t->columnCount() < 1) return;
        QTreeWidgetItem* head = t->headerItem();
        AddColumns(
            out, key, t->columnCount(), [head](int j) { return head->text(j); },
            [head](int j, const QString& v) { head->setText(j, v); });
        return;
    }
}

// The controls of the form in creation order; forms and dialogs opened from
// it carry their own texts, menus (popup windows) belong to it.
void CollectChildren(QObject* parent, const QString& formName, TEntries& out)
{
    for (QObject* o : parent->children()) {
        // Leaving here skips the window's whole subtree, so the texts of a nested dialog are not
        // filed under this form's name. A QMenu is a window too and needs the exception.
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
        const QString name = o->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            Collect(o, formName + QLatin1Char('.') + name, out);
        // Runs for unnamed objects and Qt's own "qt_" helpers too, because named controls sit
        // below them: tab pages lie under "qt_tabwidget_stackedwidget". Keys stay flat at any
        // depth, so two controls of one form with the same name share a key.
        CollectChildren(o, formName, out);
    }
}

}  // namespace

QString LangEscape(const QString& text)
{
    QString s = text;
    // Backslashes go first; later they would double the ones that the line-break replacements
    // insert. A, line feed, B becomes A\r\nB in plain characters, which hold no real carriage
    // return, so the last replacement leaves them alone.
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1String("\n"), QLatin1String("\\r\\n"));
    s.replace(QLatin1String("\r"), QLatin1String("\\r"));
    return s;
}

QString LangUnescape(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return s;
}

void ApplyLangForm(QWidget* form, const TStringList& lines)
{
    if (!form) return;
    // Set before the name check, so a form without an object name gets the font height but no
    // texts.
    SetFormFontHeight(form);
    const QString formName = form->objectName();
    if (formName.isEmpty()) return;
    // TLangLines works on the very list it is given, as SaveLangForm relies on, so the caller's
    // constant lines are copied first.
    TStringList copy(lines);
    const TLangLines lang(copy);
    if (!IsMainForm(formName)) {
        // The window title goes in and out without escapes, unlike the control texts.
        const QString caption = lang.Value(formName);
        if (!caption.isEmpty()) form->setWindowTitle(caption);
    }
    TEntries entries;
    CollectChildren(form, formName, entries);
    for (const TLangEntry& e : entries) {
        if (!e.set) continue;
        const QString v = lang.Value(e.key);
        if (!v.isEmpty()) e.set(e.escaped ? LangUnescape(v) : v);
    }
}

void LoadLangForm(QWidget* form, const QString& file)
{
    if (!form || !LangFileExists(file)) return;
    TStringList lines;
    LoadStringsUTF8(lines, file);
    ApplyLangForm(form, lines);
}

void SaveLangForm(QWidget* form, const QString& file)
{
    if (!form) return;
    const QString formName = form->objectName();
    if (formName.isEmpty()) return;
    TStringList lines;
    // Loaded first so that the lines of other forms survive the rewrite; without the file the list
    // starts empty.
    if (LangFileExists(file)) LoadStringsUTF8(lines, file);
    TLangLines lang(lines);
    if (!IsMainForm(formName) && !IsFrameName(formName)) lang.SetValue(formName, form->windowTitle());
    TEntries entries;
    CollectChildren(form, formName, entries);
    for (const TLangEntry& e : entries)
        if (e.write) lang.SetValue(e.key, e.escaped ? LangEscape(e.value) : e.value);
    SaveStringsUTF8(lines, file);
}

void ApplyLanguageFiles(QWidget* form, const QString& file1, const QString& file2)
{
    // Both passes work on the same controls, so where file2 yields an empty value the text from
    // file1 stays.
    LoadLangForm(form, file1);
    LoadLangForm(form, file2);
}

#pragma once
// Small services every page and dialog uses: lookup combos, reference-text
// caches, the focused edit's text into its field, focus a little later, the
// font height, case-free file masks, painted status buttons, the right click
// of tool buttons, tree keys, and links in memo text.
#include "platform/core/Color.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>
#include <functional>

class QAbstractButton;
class QComboBox;
class QKeyEvent;
class QPainter;
class QPlainTextEdit;
class QTimer;
class QTreeView;
class QWidget;

// Fills the combo box with an empty item (ID 0) and one item per row of the
// table ("Bezeichnung", the row's ID as item data); blocked addresses are
// marked. where is a condition the program writes, never user input.
void Fillcbo(const QString& table, QComboBox* combo, const QString& where = {});
// The projects an order or a stock row is meant for: projects and devices, never their frozen versions.
void FillProjectChoice(QComboBox* combo);
// Refills a combo that was filled before and keeps the chosen ID selected
// (the empty item when that row is gone); an empty combo stays empty until
// its page fills it.
void RefillcboKeep(const QString& table, QComboBox* combo, const QString& where = {});

// Reference-text caches register how they are emptied; withFlagOnly: only ClearListe(true).
void RegisterReferenceCache(const std::function<void()>& clear, bool withFlagOnly);
void ClearListe(bool all);

// Writes the focused data-aware edit's text into its field (edit or insert state only).
void CheckActiveControlToDB();

// Focuses the control 800 ms later; the last request wins. The timer is
// "tmrFocus"; tmrFocusStart arms it without a control (a pending help page
// is shown when it fires).
void tmrSetFocus(QWidget* control);
void tmrFocusStart();
void tmrFocusOnTimer();
QTimer* tmrFocus();  // nullptr before the first use

void SetFormFontHeight(QWidget* form);
// "CSV-Datei|*.csv" -> "CSV-Datei|*.[cC][sS][vV]".
QString ChangeFileNameFilter(const QString& filter);

// Status buttons: the button's colour as background, bold caption and a dark
// blue bar while down.
void spPaint(QPainter& p, const QRect& rect, TColor color, const QString& caption, bool down, const QFont& font);
class TStatusButton : public QToolButton {
public:
    explicit TStatusButton(QWidget* parent = nullptr, const QString& name = {});
    TColor Color = clDefault;
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The picture of state buttons: index into the image list imges by state.
enum class TPictureButton { Filter, Tel, Kiste, Archiv, Scanner, Version, Connect };
int PictureIndex(TPictureButton kind, bool down, bool enabled);
// Sets the button's icon from the image list only when the picture changes.
void spPicturePaint(QAbstractButton* button, TPictureButton kind, const QList<QIcon>& imges);

// A right click on the button runs its click action (installs the handler).
void InstallRightClick(QAbstractButton* button);
void spMouseUp(QAbstractButton* button, Qt::MouseButton mouseButton);

// Plus/minus with Shift or Ctrl expand/collapse the selected subtree; with
// Shift+Ctrl the whole tree. True when the key was used.
bool tvKeyDown(QTreeView* tree, QKeyEvent* key);
void InstallTreeKeys(QTreeView* tree);
// Resets the rebuild guards (the "Tag" property) of the trees and stops tmrTV.
void tmrTVOnTimer(const QList<QObject*>& trees, QTimer* tmrTV);

// The word around the caret (ended by any character up to the space).
QString GetSelWordMemo(QPlainTextEdit* memo);
// Ctrl+click: opens a link, a record reference ("bauteil.12") or a file;
// an executable file only after a question.
void MemoMouseUp(QPlainTextEdit* memo, Qt::MouseButton button, Qt::KeyboardModifiers shift);
void InstallMemoLinks(QPlainTextEdit* memo);

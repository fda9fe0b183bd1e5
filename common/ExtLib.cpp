/*
 * Loads an optional shared library at run time, wraps its C functions for QString and puts their
 * results into dataset fields when a code button is clicked. A click goes through the matching
 * ExtDll function to CallCode, which loads the library if needed, and Call converts the texts. The
 * handle and the entry points are shared state: a load sets them and a forced unload clears them
 * together. The number buttons also consult DLLFctList, which ExtDllGetFct fills, so that function
 * has to run before they can reach the library.
 */
#include "common/ExtLib.h"

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <dlfcn.h>
#include <sys/stat.h>

QString ExtDllFileName;
TStringList DLLFctList;

namespace {
using TTextFct = const char* (*)();
using TCodeFct = const char* (*)(void*, void*, const char*);

// The entry points below are valid only while this handle is open; null means not loaded or, for a
// single function, not offered.
void* handle = nullptr;
TTextFct fnGetDLLFct = nullptr;
TTextFct fnGetDLLInfo = nullptr;
TCodeFct fnHistErrorCode = nullptr;
TCodeFct fnRMACode = nullptr;
TCodeFct fnKVAuftrag = nullptr;

void ClearEntryPoints()
{
    fnGetDLLFct = fnGetDLLInfo = nullptr;
    fnHistErrorCode = fnRMACode = fnKVAuftrag = nullptr;
}

void LogNotLoaded(const QString& file)
{
    ErrMsgLog(QStringLiteral("E: File \"") + file + QStringLiteral("\" not loaded!"), 0, clLogError);
}

// Code run from a file that someone else can change is their code.
bool WritableByOthers(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return false;
    // Tests the write bits of group and others: mode 0755 passes, 0664 is refused.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

QString Call(TCodeFct fn, QWidget* window, TZConnection* connection, const QString& text)
{
    // Kept in a local because the library gets a pointer into it. The result is copied before it
    // goes away, so the library may even return its own argument.
    const QByteArray in = text.toUtf8();
    const char* r = fn(window, connection, in.constData());
    return r ? QString::fromUtf8(r) : QString();
}
}  // namespace

QString ExtDllPath()
{
    QString file = ExtDllFileName.trimmed();
    if (file.isEmpty()) file = QStringLiteral("LibVantoExt.so");
    // A bare or relative name is the executable's neighbour, not a search.
    if (QFileInfo(file).isRelative()) file = ExeDir() + QLatin1Char('/') + file;
    return QFileInfo(file).absoluteFilePath();
}

bool ExtDllLoaded() { return handle != nullptr; }

void ExtDllLoad()
{
    // Only success is remembered. After a failure the next call tries again, and logs again.
    if (handle) return;
    TRACE("ExtDllLoad");
    const QString file = ExtDllPath();
    const QFileInfo fi(file);
    if (!fi.isFile()) {
        LogNotLoaded(file);
        return;
    }
    if (WritableByOthers(file)) {
        ErrMsgLog(QStringLiteral("E: File \"") + file + QStringLiteral("\" may be written by other users"), 0,
                  clLogError);
        LogNotLoaded(file);
        return;
    }
    // The name holds a "/", so dlopen takes the file itself and searches nothing.
    handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a later
    // call.
    if (!handle) {
        LogNotLoaded(file);
        return;
    }
    // A name the library lacks gives null, which is no load error; whoever uses an entry point
    // tests it first.
    fnGetDLLFct = reinterpret_cast<TTextFct>(::dlsym(handle, "GetDLLFct"));
    fnGetDLLInfo = reinterpret_cast<TTextFct>(::dlsym(handle, "GetDLLInfo"));
    fnHistErrorCode = reinterpret_cast<TCodeFct>(::dlsym(handle, "HistErrorCode"));
    fnRMACode = reinterpret_cast<TCodeFct>(::dlsym(handle, "RMACode"));
    fnKVAuftrag = reinterpret_cast<TCodeFct>(::dlsym(handle, "KVAuftrag"));
}

void ExtDllUnload(bool force)
{
    if (!force) return;
    if (handle) ::dlclose(handle);
    handle = nullptr;
    // The pointers lead into the closed library and must go with it. DLLFctList stays, so a later
    // button click can still find its name there and load the library again.
    ClearEntryPoints();
}

void ExtDllGetFct(QString& text)
{
    ExtDllLoad();
    // Emptied before the test, so after a failed load the number buttons fall back to their menu.
    DLLFctList.Clear();
    if (handle && fnGetDLLFct) {
        const char* r = fnGetDLLFct();
        text = r ? QString::fromUtf8(r) : QString();
        DLLFctList.StrictDelimiter = true;
        DLLFctList.Delimiter = QLatin1Char('|');
        if (!text.isEmpty()) DLLFctList.SetDelimitedText(text);
        return;
    }
    text = QStringLiteral("Error: DLL not found!");
}

void ExtDllGetInfo(QString& text)
{
    ExtDllLoad();
    if (handle && fnGetDLLInfo) {
        const char* r = fnGetDLLInfo();
        text = r ? QString::fromUtf8(r) : QString();
        return;
    }
    text = QStringLiteral("Error: DLL not found!");
}

namespace {
// Takes a function that returns the entry point, not the entry point itself: an argument would be
// read before ExtDllLoad has set it and would be null on first use. On false, text is unchanged.
bool CallCode(TCodeFct TCodeFctOf(), QWidget* window, TZConnection* connection, QString& text)
{
    ExtDllLoad();
    TCodeFct fn = TCodeFctOf();
    if (!handle || !fn) return false;
    text = Call(fn, window, connection, text);
    return true;
}
}  // namespace

bool ExtDllHistErrorCode(QWidget* w, TZConnection* c, QString& text)
{
    return CallCode([] { return fnHistErrorCode; }, w, c, text);
}
bool ExtDllRMACode(QWidget* w, TZConnection* c, QString& text)
{
    return CallCode([] { return fnRMACode; }, w, c, text);
}
bool ExtDllKVAuftrag(QWidget* w, TZConnection* c, QString& text)
{
    return CallCode([] { return fnKVAuftrag; }, w, c, text);
}

// ---- buttons ----

namespace {
bool UsableDataset(TDataSet* ds, const QString& field)
{
    return ds && ds->Active() && !ds->IsEmpty() && ds->FindField(field);
}

// The match is case-sensitive and includes the blank after the colon. A hit is also logged, so
// test each result once.
bool IsError(const QString& result)
{
    if (!result.startsWith(QLatin1String("Error: "))) return false;
    ErrMsgLog(QStringLiteral("E: DLL ") + result, 0, clLogError);
    return true;
}

void EnsureDatasetEditing(TDataSet* ds)
{
    if (!ds->IsEditing()) ds->Edit();
}
}  // namespace

void spGetErrorCodeClick(TDataSet* ds)
{
    if (!UsableDataset(ds, QStringLiteral("RepFehler"))) return;
    TRACE("spGetErrorCodeClick");
    TField* f = ds->FieldByName(QStringLiteral("RepFehler"));
    const QString before = f->AsString();
    QString text = before;
    if (!ExtDllHistErrorCode(GridContext().MainWindow, GridContext().DB, text)) return;
    // IsError stands first so that an error is logged in read-only mode too. An unchanged text
    // does not put the dataset into edit mode.
    if (IsError(text) || GridReadOnlyMode() || text == before) return;
    EnsureDatasetEditing(ds);
    // The field's own read-only flag is lifted for this one write and restored on both paths;
    // without the catch, an exception would leave the field writable.
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    try {
        f->SetAsString(text);
    } catch (...) {
        f->SetReadOnly(ro);
        throw;
    }
    f->SetReadOnly(ro);
}

void spGetNrCodeClick(QWidget* button, TDataSet* ds, TNrCode code, QMenu* popNrCode)
{
    const bool rma = code == TNrCode::RMACode;
    const QString fieldName = rma ? QStringLiteral("RepNr") : QStringLiteral("Auftrag");
    const QString fct = rma ? QStringLiteral("RMACode") : QStringLiteral("KVAuftrag");
    if (!UsableDataset(ds, fieldName)) return;
    TRACE(rma ? QStringLiteral("spGetRMACodeClick") : QStringLiteral("spGetKVCodeClick"));
    TField* f = ds->FieldByName(fieldName);
    // This looks at the reported names only and loads nothing.
    if (DLLFctList.IndexOf(fct) < 0) {
        if (!popNrCode) return;
        const QString shown = rma ? QStringLiteral("mnHistRMA") : QStringLiteral("mnKVAuftrag");
        for (QAction* a : popNrCode->actions()) {
            a->setVisible(a->objectName() == shown);
            if (a->objectName() != shown) continue;
            // The menu item is enabled only for an empty field, so an existing number is not
            // replaced from here.
            a->setEnabled(f->AsString().isEmpty() && !GridReadOnlyMode() && !ds->IsEmpty());
            // A bare pointer, set anew each time the menu opens; the dataset must still exist when
            // the item is triggered.
            a->setData(QVariant::fromValue(static_cast<void*>(ds)));
        }
        const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
        // popup returns at once, so whatever the item does happens after this function has ended.
        popNrCode->popup(at);
        return;
    }
    const QString before = f->AsString();
    QString text = before;
    const bool called = rma ? ExtDllRMACode(GridContext().MainWindow, GridContext().DB, text)
                            : ExtDllKVAuftrag(GridContext().MainWindow, GridContext().DB, text);
    if (!called || IsError(text) || GridReadOnlyMode() || text == before) return;
    EnsureDatasetEditing(ds);
    f->SetAsString(text);
}

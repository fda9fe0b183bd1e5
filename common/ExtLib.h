#pragma once
// The optional extension library: a workshop's own numbering rules for fault
// codes, repair numbers and order numbers. Loaded on first use from the
// configured file ([Programm] Dll, already through KorrectPath) or, when that
// is empty, "LibVantoExt.so" beside the executable; never through the
// system's library search path, and never a file that others may write.
//
// The entry points, looked up by name (C linkage, UTF-8 texts, the returned
// text copied at once):
//   const char* GetDLLFct(void);    names the library offers, "|"-separated
//   const char* GetDLLInfo(void);
//   const char* HistErrorCode(void* mainWindow, void* connection, const char* text);
//   const char* RMACode(void* mainWindow, void* connection, const char* text);
//   const char* KVAuftrag(void* mainWindow, void* connection, const char* text);
// mainWindow is the main window (a QWidget*), connection the main TZConnection*.
#include "platform/core/StringList.h"

#include <QString>

class QMenu;
class QWidget;
class TDataSet;
class TZConnection;

extern QString ExtDllFileName;  // [Programm] Dll
extern TStringList DLLFctList;  // the names GetDLLFct reported

void ExtDllLoad();
void ExtDllUnload(bool force);
bool ExtDllLoaded();
void ExtDllGetFct(QString& text);
void ExtDllGetInfo(QString& text);
bool ExtDllHistErrorCode(QWidget* mainWindow, TZConnection* connection, QString& text);
bool ExtDllRMACode(QWidget* mainWindow, TZConnection* connection, QString& text);
bool ExtDllKVAuftrag(QWidget* mainWindow, TZConnection* connection, QString& text);
// The file a load would use (configured, or beside the executable).
QString ExtDllPath();

// The code buttons. Window and connection come from GridContext().
// spGetErrorCodeClick: the fault code (RepFehler) of a history row.
void spGetErrorCodeClick(TDataSet* dataset);
// spGetRMACodeClick (RepNr, "RMACode") and spGetKVCodeClick (Auftrag,
// "KVAuftrag"): without the library's function the fallback menu popNrCode
// opens below the button with only the item mnHistRMA or mnKVAuftrag
// visible; the item's data carries the dataset (a TDataSet* as void*).
enum class TNrCode { RMACode, KVAuftrag };
void spGetNrCodeClick(QWidget* button, TDataSet* dataset, TNrCode code, QMenu* popNrCode);

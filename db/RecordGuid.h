#pragma once
// Record GUIDs with the once-per-run repair of duplicate and missing ones,
// the events of the main connection, and reads of numbered param rows.
#include <QString>

class TZConnection;

// "{8-4-4-4-12}" in upper case, 38 characters.
QString NewGuidText();
// A new GUID; with skipCheck false and the repair due, runs the repair first.
// Empty when the platform could not make one.
QString GetGUID(bool skipCheck);
// The repair pass over every table of DBTableList on the main connection:
// duplicates get new GUIDs (the lowest ID keeps its own), missing ones are filled.
void GuidRepairPass();

// BeforeConnect of the program's connections; never logs the password.
void DBBeforeConnect(TZConnection* connection);
// OnLogin of the main connection: asks for the password (masked). Cancel
// closes the main window and stops the connect with the silent abort.
void DBLogin(TZConnection* connection, QString& user, QString& password);

// Values of the param row with that ParNr (the first row), 0 / empty when
// there is none or the value is NULL.
double GetParamFloat(int parNr);
int GetParamInt(int parNr);
QString GetParamText(int parNr);
QString GetParamMemo(int parNr);

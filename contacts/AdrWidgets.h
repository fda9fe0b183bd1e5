#pragma once
// Small builders of the address pages' controls.
#include "common/FormBuild.h"
#include "documents/THandbuchButtons.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <array>

namespace adrui {

using formbuild::OnClick;

// The captions of the six flags (kAdrFlagColumns) on the check boxes and in the flag menu.
inline const std::array<const char*, 6> kAdrFlagCaptions{"Lieferant", "Hersteller", "Kunde", "Projekt/Historie", "Privat",
                                                         "Gesperrt"};

inline QToolButton* Btn(QWidget* parent, const char* name, const QString& text, const QString& hint = {},
                        bool checkable = false)
{
    return formbuild::Button(parent, name, text, hint, checkable);
}

inline TDBEdit* Edit(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    return e;
}

// A label with its edit in two cells of a grid layout; extra widgets go right of the edit.
inline TDBEdit* Row(QGridLayout* g, int row, int col, const char* labelName, const QString& caption, QWidget* parent,
                    const char* editName, TDataSource* ds, const char* field, QWidget* extra = nullptr)
{
    TDBEdit* e = Edit(parent, editName, ds, field);
    g->addWidget(formbuild::Label(parent, caption, e, labelName), row, col);
    if (extra) g->addLayout(formbuild::Row({e, extra}), row, col + 1);
    else g->addWidget(e, row, col + 1);
    return e;
}

// "PLZ / Ort": the short postcode and the town in one cell right of their label.
inline void PlzOrtRow(QGridLayout* g, int row, int col, const char* labelName, QWidget* parent, const char* plzName,
                      const char* ortName, TDataSource* ds)
{
    auto* plzOrt = new QWidget(parent);
    auto* po = new QHBoxLayout(plzOrt);
    po->setContentsMargins(0, 0, 0, 0);
    po->setSpacing(2);
    auto* plz = Edit(plzOrt, plzName, ds, "PLZ");
    plz->setMaximumWidth(70);
    po->addWidget(plz);
    po->addWidget(Edit(plzOrt, ortName, ds, "Ort"), 1);
    g->addWidget(formbuild::Label(parent, QStringLiteral("PLZ / Ort"), plz, labelName), row, col);
    g->addWidget(plzOrt, row, col + 1);
}

// The names of the address rows of a detail panel: the address page and the
// contacts frame build the same rows, each under its own names.
struct TAdrRowNames {
    const char* Panel;
    const char* Bezeichnung[2];  // label, edit
    const char* Firma[2];
    const char* Name[2];
    const char* Strasse[2];
    const char* PlzOrt[3];  // label, PLZ, Ort
    const char* Land[2];
    const char* Internet[3];  // label, edit, its "Web" button
    const char* KundNr[2];
};

struct TAdrRows {
    QWidget* Panel = nullptr;
    QHBoxLayout* PanelLayout = nullptr;  // the grid goes in first; the page adds its columns
    QGridLayout* Grid = nullptr;
    TDBEdit* Bezeichnung = nullptr;
    TDBEdit* Internet = nullptr;
    QToolButton* InternetButton = nullptr;
};

// The detail panel with its grid and the rows "Bezeichnung" to "Kunden-Nr." (rows 0 to 7).
inline TAdrRows AddressRows(QWidget* parent, TDataSource* ds, const TAdrRowNames& n)
{
    TAdrRows r;
    r.Panel = new QWidget(parent);
    r.Panel->setObjectName(QLatin1String(n.Panel));
    r.PanelLayout = new QHBoxLayout(r.Panel);
    r.PanelLayout->setContentsMargins(0, 2, 0, 0);
    QGridLayout* g = r.Grid = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    QWidget* det = r.Panel;
    r.Bezeichnung = Row(g, 0, 0, n.Bezeichnung[0], QStringLiteral("&Bezeichnung"), det, n.Bezeichnung[1], ds, "Bezeichnung");
    Row(g, 1, 0, n.Firma[0], QStringLiteral("Firma"), det, n.Firma[1], ds, "Firma");
    Row(g, 2, 0, n.Name[0], QStringLiteral("Name"), det, n.Name[1], ds, "Name");
    Row(g, 3, 0, n.Strasse[0], QStringLiteral("Straße"), det, n.Strasse[1], ds, "Strasse");
    PlzOrtRow(g, 4, 0, n.PlzOrt[0], det, n.PlzOrt[1], n.PlzOrt[2], ds);
    Row(g, 5, 0, n.Land[0], QStringLiteral("Land"), det, n.Land[1], ds, "Land");
    r.InternetButton = Btn(det, n.Internet[2], QStringLiteral("Web"), QStringLiteral("Öffne Link"));
    r.Internet = Row(g, 6, 0, n.Internet[0], QStringLiteral("Internet"), det, n.Internet[1], ds, "Internet", r.InternetButton);
    Row(g, 7, 0, n.KundNr[0], QStringLiteral("Kunden-Nr."), det, n.KundNr[1], ds, "KundNr");
    return r;
}

// The manual row (dbedHandbuch<n>, spHandbuch<n>, spHandbuch<n>Exec) with its label in two cells.
inline THandbuchButtons* ManualRow(QGridLayout* g, int row, int col, const char* labelName, QWidget* parent, TDataSource* ds,
                                   TDataSet* dataset, const QString& number)
{
    const TManualRow m = AddManualRow(parent, ds, dataset, number, TManualFolder::Bauteil);
    g->addWidget(formbuild::Label(parent, QStringLiteral("Handbuch"), m.edit, labelName), row, col);
    g->addWidget(m.box, row, col + 1);
    return m.buttons;
}

inline TDBCheckBox* Check(QWidget* parent, const char* name, const QString& caption, TDataSource* ds, const char* field,
                          int tag)
{
    auto* c = new TDBCheckBox(parent, QLatin1String(name));
    c->setText(caption);
    c->SetDataSource(ds);
    c->SetDataField(QLatin1String(field));
    c->Tag = tag;
    return c;
}

}  // namespace adrui

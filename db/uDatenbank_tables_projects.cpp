// Tables of projects and devices, their versions, positions, single devices, history,
// costs, open points, documents and pictures.
#include "db/uDatenbank.h"

// Holds the schema of the project side of the database as data: each table is one TTableDef with
// its name, its column texts and its index entries. The TableDef functions hand out these
// definitions, and the CreateTable functions at the end pass them with a query and a kind to
// CreateTableFromDef, so the SQL is built in one place. Tables refer to each other by plain
// integer columns such as Projekt_ID; no column text declares a foreign key, so the code that
// writes and deletes rows has to keep those references valid.
const TTableDef& TableDefProjekt()
{
    // Built on the first call and shared by all later ones; C++ guarantees that this happens once
    // even when threads call at the same time. Each column is a piece of SQL, name first, then
    // type and constraints, so a typing error here shows up only when a server parses the
    // statement. Status gets 0 only when an INSERT leaves the column out; an explicit NULL is
    // still stored as NULL, so readers must cope with both.
    static const TTableDef d{"projekt",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "ID_ID_Version INTEGER",
            "ProjektVersion_ID INTEGER",
            "Foto_ID INTEGER",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Kiste_ID INTEGER",
            "BKiste_ID INTEGER",
            "Adr_ID INTEGER",
            "Typ INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL ",
            "Beschreibung TEXT",
            "Kennz INTEGER",
            "MengeFertig INTEGER",
            "MengeOffen INTEGER",
            "VPreis DOUBLE",
            "Termin DATE",
            "Status INTEGER DEFAULT 0",
            "BKisteStatus INTEGER",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Wartung DATE",
            "Intervall VARCHAR(40)",
            "Auftrag VARCHAR(50)",
            "SNr VARCHAR(40)",
            "VersionTyp INTEGER",
            "Variante VARCHAR(200)",
            "TecData JSON",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bezeichnung", false, ""},
        }};
    // Returning a reference is sound because the static object outlives the call. If d became an
    // ordinary local variable, every caller would hold a dangling reference.
    return d;
}

// TestUpdateDatabase picks its steps by the version stored in param and does not compare tables
// with these definitions. Changing a list here therefore makes no step run by itself; an existing
// database needs its own step and a new version for the same change.
const TTableDef& TableDefProjektVersion()
{
    // MengeFertig and MengeOffen are DOUBLE here but INTEGER in projekt. A quantity of 2.5 copied
    // from a version to its project stays 2.5 in SQLite, which keeps a fraction even in an INTEGER
    // column, while a server with strict column types rounds or cuts it. Bezeichnung is NOT NULL
    // without a default, so an INSERT must supply it.
    static const TTableDef d{"projektversion",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "Foto_ID INTEGER",
            "Projekt_ID INTEGER",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Datum DATE",
            "Version VARCHAR(30)",
            "Revision VARCHAR(30)",
            "Status INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Bearbeiter VARCHAR(50)",
            "Pruefer VARCHAR(50)",
            "PrueferD DATE",
            "Freigeber VARCHAR(50)",
            "FreigeberD DATE",
            "MengeFertig DOUBLE",
            "MengeOffen DOUBLE",
            "VPreis DOUBLE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Auftrag VARCHAR(50)",
            "Termin DATE",
            "SNr VARCHAR(40)",
            "ArtikelNr VARCHAR(40)",
            "ArtikelNr2 VARCHAR(40)",
            "Barcode VARCHAR(30)",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Kennz INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
        }};
    return d;
}

// A position cannot be stored without a Projekt_ID, so the project row and its ID have to exist
// first. ProjektVersion_ID may stay NULL, and a query that joins on it with an inner join loses
// such rows.
const TTableDef& TableDefProjektPos()
{
    // Verwandt becomes 1 when an INSERT omits it, and an explicit NULL is refused. The column
    // Projekt_Pos_ID has an underscore that ProjektPos_ID in historie, kostenpos and opl lacks, so
    // SQL copied between these tables must be adapted. Variante takes 50 characters here but 200
    // in projekt and 250 in projekteinzel: a text of 120 fits those two, yet a server that
    // enforces lengths rejects or cuts it here, while SQLite ignores the limit.
    static const TTableDef d{"projektpos",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "ID_ID_Version INTEGER",
            "ProjektVersion_ID INTEGER",
            "Projekt_ID INTEGER NOT NULL",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Projekt_Pos_ID INTEGER",
            "Foto_ID INTEGER",
            "Geloescht INTEGER",
            "Bezeichnung VARCHAR(100)",
            "ArtikelNr VARCHAR(40)",
            "Bemerkung TEXT",
            "Symbol VARCHAR(50)",
            "Wert VARCHAR(50)",
            "Gehause VARCHAR(50)",
            "Menge DOUBLE",
            "EPreis DOUBLE",
            "Rabatt DOUBLE",
            "GPreis DOUBLE",
            "Art INTEGER",
            "Kennz INTEGER",
            "Variante VARCHAR(50)",
            "PosX DOUBLE",
            "PosY DOUBLE",
            "PosZ DOUBLE",
            "PosR DOUBLE",
            "Top INTEGER",
            "SMD INTEGER",
            "Verwandt INTEGER NOT NULL DEFAULT 1",
            "Status INTEGER",
            "Barcode VARCHAR(30)",
            "SNr VARCHAR(40)",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Druck INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
        }};
    return d;
}

// Unlike a projektpos row, a row here may have no project at all, since Projekt_ID is nullable.
// Bezeichnung may be NULL too, so code that shows or sorts by it needs a fallback.
const TTableDef& TableDefProjektEinzel()
{
    // Menge, EPreis, Rabatt and GPreis are four independent stored values. GPreis is not a
    // computed column, so code that changes one of the other three has to write a matching GPreis
    // itself. The index entries cover most of the reference columns, but not Kiste_ID or Foto_ID.
    static const TTableDef d{"projekteinzel",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Projekt_ID INTEGER",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Kiste_ID INTEGER",
            "Adr_ID INTEGER",
            "AdrK_ID INTEGER",
            "Kosten_ID INTEGER",
            "KostenPos_ID INTEGER",
            "Foto_ID INTEGER",
            "Status INTEGER",
            "Bezeichnung VARCHAR(100)",
            "Bemerkung TEXT",
            "Service TEXT",
            "ServiceD DATE",
            "Menge DOUBLE",
            "EPreis DOUBLE",
            "Rabatt DOUBLE",
            "GPreis DOUBLE",
            "Variante VARCHAR(250)",
            "ArtikelNr VARCHAR(40)",
            "Barcode VARCHAR(30)",
            "SNr VARCHAR(40)",
            "GNr VARCHAR(40)",
            "FDatum DATE",
            "FVersion VARCHAR(30)",
            "Bearbeiter VARCHAR(50)",
            "BearbeiterD DATE",
            "Pruefer VARCHAR(50)",
            "PrueferD DATE",
            "DLief DATE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Kennz INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
            {"Bauteil_ID", false, ""},
            {"BauteilVariante_ID", false, ""},
            {"Adr_ID", false, ""},
            {"AdrK_ID", false, ""},
            {"Kosten_ID", false, ""},
            {"KostenPos_ID", false, ""},
        }};
    return d;
}

// The reference columns are all nullable, so one row can point to a project, a position, a single
// device, a cost record or an address, or to several of them. A query for one kind must filter on
// its own column and not assume that the others are filled.
const TTableDef& TableDefHistorie()
{
    // Projekt stores text beside the number in Projekt_ID. Its 100 characters match Bezeichnung in
    // projekt, so a full project name fits, but a later renaming of the project does not reach a
    // text stored here. The mixed spelling of Integer has no effect, as SQL type names ignore
    // case.
    static const TTableDef d{"historie",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Projekt_ID INTEGER",
            "ProjektPos_ID INTEGER",
            "Projekteinzel_ID INTEGER",
            "Kosten_ID INTEGER",
            "Foto_ID INTEGER",
            "Adr_ID INTEGER",
            "AdrK_ID INTEGER",
            "Datum DATE",
            "Projekt VARCHAR(100)",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Version VARCHAR(30)",
            "Status INTEGER",
            "FStatus INTEGER",
            "SNr VARCHAR(40)",
            "GNr VARCHAR(40)",
            "FDatum DATE",
            "FVersion VARCHAR(30)",
            "Kennz INTEGER",
            "Aufwand DOUBLE",
            "Vorgehen Integer",
            "Abrechnung Integer",
            "GPreis DOUBLE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "KundeBes TEXT",
            "RepNr VARCHAR(50)",
            "RepFehler VARCHAR(50)",
            "RepBes TEXT",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
            {"ProjektPos_ID", false, ""},
            {"Projekteinzel_ID", false, ""},
            {"Kosten_ID", false, ""},
            {"Adr_ID", false, ""},
            {"AdrK_ID", false, ""},
        }};
    return d;
}

// The parent of kostenpos: a row must be stored and its ID known before positions can refer to it.
// Projekt_ID is nullable, so costs can exist without a project.
const TTableDef& TableDefKosten()
{
    // Projekt_ID appears in two index entries, once alone and once with the flag set and
    // Bezeichnung as third value. It is the only entry among these tables that uses those two
    // fields, so a change to how CreateTableFromDef treats them shows here first.
    static const TTableDef d{"kosten",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Projekt_ID INTEGER",
            "Adr_ID INTEGER",
            "AdrK_ID INTEGER",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Status INTEGER",
            "Auftrag VARCHAR(50)",
            "Bestellnr VARCHAR(50)",
            "Rabatt DOUBLE",
            "GPreis DOUBLE",
            "DAngebot DATE",
            "DGueltig DATE",
            "DLief DATE",
            "DAbnahme DATE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
            {"Adr_ID", false, ""},
            {"Projekt_ID", true, "Bezeichnung"},
        }};
    return d;
}

// Kosten_ID is the one mandatory reference. Projekt_ID is stored again beside it and may be NULL,
// so moving a kosten row to another project leaves its positions pointing to the old one until
// they are updated as well.
const TTableDef& TableDefKostenPos()
{
    // Prices and sums are DOUBLE, that is binary fractions: 0.1 + 0.2 does not equal 0.3 exactly.
    // Compare stored sums with a tolerance or after rounding, not with an equals test in SQL.
    static const TTableDef d{"kostenpos",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Projekt_ID INTEGER",
            "Kosten_ID INTEGER NOT NULL",
            "ProjektPos_ID INTEGER",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Foto_ID INTEGER",
            "Nr INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Status INTEGER",
            "Menge DOUBLE",
            "VPreis DOUBLE",
            "Rabatt DOUBLE",
            "VPSum DOUBLE",
            "ArtikelNr VARCHAR(40)",
            "Barcode VARCHAR(30)",
            "Termin DATE",
            "DLief DATE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Art INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Projekt_ID", false, ""},
            {"Kosten_ID", false, ""},
            {"ProjektPos_ID", false, ""},
            {"Bauteil_ID", false, ""},
            {"BauteilVariante_ID", false, ""},
        }};
    return d;
}

// The empty second list means that no index entries are given, so besides the primary key this
// definition offers nothing to speed up a search by Projekt_ID or Termin.
const TTableDef& TableDefOpl()
{
    // Bearbeiter takes 200 characters here against 50 in the other tables that have it. A longer
    // text copied from here to projektversion or doku can be refused or cut by a server that
    // enforces lengths.
    static const TTableDef d{"opl",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "Projekt_ID INTEGER",
            "ProjektPos_ID INTEGER",
            "Kosten_ID INTEGER",
            "Foto_ID INTEGER",
            "Adr_ID INTEGER",
            "AdrK_ID INTEGER",
            "Nummer INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Datum DATE",
            "Beschreibung TEXT",
            "Version VARCHAR(30)",
            "Status INTEGER",
            "BStatus INTEGER",
            "BFortschritt DOUBLE",
            "Bearbeiter VARCHAR(200)",
            "Termin DATE",
            "FVersion VARCHAR(30)",
            "FDatum DATE",
            "Kennz INTEGER",
            "Aufwand DOUBLE",
            "Vorgehen Integer",
            "Abrechnung Integer",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "HinweisBes TEXT",
            "FertigBes TEXT",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

// A row carries no project reference of its own; the link runs the other way, through Doku_ID in
// projektdoku, so one document can be tied to several projects.
const TTableDef& TableDefDoku()
{
    static const TTableDef d{"doku",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID_Version INTEGER",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "KurzBez VARCHAR(30)",
            "Thema VARCHAR(200)",
            "Status INTEGER",
            "Datum DATE",
            "Version VARCHAR(30)",
            "Revision VARCHAR(30)",
            "Bearbeiter VARCHAR(50)",
            "Handbuch VARCHAR(250)",
            "HandbuchPDF VARCHAR(250)",
            "DirZiel VARCHAR(250)",
            "Bemerkung TEXT",
            "Info VARCHAR(255)",
            "Archiv INTEGER",
            "Nr INTEGER",
            "AutoNr INTEGER",
            "Kennz INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

const TTableDef& TableDefProjektDoku()
{
    // Repeats the descriptive columns of doku with the same types and lengths, so their values can
    // be copied over without loss. DirZiel and Archiv exist only in doku, which rules out a plain
    // INSERT from SELECT * between the two; name the columns. Doku_ID is nullable, so a row can
    // also stand without a doku row.
    static const TTableDef d{"projektdoku",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID_Version INTEGER",
            "Projekt_ID INTEGER",
            "ProjektVersion_ID INTEGER",
            "Doku_ID INTEGER",
            "Foto_ID INTEGER",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "KurzBez VARCHAR(30)",
            "Thema VARCHAR(200)",
            "Status INTEGER",
            "Datum DATE",
            "Version VARCHAR(30)",
            "Revision VARCHAR(30)",
            "Bearbeiter VARCHAR(50)",
            "Handbuch VARCHAR(250)",
            "HandbuchPDF VARCHAR(250)",
            "Bemerkung TEXT",
            "Info VARCHAR(255)",
            "QuelleDoku INTEGER",
            "Nr INTEGER",
            "AutoNr INTEGER",
            "Kennz INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

// The other tables here refer to this one through their Foto_ID column. Since nothing enforces
// that reference, deleting a row leaves those numbers behind, and readers must accept a Foto_ID
// that finds no picture.
const TTableDef& TableDefFoto()
{
    // Only BildTyp is mandatory. Bild and BildDatei are both nullable, so a row may hold the image
    // itself, a file name, both or neither, and readers have to test each. A SELECT * fetches the
    // BLOB as well; lists should name the columns they need. The index entry covers ID_ID alone,
    // so a condition on Tabelle is checked row by row among the matches.
    static const TTableDef d{"foto",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "Bezeichnung VARCHAR(100)",
            "Tabelle VARCHAR(30)",
            "BildTyp VARCHAR(10) NOT NULL",
            "Bild BLOB",
            "BildDatei VARCHAR(255)",
            "PosX0 INTEGER",
            "PosY0 INTEGER",
            "PosX1 INTEGER",
            "PosY1 INTEGER",
            "PosXFak DOUBLE",
            "PosYFak DOUBLE",
            "PosTop INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"ID_ID", false, ""},
        }};
    return d;
}

// Each function passes the same definition for every kind, so differences between servers have to
// be handled in CreateTableFromDef. Errors are not caught here and reach the caller. As no
// definition declares a foreign key, the tables can be created in any order.
void CreateTableProjekt(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefProjekt(), kind); }
void CreateTableProjektVersion(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefProjektVersion(), kind); }
void CreateTableProjektPos(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefProjektPos(), kind); }
void CreateTableProjektEinzel(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefProjektEinzel(), kind); }
void CreateTableHistorie(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefHistorie(), kind); }
void CreateTableKosten(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefKosten(), kind); }
void CreateTableKostenPos(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefKostenPos(), kind); }
void CreateTableOpl(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefOpl(), kind); }
void CreateTableDoku(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefDoku(), kind); }
void CreateTableProjektDoku(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefProjektDoku(), kind); }
void CreateTableFoto(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefFoto(), kind); }

// Tables of parts, packages, the type tree, boxes, stock, movements, supplier offers and orders.
#include "db/uDatenbank.h"

// Describes the tables of a parts store as data and creates them on request. A CreateTable wrapper
// takes the constant object from its TableDef function and hands it to CreateTableFromDef with the
// query and kind it was given. The tables are tied together by number columns: variants, stock,
// movements and supplier offers each carry a required Bauteil_ID, while orders may leave it empty.
// The column texts declare no foreign keys, so they impose no order of creation, and the code that
// writes rows has to keep these numbers valid.
const TTableDef& TableDefBauteil()
{
    // Both tree_typ_ID and Bezeichnung are NOT NULL without a default, so a row of the type tree
    // has to be chosen before a part can be inserted. Since tree_typ_ID is a bare number, deleting
    // that tree row does not stop at the parts which still hold it.
    static const TTableDef d{"bauteil",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "tree_typ_ID INTEGER NOT NULL",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Handbuch VARCHAR(250)",
            "Library VARCHAR(70)",
            "LibraryRef VARCHAR(70)",
            "Kennz INTEGER",
            "Info VARCHAR(255)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bezeichnung", true, ""},
            {"tree_typ_ID", false, ""},
        }};
    return d;
}

const TTableDef& TableDefBauteilVariante()
{
    // Only Bauteil_ID must be supplied by an insert, apart from the key. Status and SMD become 0
    // when left out, but an explicit NULL is refused. RoHS and BWare have no default and therefore
    // know three states: NULL, 0 and other values. A filter RoHS = 0 misses the rows with NULL.
    // Bezeichnung may be NULL here, unlike in bauteil, so a display needs another text to fall
    // back on.
    static const TTableDef d{"bauteilvariante",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bauteil_ID INTEGER NOT NULL",
            "Gehause_ID INTEGER",
            "Adr_ID INTEGER",
            "BauteilVerwandt_ID INTEGER",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100)",
            "Status INTEGER NOT NULL DEFAULT 0",
            "ArtikelNr VARCHAR(40)",
            "ArtikelNr2 VARCHAR(40)",
            "SMD INTEGER NOT NULL DEFAULT 0",
            "SMD_Text VARCHAR(50)",
            "Pinout VARCHAR(50)",
            "MengeBestellen DOUBLE",
            "Einheit VARCHAR(40)",
            "EPreis DOUBLE",
            "VPreis DOUBLE",
            "Art INTEGER",
            "BWare INTEGER",
            "RoHS INTEGER",
            "Bemerkung TEXT",
            "Handbuch VARCHAR(250)",
            "BezKurz VARCHAR(70)",
            "Library VARCHAR(70)",
            "LibraryRef VARCHAR(70)",
            "VerwandtPrio INTEGER",
            "Kennz INTEGER",
            "Store INTEGER",
            "StoreMenge DOUBLE",
            "Info VARCHAR(255)",
            "Gewicht DOUBLE",
            "Barcode VARCHAR(30)",
            "EAN VARCHAR(40)",
            "TecData JSON",
            "ZNummer VARCHAR(50)",
            "ZHersteller VARCHAR(100)",
            "ZULand VARCHAR(50)",
            "ZURegion VARCHAR(50)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Gehause_ID", false, ""},
            {"Bauteil_ID", false, ""},
            {"Adr_ID", false, ""},
            {"BauteilVerwandt_ID", false, ""},
            {"SMD_Text", false, ""},
            {"Barcode", false, ""},
            {"Bezeichnung", false, ""},
        }};
    return d;
}

const TTableDef& TableDefBauteilVerwandt()
{
    // This table has no Geloescht column, unlike the others defined next to it. Shared SQL that
    // filters on or sets Geloescht fails here with an unknown column, so a generic routine must
    // treat this table separately.
    static const TTableDef d{"bauteilverwandt",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "AendDatum DATETIME",
        },
        {
            {"Bezeichnung", true, ""},
        }};
    return d;
}

const TTableDef& TableDefGehause()
{
    // LibraryRef is JSON here but VARCHAR(70) in bauteil and bauteilvariante, so values cannot
    // simply be copied across: a server with a real JSON type refuses the bare text SOT23 and
    // accepts it only as a quoted JSON string. SMD may be NULL here but not in bauteilvariante, so
    // copying it from package to variant needs a replacement for NULL, such as 0.
    static const TTableDef d{"gehause",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Typ VARCHAR(50)",
            "Status INTEGER DEFAULT 0",
            "Normbez VARCHAR(50)",
            "Herstellerbez VARCHAR(50)",
            "Library VARCHAR(70)",
            "LibraryRef JSON",
            "Pins INTEGER",
            "Raster DOUBLE",
            "Gewicht DOUBLE",
            "Bemerkung TEXT",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "SMD INTEGER",
            "TecData JSON",
            "VersatzX DOUBLE",
            "VersatzY DOUBLE",
            "VersatzZ DOUBLE",
            "VersatzRZ DOUBLE",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bezeichnung", true, ""},
        }};
    return d;
}

const TTableDef& TableDefTreeTyp()
{
    // The links of the tree lie in ID_ID, which may be NULL and is not checked against existing
    // rows by its declaration. Code that follows it must end on NULL and cope with a number whose
    // row is gone or with a loop. ID_ID appears twice in the second list, once alone and once
    // together with Bezeichnung.
    static const TTableDef d{"tree_typ",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "BarFormat VARCHAR(40)",
            "Bemerkung TEXT",
            "VLibrary VARCHAR(70)",
            "VInfo VARCHAR(255)",
            "VBezKurz VARCHAR(70)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"ID_ID", false, ""},
            {"ID_ID", true, "Bezeichnung"},
        }};
    return d;
}

const TTableDef& TableDefKiste()
{
    // ID_ID comes second here, before IDGUID, whereas adr and tree_typ have it fourth. An INSERT
    // without column names, or a read by field position, that works for those tables would mix up
    // the columns here.
    static const TTableDef d{"kiste",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "ID_ID INTEGER",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Nummer INTEGER",
            "Status INTEGER",
            "PosX INTEGER",
            "PosY INTEGER",
            "Lagerort VARCHAR(100)",
            "Groesse VARCHAR(100)",
            "Bemerkung TEXT",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Barcode VARCHAR(30)",
            "ParEtikett VARCHAR(150)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bezeichnung", true, ""},
        }};
    return d;
}

const TTableDef& TableDefBauteilKiste()
{
    // The part is stored beside the variant although the variant already names its part, so both
    // must be changed together. If variant 12 moves from part 5 to part 7, stock rows with
    // BauteilVariante_ID 12 keep Bauteil_ID 5 until they are updated too; bauteilbewegung has the
    // same pair. The quantities have no default, and NULL spreads through SQL arithmetic: with
    // Menge 10 and MengeRes NULL, Menge - MengeRes gives NULL, not 10.
    static const TTableDef d{"bauteilkiste",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bauteil_ID INTEGER NOT NULL",
            "BauteilVariante_ID INTEGER NOT NULL",
            "Kiste_ID INTEGER",
            "Foto_ID INTEGER",
            "Projekt_ID INTEGER",
            "Bezeichnung VARCHAR(100)",
            "Menge DOUBLE",
            "MengeRes DOUBLE",
            "MengeV DOUBLE",
            "MengeMin DOUBLE",
            "Status INTEGER NOT NULL DEFAULT 0",
            "Einzel INTEGER DEFAULT 0",
            "ReserviertD DATE",
            "Haltbar DATE",
            "Lagernr VARCHAR(40)",
            "LagerPosX INTEGER",
            "LagerPosY INTEGER",
            "LagerPosZ INTEGER",
            "BWare INTEGER",
            "Bemerkung TEXT",
            "Handbuch VARCHAR(250)",
            "Kennz INTEGER",
            "Info VARCHAR(255)",
            "Gewicht DOUBLE",
            "Barcode VARCHAR(30)",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Kiste_ID", false, ""},
            {"Bauteil_ID", false, ""},
            {"BauteilVariante_ID", false, ""},
            {"Lagernr", false, ""},
        }};
    return d;
}

const TTableDef& TableDefBauteilBewegung()
{
    // EPreis, UserName and ComputerName are stored as values in the row, so a later price change
    // elsewhere leaves recorded movements as they were. Part and variant are required, while the
    // links to stock row, order and project may be NULL; an inner join over one of those drops the
    // movements that lack it.
    static const TTableDef d{"bauteilbewegung",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bauteil_ID INTEGER NOT NULL",
            "BauteilVariante_ID INTEGER NOT NULL",
            "BauteilKiste_ID INTEGER",
            "Bestellen_ID INTEGER",
            "Projekt_ID INTEGER",
            "ProjektPos_ID INTEGER",
            "UserName VARCHAR(50)",
            "ComputerName VARCHAR(50)",
            "Grund VARCHAR(200)",
            "Fracht VARCHAR(50)",
            "PMMenge DOUBLE",
            "Menge DOUBLE",
            "EPreis DOUBLE",
            "Datum DATETIME",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bauteil_ID", false, ""},
            {"BauteilVariante_ID", false, ""},
        }};
    return d;
}

const TTableDef& TableDefBauteilAdr()
{
    // Part and address are required but the variant is optional, so a search with
    // BauteilVariante_ID = 12 does not return offers stored with NULL there. EPMenge is INTEGER
    // while the other quantities are DOUBLE: a value of 2.5 is rounded by some servers, whereas
    // SQLite keeps it.
    static const TTableDef d{"bauteiladr",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bauteil_ID INTEGER NOT NULL",
            "Adr_ID INTEGER NOT NULL",
            "BauteilVariante_ID INTEGER",
            "Foto_ID INTEGER",
            "BestellNr VARCHAR(50)",
            "EPreisM DOUBLE",
            "MengeEP DOUBLE",
            "EPreis DOUBLE",
            "Rabatt DOUBLE",
            "EPMenge INTEGER",
            "VPEMenge DOUBLE",
            "DivMenge DOUBLE",
            "Bemerkung TEXT",
            "WDatum DATE",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Bauteil_ID", false, ""},
            {"Adr_ID", false, ""},
            {"BauteilVariante_ID", false, ""},
            {"BestellNr", false, ""},
        }};
    return d;
}

const TTableDef& TableDefBestellen()
{
    // Two suppliers are laid out side by side as Lief1_ and Lief2_ with the same seven columns, so
    // a column added to one set belongs in the other as well, and a third supplier would need a
    // whole new set. The order numbers have the same length, 50, as BestellNr in bauteiladr;
    // widening only that one could make longer numbers fail or be cut here. Archiv has no default,
    // so a test for 0 misses rows where it was never set.
    static const TTableDef d{"bestellen",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "BauteilKiste_ID INTEGER",
            "Foto_ID INTEGER",
            "Projekt_ID INTEGER",
            "Bezeichnung VARCHAR(100)",
            "Auftrag VARCHAR(50)",
            "Fracht VARCHAR(50)",
            "Menge DOUBLE",
            "Status INTEGER DEFAULT 0",
            "SDatum DATE",
            "Termin1 DATE",
            "Termin2 DATE",
            "Archiv INTEGER",
            "Bemerkung TEXT",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "UseLief12 INTEGER DEFAULT 0",
            "Lief_MengeVPE DOUBLE",
            "Lief_MengeVPESum DOUBLE",
            "Lager_MengeVPESum DOUBLE",
            "Lief1_Adr_ID INTEGER",
            "Lief1_BauteilAdr_ID INTEGER",
            "Lief1_BestellNr VARCHAR(50)",
            "Lief1_MengeVPE DOUBLE",
            "Lief1_EPreis DOUBLE",
            "Lief1_Rabatt DOUBLE",
            "Lief1_GPreis DOUBLE",
            "Lief2_Adr_ID INTEGER",
            "Lief2_BauteilAdr_ID INTEGER",
            "Lief2_BestellNr VARCHAR(50)",
            "Lief2_MengeVPE DOUBLE",
            "Lief2_EPreis DOUBLE",
            "Lief2_Rabatt DOUBLE",
            "Lief2_GPreis DOUBLE",
            "Kennz INTEGER",
            "Prio INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"Lief1_Adr_ID", false, ""},
            {"Lief2_Adr_ID", false, ""},
            {"Archiv", false, ""},
            {"Auftrag", false, ""},
        }};
    return d;
}

// Each wrapper must pair its name with the matching definition, because the compiler cannot notice
// a mix-up: the definitions all have the same type. A new table needs both its TableDef function
// and, to be created in this way, a wrapper that passes q and kind on unchanged.
void CreateTableBauteil(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteil(), kind); }
void CreateTableBauteilVariante(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteilVariante(), kind); }
void CreateTableBauteilVerwandt(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteilVerwandt(), kind); }
void CreateTableGehause(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefGehause(), kind); }
void CreateTableTreeTyp(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefTreeTyp(), kind); }
void CreateTableKiste(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefKiste(), kind); }
void CreateTableBauteilKiste(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteilKiste(), kind); }
void CreateTableBauteilBewegung(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteilBewegung(), kind); }
void CreateTableBauteilAdr(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBauteilAdr(), kind); }
void CreateTableBestellen(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefBestellen(), kind); }

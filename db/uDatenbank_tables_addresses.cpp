// Tables of addresses and contacts, knowledge, settings, translations, the parts
// exchange and the MP3 collection.
#include "db/uDatenbank.h"

// Describes seven tables as plain data and creates six of them from that data. Each TableDef
// function returns one shared constant object holding the table name, the column declarations as
// SQL text and a second list that refers back to columns of the first. A CreateTable wrapper
// fetches that object and passes it to CreateTableFromDef together with the caller's query and
// kind, so the wrappers hold no SQL of their own. The functions do not depend on each other and
// can be called in any order.
const TTableDef& TableDefAdr()
{
    // The object is built on the first call and lives until the program ends, so callers may keep
    // the reference, and later calls return the same data. A name in the second list must match a
    // column above it letter for letter: a column renamed in one place must be renamed in the
    // other. The entry for ID_ID with Bezeichnung names two columns, while an empty last string
    // means that no second column is named.
    static const TTableDef d{"adr",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_ID INTEGER",
            "Foto_ID INTEGER",
            "KontaktArt INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Status INTEGER DEFAULT 0",
            "Firma VARCHAR(50)",
            "Strasse VARCHAR(50)",
            "PLZ VARCHAR(15)",
            "Ort VARCHAR(50)",
            "Land VARCHAR(50)",
            "Name VARCHAR(50)",
            "Telefon VARCHAR(50)",
            "Telefon2 VARCHAR(50)",
            "Mobil VARCHAR(50)",
            "Fax VARCHAR(50)",
            "EMail VARCHAR(50)",
            "EMail2 VARCHAR(50)",
            "Skype VARCHAR(50)",
            "Facebook VARCHAR(50)",
            "Internet VARCHAR(250)",
            "KundNr VARCHAR(30)",
            "Login VARCHAR(50)",
            "Passwort VARCHAR(50)",
            "WLanSSID VARCHAR(50)",
            "WLanPasswort VARCHAR(50)",
            "UsSTID VARCHAR(25)",
            "GebDatum DATE",
            "Bank VARCHAR(40)",
            "BLZ VARCHAR(40)",
            "Konto VARCHAR(40)",
            "SWIFT VARCHAR(40)",
            "IBAN VARCHAR(40)",
            "EPreis DOUBLE",
            "VPreis DOUBLE",
            "Lieferant INTEGER DEFAULT 0",
            "Hersteller INTEGER DEFAULT 0",
            "Kunde INTEGER DEFAULT 0",
            "Projekt INTEGER DEFAULT 0",
            "Privat INTEGER DEFAULT 0",
            "Gesperrt INTEGER DEFAULT 0",
            "OptZ INTEGER",
            "OptQ INTEGER",
            "Rabatt DOUBLE",
            "Bewertung INTEGER",
            "BewDatum DATE",
            "UpdateDatum DATE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Bemerkung TEXT",
            "ZNummer VARCHAR(50)",
            "ZType VARCHAR(50)",
            "TecData JSON",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"ID_ID", false, ""},
            {"Foto_ID", false, ""},
            {"ID_ID", true, "Bezeichnung"},
        }};
    return d;
}

const TTableDef& TableDefWissen()
{
    // Bezeichnung is NOT NULL and has no default, so an insert must supply it. Status and
    // Geloescht may stay NULL, and a filter such as Geloescht = 0 does not match those rows. The
    // second list is deliberately present but empty, as the initialiser has the same three parts
    // for each table.
    static const TTableDef d{"wissen",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Foto_ID INTEGER",
            "Bezeichnung VARCHAR(100) NOT NULL",
            "Beschreibung TEXT",
            "Bemerkung TEXT",
            "Thema VARCHAR(200)",
            "Status INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Info VARCHAR(255)",
            "Kennz INTEGER",
            "Handbuch VARCHAR(250)",
            "TecData JSON",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

const TTableDef& TableDefParam()
{
    // A value has four possible columns, one for each form it can take, and all of them may be
    // NULL, so a reader must know which one a given parameter uses. A text of 300 characters
    // exceeds the 250 declared for ValText and belongs in ValMemo. The blank after INTEGER in
    // ParNr means nothing to SQL but counts if the strings are compared literally.
    static const TTableDef d{"param",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ParNr INTEGER ",
            "ParName VARCHAR(40)",
            "Land VARCHAR(5)",
            "ValInt INTEGER",
            "ValFloat DOUBLE",
            "ValText VARCHAR(250)",
            "ValMemo TEXT",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"ParNr", false, ""},
        }};
    return d;
}

const TTableDef& TableDefTranslate()
{
    // Languages are columns here, not rows: a further language needs a new column in this list and
    // in tables that already exist, as editing the list does not alter those. A language column
    // may be NULL, so code that reads a text must cope with a missing translation. Only BezName
    // must be filled.
    static const TTableDef d{"translate",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "SWTyp INTEGER",
            "BezName VARCHAR(100) NOT NULL",
            "Current TEXT",
            "DE TEXT",
            "DE_Waren TEXT",
            "EN TEXT",
            "ES TEXT",
            "FR TEXT",
            "IT TEXT",
            "NL TEXT",
            "PL TEXT",
            "RU TEXT",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

const TTableDef& TableDefStoreUser()
{
    // The row has two numbers, its own ID and ID_SERVER, and the latter is NOT NULL without a
    // default. An insert that leaves it out therefore fails. The column text does not make
    // ID_SERVER unique.
    static const TTableDef d{"storeuser",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_SERVER INTEGER NOT NULL",
            "UserName VARCHAR(50)",
            "Location VARCHAR(255)",
            "Profil TEXT",
            "Gewerblich INTEGER",
            "Status INTEGER",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Kennz INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

const TTableDef& TableDefStoreTeile()
{
    // Bauteil_ID and BauteilVariante_ID may be NULL, so an entry can exist without a local part.
    // Bezeichnung, Gehause and Hersteller are held as text and Foto as a BLOB, which keeps the row
    // readable without other tables, but later changes in those tables do not reach it. Geloescht
    // stands in eighth place here, not next to AendDatum, so address columns by name and not by
    // position.
    static const TTableDef d{"storeteile",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "ID_SERVER INTEGER NOT NULL",
            "StoreUser_ID INTEGER NOT NULL",
            "Bauteil_ID INTEGER",
            "BauteilVariante_ID INTEGER",
            "Geloescht INTEGER",
            "Status INTEGER",
            "SucheBiete INTEGER",
            "Bezeichnung VARCHAR(100)",
            "BezeichnungGL VARCHAR(100)",
            "Gehause VARCHAR(100)",
            "Beschreibung TEXT",
            "Zustand INTEGER",
            "Hersteller VARCHAR(100)",
            "Menge DOUBLE",
            "Preis DOUBLE",
            "Foto BLOB",
            "MengeMerken DOUBLE",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Kennz INTEGER",
            "AendDatum DATETIME",
        },
        {
        }};
    return d;
}

const TTableDef& TableDefMp3()
{
    // FileSize is BIGINT because a 32-bit INTEGER, as some servers use, ends at 2,147,483,647: a
    // file of 3 GiB has 3,221,225,472 bytes and would not fit. IDV2Year is text, so it can hold a
    // full date, but it also sorts as text, which puts "98" after "1998".
    static const TTableDef d{"mp3",
        {
            "ID INTEGER NOT NULL PRIMARY KEY",
            "IDGUID VARCHAR(38)",
            "IDGUIDT DOUBLE",
            "Foto_ID INTEGER",
            "FileSize BIGINT",
            "FileVersion VARCHAR(20)",
            "FileBitrate INTEGER",
            "FileDuration DOUBLE",
            "FileTyp INTEGER",
            "IDV2Artist VARCHAR(255)",
            "IDV2Album VARCHAR(255)",
            "IDV2Titel VARCHAR(255)",
            "IDV2Year VARCHAR(20)",
            "IDV2Genre VARCHAR(255)",
            "IDV2Track INTEGER",
            "IDV2Comment VARCHAR(255)",
            "IDV2Encoder VARCHAR(255)",
            "IDV2Copyright VARCHAR(255)",
            "IDV2Language VARCHAR(255)",
            "IDV2Link VARCHAR(255)",
            "Bemerkung TEXT",
            "Rating INTEGER",
            "Handbuch VARCHAR(250)",
            "Info VARCHAR(255)",
            "Lagernr VARCHAR(40)",
            "Kennz INTEGER",
            "Prio INTEGER",
            "OptA INTEGER",
            "OptB INTEGER",
            "OptC INTEGER",
            "Geloescht INTEGER",
            "AendDatum DATETIME",
        },
        {
            {"IDV2Artist", false, ""},
            {"IDV2Album", false, ""},
            {"IDV2Titel", false, ""},
            {"IDV2Genre", false, ""},
            {"IDV2Comment", false, ""},
            {"Handbuch", false, ""},
            {"FileTyp", false, ""},
        }};
    return d;
}

// The wrappers catch nothing, so an exception from CreateTableFromDef reaches the caller. The
// definition is const and the same for each kind, which means that differences between kinds
// cannot be kept in the lists and have to be handled where kind is evaluated.
void CreateTableAdr(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefAdr(), kind); }
void CreateTableWissen(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefWissen(), kind); }
void CreateTableParam(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefParam(), kind); }
void CreateTableTranslate(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefTranslate(), kind); }
void CreateTableStoreUser(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefStoreUser(), kind); }
void CreateTableStoreTeile(TZAbstractQuery& q, int kind) { CreateTableFromDef(q, TableDefStoreTeile(), kind); }

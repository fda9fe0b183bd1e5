#define IDH_Index 1
#define IDH_Kommandozeile 2
#define IDH_Datenbanken 3
#define IDH_Bauteile 100
#define IDH_Lager 200
#define IDH_Bestellungen 300
#define IDH_Projekte 400
#define IDH_Hilfe 4

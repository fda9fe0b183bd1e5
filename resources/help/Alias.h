IDH_Index=Index.htm
IDH_Kommandozeile=Kommandozeile.htm
IDH_Datenbanken=Datenbank\Datenbanken.htm
IDH_Bauteile=Bauteile.htm
IDH_Lager=Lager.htm
IDH_Bestellungen=Bestellungen.htm
IDH_Projekte=Projekte.htm
IDH_Hilfe=Hilfe.htm

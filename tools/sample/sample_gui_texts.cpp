// The texts of the sample menu files: every numbered text the menus show, in English, French,
// German, Spanish and Italian (Latin-1). A '|' separates the lines of a text (a caption's second
// and third line, a message's second line); an empty translation keeps the English text.
#include "tools/sample/sample_gui_local.h"

// {number, English, French, German, Spanish, Italian}
static const sample_gui_tr fixed_texts[] = {
    {2, "Arrows, Enter, Backspace: back",
     "Fl\xE8"
     "ches, Entr\xE9"
     "e, Retour arri\xE8re: retour",
     "Pfeile, Enter, R\xFC"
     "cktaste: zur\xFC"
     "ck",
     "Flechas, Intro, Retroceso: volver", "Frecce, Invio, Backspace: indietro"},
    {4, "Press the key to bind", "Appuyez sur la touche",
     "Taste dr\xFC"
     "cken",
     "Pulsa la tecla", "Premi il tasto"},
    {5, "Left/right, Space stores", "", "", "", ""},
    {6, "Enter your initials", "Entrez vos initiales", "Initialen eingeben", "Escribe tus iniciales",
     "Inserisci le iniziali"},
    {8, "Enter: next page",
     "Entr\xE9"
     "e: page suivante",
     "Enter: weiter", "Intro: siguiente", "Invio: avanti"},
    {9, "RACE RESULT", "R\xC9SULTAT", "RENNERGEBNIS", "RESULTADO", "RISULTATO"},
    {10, "RACE POINTS", "POINTS", "PUNKTE", "PUNTOS", "PUNTI"},
    {11, "CHAMPIONSHIP", "CHAMPIONNAT", "MEISTERSCHAFT", "CAMPEONATO", "CAMPIONATO"},
    {12, "You", "Vous", "Du", "T\xFA", "Tu"},
    {15, "Special",
     "Sp\xE9"
     "cial",
     "Spezial", "Especial", "Speciale"},
    {20, "Saving failed",
     "\xC9"
     "chec de la sauvegarde",
     "Speichern fehlgeschlagen", "Error al guardar", "Salvataggio fallito"},
    {22, "Saving...", "Sauvegarde...", "Speichern...", "Guardando...", "Salvataggio..."},
    {23, "Loading...", "Chargement...", "Laden...", "Cargando...", "Caricamento..."},
    {24, "Goodbye!", "Au revoir !", "Auf Wiedersehen!",
     "\xA1"
     "Adi\xF3"
     "s!",
     "Arrivederci!"},
    {27, "Are you sure?",
     "\xCA"
     "tes-vous s\xFB"
     "r ?",
     "Sind Sie sicher?",
     "\xBF"
     "Seguro?",
     "Sei sicuro?"},
    {28, "Leave the championship?", "Quitter le championnat ?", "Meisterschaft verlassen?",
     "\xBF"
     "Dejar el campeonato?",
     "Lasciare il campionato?"},
    {29, "On", "Oui", "An", "S\xED", "S\xEC"},
    {30, "Off", "Non", "Aus", "No", "No"},
    {31, "BEST RACE", "MEILLEURE COURSE", "BESTES RENNEN", "MEJOR CARRERA", "GARA MIGLIORE"},
    {32, "BEST LAP", "MEILLEUR TOUR", "BESTE RUNDE", "MEJOR VUELTA", "GIRO MIGLIORE"},
    {33, "Bronze", "Bronze", "Bronze", "Bronce", "Bronzo"},
    {34, "Silver", "Argent", "Silber", "Plata", "Argento"},
    {35, "Gold", "Or", "Gold", "Oro", "Oro"},
    {36, "England", "Angleterre", "England", "Inglaterra", "Inghilterra"},
    {37, "Mexico", "Mexique", "Mexiko",
     "M\xE9"
     "xico",
     "Messico"},
    {38, "Swamp", "Marais", "Sumpf", "Pantano", "Palude"},
    {39, "Far East", "Extr\xEAme-Orient", "Fernost", "Lejano Oriente", "Estremo Oriente"},
    {40, "Theme Park", "Parc", "Freizeitpark", "Parque", "Luna Park"},
    {41, "Bio Dome", "", "", "", ""},
    {42, "Arena 1",
     "Ar\xE8"
     "ne 1",
     "Arena 1", "Arena 1", "Arena 1"},
    {43, "Arena 2",
     "Ar\xE8"
     "ne 2",
     "Arena 2", "Arena 2", "Arena 2"},
    {44, "Arena 3",
     "Ar\xE8"
     "ne 3",
     "Arena 3", "Arena 3", "Arena 3"},
    {45, "Arena 4",
     "Ar\xE8"
     "ne 4",
     "Arena 4", "Arena 4", "Arena 4"},
    {101, "Loading failed",
     "\xC9"
     "chec du chargement",
     "Laden fehlgeschlagen", "Error al cargar", "Caricamento fallito"},
    {102, "Enter binds, R resets",
     "Entr\xE9"
     "e: changer, R: d\xE9"
     "faut",
     "Enter: belegen, R: Standard", "Intro: asignar, R: restaurar", "Invio: assegna, R: ripristina"},
    {119, "WINNING STREAK!", "S\xC9RIE DE VICTOIRES !", "SIEGESSERIE!", "\xA1RACHA GANADORA!",
     "SERIE VINCENTE!"},
    {120, "Streak of X wins", "S\xE9rie de X victoires", "Serie von X Siegen", "Racha de X victorias",
     "Serie di X vittorie"},
    {121, "Your reward:",
     "Votre r\xE9"
     "compense :",
     "Ihre Belohnung:", "Tu premio:", "Il tuo premio:"},
    {126, "Golden flame", "Flamme d'or", "Goldene Flamme", "Llama dorada", "Fiamma d'oro"},
    {127, "Gold shield", "Bouclier d'or", "Goldschild", "Escudo de oro", "Scudo d'oro"},
    {128, "Silver shield", "Bouclier d'argent", "Silberschild", "Escudo de plata", "Scudo d'argento"},
    {129, "Gold crown", "Couronne d'or", "Goldkrone", "Corona de oro", "Corona d'oro"},
    {130, "", "", "", "", ""},
    {131, "The bronze special tank",
     "Le char sp\xE9"
     "cial bronze",
     "Der Bronze-Spezialpanzer", "El tanque especial bronce", "Il carro speciale bronzo"},
    {132, "The silver special tank",
     "Le char sp\xE9"
     "cial argent",
     "Der Silber-Spezialpanzer", "El tanque especial plata", "Il carro speciale argento"},
    {133, "The gold special tank",
     "Le char sp\xE9"
     "cial or",
     "Der Gold-Spezialpanzer", "El tanque especial oro", "Il carro speciale oro"},
    {135, "Paper", "Papier", "Papier", "Papel", "Carta"},
    {136, "Blue paper", "Papier bleu", "Blaues Papier", "Papel azul", "Carta blu"},
    {137, "Wood", "Bois", "Holz", "Madera", "Legno"},
    {138, "Logo", "Logo", "Logo", "Logo", "Logo"},
    {139, "Repeat", "Motif", "Muster", "Mosaico", "Motivo"},
    {140, "Marble", "Marbre", "Marmor", "M\xE1rmol", "Marmo"},
    {142, "Up/down choose, Enter back", "Haut/bas: choisir", "Auf/ab w\xE4hlen", "Arriba/abajo: elegir",
     "Su/gi\xF9: scegli"},
    {144, "Please wait...", "Patientez...", "Bitte warten...", "Espera...", "Attendere..."},
    {145, "Speed", "Vitesse", "Tempo", "Velocidad", "Velocit\xE0"},
    {146, "Grip", "Adh\xE9rence", "Haftung", "Agarre", "Aderenza"},
    {147, "Armour", "Blindage", "Panzerung", "Blindaje", "Corazza"},
    {153, "CONGRATULATIONS!", "F\xC9LICITATIONS !",
     "GL\xDC"
     "CKWUNSCH!",
     "\xA1"
     "ENHORABUENA!",
     "COMPLIMENTI!"},
    {154, "You are the bronze champion", "Vous \xEAtes champion bronze", "Sie sind Bronze-Meister",
     "Eres campe\xF3n de bronce", "Sei campione bronzo"},
    {155, "The silver class is open", "La classe argent est ouverte", "Die Silberklasse ist offen",
     "La clase plata est\xE1 abierta", "La classe argento \xE8 aperta"},
    {156, "You are the silver champion", "Vous \xEAtes champion argent", "Sie sind Silber-Meister",
     "Eres campe\xF3n de plata", "Sei campione argento"},
    {157, "The gold class is open", "La classe or est ouverte", "Die Goldklasse ist offen",
     "La clase oro est\xE1 abierta", "La classe oro \xE8 aperta"},
    {158, "New tanks await you", "", "", "", ""},
    {159, "Well driven!", "Bien jou\xE9 !", "Gut gefahren!",
     "\xA1"
     "Bien hecho!",
     "Ben fatto!"},
    {160, "On to gold!", "En route pour l'or !", "Auf zum Gold!",
     "\xA1"
     "A por el oro!",
     "Verso l'oro!"},
    {162, "Handling", "Maniabilit\xE9", "Handling", "Manejo", "Guida"},
    {165, "BEST RACE", "MEILLEURE COURSE", "BESTES RENNEN", "MEJOR CARRERA", "GARA MIGLIORE"},
    {166, "BEST LAP", "MEILLEUR TOUR", "BESTE RUNDE", "MEJOR VUELTA", "GIRO MIGLIORE"},
    {167, "Power-ups on?", "Bonus actifs ?", "Extras an?", "\xBFPotenciadores?", "Bonus attivi?"},
    {168, "Monaco", "", "", "M\xF3naco", ""},
    {169, "Circuit", "", "Rennstrecke", "Circuito", "Circuito"},
    {170, "Versus 1", "", "", "", ""},
    {171, "Versus 2", "", "", "", ""},
    {172, "Versus 3", "", "", "", ""},
    {173, "Versus 4", "", "", "", ""},
    {174, "Arena 5",
     "Ar\xE8"
     "ne 5",
     "", "", ""},
    {175, "Arena 6",
     "Ar\xE8"
     "ne 6",
     "", "", ""},
    {176, "Arena 7",
     "Ar\xE8"
     "ne 7",
     "", "", ""},
    {177, "Arena 8",
     "Ar\xE8"
     "ne 8",
     "", "", ""},
    {193, "Arrows, Enter, Esc quits",
     "Fl\xE8"
     "ches, Entr\xE9"
     "e, \xC9"
     "chap",
     "Pfeile, Enter, Esc: Ende", "Flechas, Intro, Esc: salir", "Frecce, Invio, Esc: esci"},
    {195, "Arrows: pages, Backspace: back",
     "Fl\xE8"
     "ches: pages, Retour arri\xE8re: retour",
     "Pfeile bl\xE4ttern, R\xFC"
     "cktaste: zur\xFC"
     "ck",
     "Flechas: p\xE1ginas, Retroceso: volver", "Frecce: pagine, Backspace: indietro"},
    {198, "Settings saved", "R\xE9glages sauvegard\xE9s", "Einstellungen gespeichert", "Ajustes guardados",
     "Impostazioni salvate"},
    {199, "Settings loaded", "R\xE9glages charg\xE9s", "Einstellungen geladen", "Ajustes cargados",
     "Impostazioni caricate"},
    {203, "Length", "Longueur", "L\xE4nge", "Longitud", "Lunghezza"},
    {204, "km", "km", "km", "km", "km"},
    {205, "One moment...", "Un instant...", "Einen Moment...", "Un momento...", "Un momento..."},
    {207, "Finish at least", "Finissez au moins", "Mindestens", "Acaba al menos", "Arriva almeno"},
    {208, "Final race!", "Derni\xE8re course !", "Letztes Rennen!", "\xA1\xDAltima carrera!", "Ultima gara!"},
    {209, "You need", "Il faut", "Sie brauchen", "Necesitas", "Servono"},
    {210, "points", "points", "Punkte", "puntos", "punti"},
    {211, "Qualified!", "Qualifi\xE9 !", "Qualifiziert!",
     "\xA1"
     "Clasificado!",
     "Qualificato!"},
    {212, "Not qualified", "Non qualifi\xE9", "Nicht qualifiziert", "No clasificado", "Non qualificato"},
    {213, "CHAMPION!", "CHAMPION !", "MEISTER!",
     "\xA1"
     "CAMPE\xD3N!",
     "CAMPIONE!"},
    {214, "The championship is over", "Le championnat est fini", "Die Meisterschaft ist vorbei",
     "El campeonato ha terminado", "Il campionato \xE8 finito"},
};

// Texts relative to the fixed base B: {offset, English, French, German, Spanish, Italian}.
static const sample_gui_tr base_texts[] = {
    {13, "Could not host a game",
     "Impossible de cr\xE9"
     "er la partie",
     "Spiel nicht erstellt", "No se pudo crear", "Impossibile ospitare"},
    {14, "Could not join the game", "Impossible de rejoindre", "Beitritt fehlgeschlagen", "No se pudo unir",
     "Impossibile unirsi"},
    {15, "Battle", "Bataille", "Kampf", "Batalla", "Battaglia"},
    {16, "Race", "Course", "Rennen", "Carrera", "Gara"},
    {27, "Host name:", "H\xF4te :", "Rechnername:", "Equipo:", "Host:"},
    {28, "Address:", "Adresse :", "Adresse:", "Direcci\xF3n:", "Indirizzo:"},
    {29, "No modem found", "Aucun modem", "Kein Modem",
     "Sin m\xF3"
     "dem",
     "Nessun modem"},
    {30, "Starting the race...", "D\xE9part...", "Start...", "Empezando...", "Partenza..."},
    {33, "Leave the game?", "Quitter la partie ?", "Spiel verlassen?", "\xBFSalir?", "Uscire?"},
    {34, "Waiting for the host", "Attente de l'h\xF4te", "Warte auf den Host", "Esperando al anfitri\xF3n",
     "In attesa dell'host"},
    {36, "Power-ups on", "Bonus actifs", "Extras an", "Potenciadores s\xED", "Bonus attivi"},
    {37, "Power-ups off", "Sans bonus", "Extras aus", "Sin potenciadores", "Senza bonus"},
    {44, "Press a joystick button", "Appuyez sur un bouton",
     "Knopf dr\xFC"
     "cken",
     "Pulsa un bot\xF3n", "Premi un pulsante"},
    {53, "X axis", "Axe X", "X-Achse", "Eje X", "Asse X"},
    {54, "Y axis", "Axe Y", "Y-Achse", "Eje Y", "Asse Y"},
    {55, "Z axis", "Axe Z", "Z-Achse", "Eje Z", "Asse Z"},
    {56, "R axis", "Axe R", "R-Achse", "Eje R", "Asse R"},
    {57, "U axis", "Axe U", "U-Achse", "Eje U", "Asse U"},
    {58, "V axis", "Axe V", "V-Achse", "Eje V", "Asse V"},
    {60, "No games found", "Aucune partie", "Keine Spiele", "Sin partidas", "Nessuna partita"},
    {63, "Bronze streak badge", "Insigne bronze", "Bronze-Abzeichen", "Insignia bronce", "Distintivo bronzo"},
    {64, "Silver streak badge", "Insigne argent", "Silber-Abzeichen", "Insignia plata", "Distintivo argento"},
    {65, "or", "ou", "oder", "o", "o"},
    {66, "Player", "Joueur", "Spieler", "Jugador", "Giocatore"},
    {67, "Kravolt", "", "", "", ""},
    {68, "The game is version", "La partie est version", "Das Spiel ist Version", "La partida es versi\xF3n",
     "La partita \xE8 versione"},
    {69, "This game needs", "Ce jeu demande", "Dieses Spiel braucht", "Este juego necesita",
     "Questo gioco richiede"},
    {70, "Network", "R\xE9seau", "Netzwerk", "Red", "Rete"},
};

// Hands out the numbered texts. The entry count is written to *count, computed at compile time
// from the array's size, and the pointer goes to the first entry of a static table, so it stays
// valid for the whole run and must not be freed. count is written without a check, so it must not
// be null. The numbers rise through the table but skip many values, so a caller cannot index it by
// number. Entries 165 and 166 repeat the texts of 31 and 32 under their own numbers, so both pairs
// must be kept in step by hand.
const sample_gui_tr *sample_gui_fixed_texts(size_t *count) {
  *count = sizeof fixed_texts / sizeof fixed_texts[0];
  // Every text is a narrow Latin-1 byte string. Where an accented byte is a hex escape and the
  // next letter is a hex digit, the literal is split into adjacent pieces, as in "Sp\xE9" "cial":
  // joined, the escape would swallow the c and no longer stand for one byte. The compiler joins
  // adjacent literals, so each column still holds one string. Any new accented text must be split
  // the same way wherever a hex digit follows the escape.
  return fixed_texts;
}
// Gives the second table the same way: *count is set from the array's size, count must not be
// null, and the pointer stays valid for the run. Here the first field is an offset rather than the
// number itself, so an entry's number is B plus that offset. The offsets rise from 13 to 70 with
// gaps. Offset 67 has only an English text, so every language gets that text unchanged through
// sample_gui_pick's fallback.
const sample_gui_tr *sample_gui_base_texts(size_t *count) {
  *count = sizeof base_texts / sizeof base_texts[0];
  // As with the fixed table, the array has static storage and const entries, so every caller
  // shares one copy and no text can be changed at run time.
  return base_texts;
}

// Chooses one entry's text for a language number from 1 to 5, in the table's column order: 1
// English, 2 French, 3 German, 4 Spanish, 5 Italian. It reads only t and language, so it works the
// same for entries of either table. It returns null only when the English column itself is null.
const char *sample_gui_pick(const sample_gui_tr &t, int language) {
  // Any number outside 1 to 5, including 0 and negatives, maps to index 0, the English column. For
  // example, language 3 with entry 24 reads text[2], "Auf Wiedersehen!", while language 6 reads
  // text[0], "Goodbye!".
  const char *v = t.text[language >= 1 && language <= 5 ? language - 1 : 0];
  // A null or empty translation falls back to English. Language 5 with entry 41 finds "" in
  // text[4] and returns "Bio Dome". Language 4 with entry 168 finds "M\xF3naco" in text[3] and
  // keeps it. Entry 130 is empty in every column, so it comes back as the empty English string
  // rather than as null.
  return v && v[0] ? v : t.text[0];
}

// Die deutschen Texte.
#include "server/Texts.h"

// Holds the German wording of each page and mail as one constant table of UTF-8 literals. The
// renderer joins many entries to values without adding blanks, so leading and trailing blanks
// count: "Willkommen, " runs straight into the nickname. Names in braces such as {link} must keep
// their spelling, because they are matched as text. A hex escape swallows each hex digit after it,
// so a literal is split where a to f or a digit follows: "\x9F" "er" gives "ßer", while "\x9Fer"
// would read the e as part of the number. Entries must follow the order of the fields in Texts.
const Texts kGermanTexts{
    .htmlLang = "de",
    .navStandings = "Bestenliste",
    .navSignUp = "Mitglied werden",
    .navMyPage = "Meine Seite",
    .footer = "Bedien die G\xC3\xA4ste, melde deinen besten Punktestand aus dem Spiel und finde dich in der "
              "Bestenliste.",

    .tooManyRequests = "Zu viele Anfragen",
    .waitAMinute = "Bitte warte eine Minute und versuch es dann noch einmal.",
    .serverErrorTitle = "Serverfehler",
    .serverErrorHeading = "Etwas ist schiefgegangen",
    .serverErrorText = "Der Server konnte nicht antworten; bitte versuch es sp\xC3\xA4ter noch einmal.",
    .notFound = "Nicht gefunden",
    .noPageHere = "Unter dieser Adresse gibt es keine Seite.",
    .noPageForGame = "F\xC3\xBCr dieses Spiel gibt es keine Seite.",
    .noPageForButton = "Hinter diesem Knopf gibt es keine Seite.",
    .tooLarge = "Zu gro\xC3\x9F",
    .tooLargeText = "Die Anfrage war gr\xC3\xB6\xC3\x9F" "er als erlaubt.",
    .error = "Fehler",
    .errorText = "Die Anfrage konnte nicht beantwortet werden.",

    .standingsTitle = "Bestenliste",
    .standingsHeading = "Bestenliste: ",
    .allTime = "Insgesamt",
    .noStandingsForMonth = "F\xC3\xBCr diesen Monat gibt es keine Bestenliste.",
    .closesOn = "Der Wettbewerb endet am ",
    .closesOnAfter = " (UTC); es z\xC3\xA4hlen die bis dahin gemeldeten Punkte.",
    .closedOn = "Der Wettbewerb endete am ",
    .closedOnAfter = ". Das ist die endg\xC3\xBCltige Bestenliste.",
    .noScoresYet = "Noch keine Punkte. Spiel eine Runde und melde deinen Punktestand: Platz 1 ist noch frei.",
    .colPlace = "Platz",
    .colPlayer = "Spieler",
    .colBest = "Bestwert",
    .colReached = "Erreicht",
    .months = {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
               "November", "Dezember"},

    .signUpTitle = "Mitglied werden",
    .becomeMember = "Mitglied werden",
    .signUpIntro = "Als Mitglied meldest du deine besten Punkte aus dem Spiel und nimmst am Wettbewerb teil. Deine "
                   "E-Mail-Adresse ist dein Mitgliedsname im Spiel; andere sehen sie nie. In der Bestenliste steht "
                   "dein Spitzname.",
    .labelMemberEmail = "E-Mail-Adresse (dein Mitgliedsname)",
    .labelNickname = "Spitzname f\xC3\xBCr die Bestenliste",
    .labelPassword = "Passwort",
    .passwordHint = "6 bis 16 Zeichen: das Spiel nimmt h\xC3\xB6" "chstens 16.",
    .labelPasswordAgain = "Passwort noch einmal",
    .signUpButton = "Mitglied werden",
    .welcomeTitle = "Willkommen",
    .welcomeHeading = "Willkommen, ",
    .welcomeNote = "Deine Adresse ist best\xC3\xA4tigt: du bist Mitglied, und deine Punkte z\xC3\xA4hlen in der "
                   "Bestenliste. Melde im Spiel deinen Punktestand mit deiner E-Mail-Adresse und dem "
                   "gew\xC3\xA4hlten Passwort.",
    .goToMemberPage = "Zu deiner Mitgliedsseite",
    .seeStandings = "Zur Bestenliste",
    .emailInvalidLong = "Bitte gib eine g\xC3\xBCltige E-Mail-Adresse mit h\xC3\xB6\x63hstens 64 Zeichen ein.",
    .nicknameInvalid = "W\xC3\xA4hl einen Spitznamen mit 2 bis 24 Zeichen, ohne @, <, > und &.",
    .passwordInvalidLong = "W\xC3\xA4hl ein Passwort mit 6 bis 16 Zeichen, die du im Spiel tippen kannst "
                           "(Buchstaben, Ziffern, Satzzeichen; Umlaute gehen).",
    .passwordsDiffer = "Die beiden Passw\xC3\xB6rter sind verschieden.",
    .nicknameTaken = "Diesen Spitznamen gibt es schon; bitte w\xC3\xA4hl einen anderen.",

    .memberPageTitle = "Mitgliedsseite",
    .hello = "Hallo, ",
    .signedInAs = "Angemeldet als ",
    .noOwnScoresYet = "Du hast noch keinen Punktestand gemeldet. Spiel eine Runde und melde ihn \xC3\xBC" "ber das "
                      "Men\xC3\xBC des Spiels.",
    .yourBest = "Dein Bestwert: ",
    .placeOfAllTime = "Platz ",
    .ofAllTime = " insgesamt",
    .placeInMonth = "Platz ",
    .inMonth = " im ",
    .yourBestScores = "Deine besten Punkte",
    .colScore = "Punkte",
    .colRegistered = "Gemeldet",
    .scoresInAllOne = " Punktestand gemeldet.",
    .scoresInAllMany = " Punktest\xC3\xA4nde gemeldet.",
    .signOut = "Abmelden",
    .labelEmail = "E-Mail-Adresse",
    .signIn = "Anmelden",
    .forgotPassword = "Passwort vergessen?",
    .loginWrong = "Mitgliedsname oder Passwort stimmen nicht.",
    .loginPausedOne = "Zu viele falsche Passw\xC3\xB6rter f\xC3\xBCr diesen Mitgliedsnamen. Bitte warte eine Sekunde und "
                      "versuch es dann noch einmal.",
    .loginPaused = "Zu viele falsche Passw\xC3\xB6rter f\xC3\xBCr diesen Mitgliedsnamen. Bitte warte {seconds} Sekunden "
                   "und versuch es dann noch einmal.",

    .passwordTitle = "Passwort",
    .passwordRequestIntro = "Wir schicken dir einen Link an deine E-Mail-Adresse, mit dem du ein neues Passwort "
                            "w\xC3\xA4hlst.",
    .sendLink = "Link schicken",
    .emailInvalid = "Bitte gib eine g\xC3\xBCltige E-Mail-Adresse ein.",
    .checkMail = "Schau in dein Postfach",
    .passwordRequestedNote = "Wenn die Adresse einem Mitglied geh\xC3\xB6rt, ist eine Mail mit einem Link f\xC3\xBCr "
                             "ein neues Passwort unterwegs. Der Link gilt eine Stunde.",
    .chooseNewPassword = "Neues Passwort w\xC3\xA4hlen",
    .labelNewPassword = "Neues Passwort",
    .labelNewPasswordAgain = "Neues Passwort noch einmal",
    .save = "Speichern",
    .passwordChanged = "Passwort ge\xC3\xA4ndert",
    .passwordChangedBefore = "Nimm dein neues Passwort im Spiel und auf deiner ",
    .memberPageLink = "Mitgliedsseite",
    .linkExpired = "Dieser Link ist abgelaufen",
    .askForNewLink = "Hol dir auf der Passwortseite einen neuen.",
    .passwordInvalidShort = "W\xC3\xA4hl ein Passwort mit 6 bis 16 Zeichen, die du im Spiel tippen kannst.",
    .resetMailSubject = "Dein neues Kruglauf-Passwort",
    .resetMailBody = "Hallo {nickname},\n\njemand, wahrscheinlich du, hat ein neues Passwort f\xC3\xBCr Kruglauf "
                     "angefordert.\nW\xC3\xA4hl es hier innerhalb der n\xC3\xA4" "chsten Stunde:\n\n{link}\n\n"
                     "Warst du es nicht, beachte diese Mail nicht; dein Passwort bleibt, wie es ist.\n",

    .libraryTitle = "Web-Bibliothek",
    .libraryHeading = "Das Spiel kam nicht ins Internet",
    .libraryBefore = "Kruglauf spricht \xC3\xBC" "ber die Web-Bibliothek des Systems, libcurl, mit dem Punkteserver "
                     "und konnte sie nicht starten. Installiere sie (unter Debian und Ubuntu: ",
    .libraryAfter = "), pr\xC3\xBC" "fe, ob der Rechner online ist, und melde deinen Punktestand noch einmal \xC3\xBC"
                    "ber das Men\xC3\xBC des Spiels.",
    .versionTitle = "Version",
    .upToDate = "Dein Spiel ist aktuell",
    .noNewerVersion = "Es gibt keine neuere Version von Kruglauf.",
    .newVersionHeading = "Eine neue Version von Kruglauf",
    .versionWord = "Version ",
    .versionIsOut = " ist da. Du bekommst sie unter ",
    .versionKeeps = "; dein Mitgliedsname und deine Punkte bleiben.",

    .sendTitle = "Spiel verschicken",
    .ownAddressInvalid = "Deine eigene E-Mail-Adresse fehlt oder ist ung\xC3\xBCltig.",
    .friendAddressInvalid = "Die E-Mail-Adresse deines Freundes fehlt oder ist ung\xC3\xBCltig.",
    .friendIsYou = "Die Adresse deines Freundes ist deine eigene.",
    .sentHeading = "Das Spiel ist unterwegs",
    .sendingTo = "Wir schicken Kruglauf an ",
    .namingYou = " und nennen dich als den, der es empfiehlt.",
    .alreadySentHeading = "Heute schon verschickt",
    .alreadySentBefore = "Die Adresse ",
    .alreadySentAfter = " hat das Spiel heute schon von uns bekommen; wir schreiben jeder Adresse h\xC3\xB6"
                        "chstens einmal am Tag.",
    .notSentHeading = "Das Spiel wurde nicht verschickt",
    .notSentGoBack = "Geh zur\xC3\xBC" "ck ins Spiel und versuch es noch einmal mit beiden Adressen.",
    .gameMailSubject = "{from} schickt dir Kruglauf",
    .gameMailBody = "Hallo,\n\n{from} meint, Kruglauf k\xC3\xB6nnte dir gefallen, ein kleines Arcade-Spiel: Du stehst "
                    "hinter der Theke, die G\xC3\xA4ste sind durstig, und das Bier muss die richtige Theke "
                    "hinunterrutschen.\n\nHier gibt es das Spiel:\n{client}\n\n{play}"
                    "Melde deine besten Punkte und finde dich in der Bestenliste:\n{base}/\n\n"
                    "Du bekommst diese Mail, weil {from} deine Adresse ins Spiel getippt und uns um das Verschicken "
                    "gebeten hat. Wir vermerken das 30 Tage lang, damit eine Adresse h\xC3\xB6" "chstens eine solche "
                    "Mail am Tag bekommt.\n\nWenn du gar keine Mail mehr von uns bekommen willst: {stop}\n",
    .weekBefore = "Woche ",
    .weekAfter = ", ",
    .noStandingsForBoard = "F\xC3\xBCr diesen Zeitraum oder diese Seite gibt es keine Bestenliste.",
    .previousPage = "\xE2\x86\x90 Bessere Pl\xC3\xA4tze",
    .nextPage = "Weitere Pl\xC3\xA4tze \xE2\x86\x92",
    .pageWord = "Seite ",
    .aroundYou = "Um dich herum",
    .playInBrowser = "Kruglauf im Browser spielen",
    .gameMailPlay = "Oder spiel es gleich im Browser:\n{base}/play/\n\n",
    .colProof = "Nachweis",
    .proofProven = "best\xC3\xA4tigt",
    .proofWaiting = "wartet auf sein Spiel",
    .proofRefused = "abgelehnt",
    .unprovenMark = " (nicht best\xC3\xA4tigt)",
    .provenGamesHeading = "Die besten Spiele ansehen",
    .provenGamesIntro = "Die aufgezeichneten Spiele der besten best\xC3\xA4tigten Punktzahlen; \xC3\xB6" "ffne eines mit "
                        "Kruglauf, um es anzusehen.",
    .downloadGame = "Herunterladen",
    .proofsHelp = "Jede eingetragene Punktzahl wird durch ihr Spiel best\xC3\xA4tigt: Das Programm schickt das "
                  "aufgezeichnete Spiel, und der Server spielt es nach den Regeln des Spiels nach. Hier z\xC3\xA4hlen "
                  "nur best\xC3\xA4tigte Punktzahlen. Ein Nachweis zeigt, dass die Regeln mit den gedr\xC3\xBC"
                  "ckten Tasten diese Punktzahl ergeben, nicht, dass ein Mensch sie gedr\xC3\xBC" "ckt hat: Auch ein "
                  "Programm, das von selbst spielt, best\xC3\xA4tigt seine Spiele.",
    .formExpiredTitle = "Formular abgelaufen",
    .formExpiredText = "Dieses Formular konnte nicht angenommen werden: Seine Seite war zu alt, oder dein Browser "
                       "speichert f\xC3\xBCr diese Seite keine Cookies. Bitte \xC3\xB6" "ffne die Seite neu und schicke "
                       "das Formular noch einmal.",
    .sendConfirmHeading = "Das Spiel an deinen Freund schicken?",
    .sendConfirmFrom = "Von: ",
    .sendConfirmTo = "An: ",
    .sendConfirmNote = "Wir schicken eine Mail, die dich als Absender nennt. Jede Adresse bekommt h\xC3\xB6"
                       "chstens eine solche Mail am Tag, und niemand, der uns darum gebeten hat, ihm nicht zu "
                       "schreiben.",
    .sendButton = "Abschicken",
    .friendHadItToday = "Diese Adresse hat das Spiel heute schon von uns bekommen; wir schreiben jeder Adresse "
                        "h\xC3\xB6" "chstens einmal am Tag.",
    .senderCapReached = "Du hast das Spiel heute schon an zehn Freunde geschickt; schick es morgen weiter.",
    .serverCapReached = "Der Server hat in dieser Stunde so viele Mails verschickt, wie er darf; bitte versuch es "
                        "sp\xC3\xA4ter noch einmal.",
    .friendAskedNoMail = "Der Besitzer dieser Adresse hat uns gebeten, ihm nicht zu schreiben.",
    .doNotMailTitle = "Keine Mail mehr",
    .doNotMailQuestion = "Soll diese Adresse von Kruglauf gar keine Mail mehr bekommen, von niemandem?",
    .doNotMailButton = "Keine Mail mehr schicken",
    .doNotMailDone = "Erledigt",
    .doNotMailDoneText = "Diese Adresse bekommt keine Mail mehr von uns.",
    .foreignFormTitle = "Formular abgelehnt",
    .foreignFormText = "Dieses Formular kam von einer anderen Seite. Bitte nutze das Formular auf dieser Seite.",

    .signUpSentNote = "Eine Mail mit einem Link ist an die angegebene Adresse unterwegs. \xC3\x96" "ffne ihn innerhalb "
                      "einer Stunde, um die Adresse zu best\xC3\xA4tigen: erst dann z\xC3\xA4hlen deine Punkte in der "
                      "Bestenliste. Bis dahin kannst du dich schon anmelden und mit deiner E-Mail-Adresse und deinem "
                      "Passwort Punkte melden.",
    .confirmMailSubject = "Best\xC3\xA4tige deine Kruglauf-Mitgliedschaft",
    .confirmMailBody = "Hallo {nickname},\n\nmit dieser Adresse ist jemand Mitglied bei Kruglauf geworden. "
                       "Best\xC3\xA4tige sie innerhalb der n\xC3\xA4" "chsten Stunde hier:\n\n{link}\n\n"
                       "Warst du es nicht, dann beachte diese Mail nicht; die Mitgliedschaft bleibt dann "
                       "unbest\xC3\xA4tigt und ohne Platz in der Bestenliste.\n",
    .newAddressMailSubject = "Best\xC3\xA4tige deine neue Kruglauf-Adresse",
    .newAddressMailBody = "Hallo {nickname},\n\ndu m\xC3\xB6" "chtest diese Adresse als deinen Kruglauf-"
                          "Mitgliedsnamen. Best\xC3\xA4tige sie innerhalb der n\xC3\xA4" "chsten Stunde hier:\n\n"
                          "{link}\n\nWarst du es nicht, dann beachte diese Mail nicht; es \xC3\xA4ndert sich nichts.\n",
    .addressTakenMailSubject = "Deine Kruglauf-Mitgliedschaft",
    .addressTakenMailBody = "Hallo,\n\njemand wollte diese Adresse f\xC3\xBCr eine Kruglauf-Mitgliedschaft nehmen. "
                            "Sie hat schon eine, also hat sich nichts ge\xC3\xA4ndert.\n\nHast du dein Passwort "
                            "vergessen oder die Adresse nie best\xC3\xA4tigt, dann w\xC3\xA4hl hier ein neues "
                            "Passwort: das best\xC3\xA4tigt die Adresse gleich mit.\n\n{link}\n\n"
                            "Warst du es nicht, dann beachte diese Mail nicht.\n",
    .confirmTitle = "Adresse best\xC3\xA4tigen",
    .confirmQuestion = "Best\xC3\xA4tigst du, dass diese Adresse dir geh\xC3\xB6rt?",
    .confirmButton = "Best\xC3\xA4tigen",
    .confirmLinkExpired = "Dieser Link ist abgelaufen oder schon benutzt",
    .confirmAskAgain = "Melde dich auf deiner Mitgliedsseite an und hol dir dort einen neuen Link.",
    .addressNowTaken = "Diese Adresse geh\xC3\xB6rt inzwischen einem anderen Mitglied und kann nicht auch deine "
                       "sein.",
    .addressChangedHeading = "Adresse ge\xC3\xA4ndert",
    .addressChangedText = "Deine neue Adresse ist jetzt dein Mitgliedsname: nimm sie im Spiel und zum Anmelden.",
    .awaitingConfirmation = "Deine Adresse ist noch nicht best\xC3\xA4tigt: \xC3\xB6" "ffne den Link in der Mail, "
                            "die wir dir geschickt haben. Bis dahin werden deine Punkte aufbewahrt, aber nicht "
                            "gewertet.",
    .sendConfirmationAgain = "Link noch einmal schicken",
    .confirmationSent = "Ein neuer Link ist unterwegs; er gilt eine Stunde.",
    .accountTitle = "Dein Konto",
    .accountLink = "Dein Konto: Passwort, Adresse, Spitzname, deine Daten",
    .passwordWrong = "Das Passwort stimmt nicht.",
    .changePasswordHeading = "Passwort \xC3\xA4ndern",
    .labelOldPassword = "Bisheriges Passwort",
    .passwordChangedHere = "Dein Passwort ist ge\xC3\xA4ndert. Jeder andere Browser ist abgemeldet, und jeder Link "
                           "f\xC3\xBCr ein neues Passwort gilt nicht mehr.",
    .changeEmailHeading = "E-Mail-Adresse \xC3\xA4ndern",
    .labelNewEmail = "Neue E-Mail-Adresse",
    .labelPasswordToConfirm = "Dein Passwort",
    .emailChangeSent = "Eine Mail mit einem Link ist an die neue Adresse unterwegs. Deine Adresse \xC3\xA4ndert "
                       "sich, wenn du ihn innerhalb einer Stunde \xC3\xB6" "ffnest; bis dahin bleibt die alte dein "
                       "Mitgliedsname.",
    .changeNicknameHeading = "Spitznamen \xC3\xA4ndern",
    .labelNewNickname = "Neuer Spitzname",
    .nicknameOncePerDay = "Deinen Spitznamen kannst du einmal am Tag \xC3\xA4ndern.",
    .nicknameTooSoon = "Du hast deinen Spitznamen vor weniger als einem Tag ge\xC3\xA4ndert; bitte versuch es morgen "
                       "wieder.",
    .nicknameChanged = "Dein Spitzname ist ge\xC3\xA4ndert.",
    .exportHeading = "Deine Daten",
    .exportText = "Alles, was wir \xC3\xBC" "ber dich aufbewahren, als JSON-Datei.",
    .exportButton = "Deine Daten herunterladen",
    .deleteHeading = "Konto l\xC3\xB6schen",
    .deleteWarning = "Damit l\xC3\xB6scht du deine Mitgliedschaft mit allen Punkten und allem anderen, was wir "
                     "\xC3\xBC" "ber dich aufbewahren. Das l\xC3\xA4sst sich nicht r\xC3\xBC" "ckg\xC3\xA4ngig machen.",
    .deleteButton = "Mein Konto l\xC3\xB6schen",
    .accountDeletedHeading = "Konto gel\xC3\xB6scht",
    .accountDeletedText = "Deine Mitgliedschaft und alles, was wir \xC3\xBC" "ber dich aufbewahrt haben, sind fort.",
};

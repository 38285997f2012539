// Every text of the pages and mails, one table per language. A Text has no default, so a table
// that leaves one out does not compile. Texts are plain text: Html escapes them like any value.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

struct Text {
    constexpr Text(const char* s) : text(s) {}  // NOLINT: tables are written as plain literals
    constexpr operator std::string_view() const { return text; }
    std::string str() const { return text; }
    const char* text;
};

struct Texts {
    // The page around every body.
    Text htmlLang, navStandings, navSignUp, navMyPage, footer;

    // Answers of the server itself.
    Text tooManyRequests, waitAMinute;
    Text serverErrorTitle, serverErrorHeading, serverErrorText;
    Text notFound, noPageHere, noPageForGame, noPageForButton;
    Text tooLarge, tooLargeText;
    Text error, errorText;

    // Standings.
    Text standingsTitle, standingsHeading, allTime, noStandingsForMonth;
    Text closesOn, closesOnAfter, closedOn, closedOnAfter, noScoresYet;
    Text colPlace, colPlayer, colBest, colReached;
    Text months[12];

    // Signing up.
    Text signUpTitle, becomeMember, signUpIntro, labelMemberEmail, labelNickname, labelPassword, passwordHint,
        labelPasswordAgain, signUpButton;
    Text welcomeTitle, welcomeHeading, welcomeNote, goToMemberPage, seeStandings;
    Text emailInvalidLong, nicknameInvalid, passwordInvalidLong, passwordsDiffer, nicknameTaken;

    // The member page and signing in.
    Text memberPageTitle, hello, signedInAs, noOwnScoresYet, yourBest, placeOfAllTime, ofAllTime, placeInMonth,
        inMonth, yourBestScores, colScore, colRegistered, scoresInAllOne, scoresInAllMany, signOut;
    Text labelEmail, signIn, forgotPassword, loginWrong;
    Text loginPausedOne, loginPaused;  // the latter with {seconds}

    // Passwords.
    Text passwordTitle, passwordRequestIntro, sendLink, emailInvalid, checkMail, passwordRequestedNote;
    Text chooseNewPassword, labelNewPassword, labelNewPasswordAgain, save;
    Text passwordChanged, passwordChangedBefore, memberPageLink;
    Text linkExpired, askForNewLink, passwordInvalidShort;
    Text resetMailSubject, resetMailBody;  // {nickname}, {link}

    // Pages the game opens for its own sake.
    Text libraryTitle, libraryHeading, libraryBefore, libraryAfter;
    Text versionTitle, upToDate, noNewerVersion, newVersionHeading, versionWord, versionIsOut, versionKeeps;

    // Sending the game.
    Text sendTitle, ownAddressInvalid, friendAddressInvalid, friendIsYou;
    Text sentHeading, sendingTo, namingYou, alreadySentHeading, alreadySentBefore, alreadySentAfter;
    Text notSentHeading, notSentGoBack;
    Text gameMailSubject, gameMailBody;  // {from}; the body also {client}, {base}, {play}

    // Boards by week, pages of standings, the places around a member.
    Text weekBefore, weekAfter, noStandingsForBoard, previousPage, nextPage, pageWord, aroundYou;

    // The game in the browser (only where the server serves it).
    Text playInBrowser;
    Text gameMailPlay;  // the mail's {play}: {base}

    // Proofs: each score's state, the best proven games to download, the honest limit.
    Text colProof, proofProven, proofWaiting, proofRefused, unprovenMark;
    Text provenGamesHeading, provenGamesIntro, downloadGame;
    Text proofsHelp;
    // A form posted without the token of its page (stale, or from a browser without cookies).
    Text formExpiredTitle, formExpiredText;
    // Sending the game without abuse, and the do-not-mail list.
    Text sendConfirmHeading, sendConfirmFrom, sendConfirmTo, sendConfirmNote, sendButton;
    Text friendHadItToday, senderCapReached, serverCapReached, friendAskedNoMail;
    Text doNotMailTitle, doNotMailQuestion, doNotMailButton, doNotMailDone, doNotMailDoneText;
    Text foreignFormTitle, foreignFormText;

    // Accounts: proving an address by its link, and the member's own account page.
    Text signUpSentNote;
    Text confirmMailSubject, confirmMailBody;        // {nickname}, {link}
    Text newAddressMailSubject, newAddressMailBody;  // {nickname}, {link}
    Text addressTakenMailSubject, addressTakenMailBody;  // {link}: the password page
    Text confirmTitle, confirmQuestion, confirmButton, confirmLinkExpired, confirmAskAgain, addressNowTaken;
    Text addressChangedHeading, addressChangedText;
    Text awaitingConfirmation, sendConfirmationAgain, confirmationSent;
    Text accountTitle, accountLink, passwordWrong;
    Text changePasswordHeading, labelOldPassword, passwordChangedHere;
    Text changeEmailHeading, labelNewEmail, labelPasswordToConfirm, emailChangeSent;
    Text changeNicknameHeading, labelNewNickname, nicknameOncePerDay, nicknameTooSoon, nicknameChanged;
    Text exportHeading, exportText, exportButton;
    Text deleteHeading, deleteWarning, deleteButton, accountDeletedHeading, accountDeletedText;
};

extern const Texts kEnglishTexts;
extern const Texts kGermanTexts;

// `text` with each {name} replaced by its value; values are not searched again.
std::string fillIn(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

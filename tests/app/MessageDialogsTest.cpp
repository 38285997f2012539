// The question and information dialog procedures: texts looked up when they open, no way out but
// their own buttons and answering keys, the picture repainted while they move.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "app/Commands.h"
#include "app/MessageDialogs.h"

class MessageDialogsTest : public ShellFixture {};

TEST_F(MessageDialogsTest, QuestionTakesItsTextsWhenItOpensAndNamesTheScore)
{
    struct Case {
        uint16_t language;
        const char* title;
        const char* yes;
        const char* scoreLine;
    };
    const Case cases[] = {
        {Command::English, "Register your score", "Yes", "Your score: 4321 points"},
        {Command::German, "Spielstand speichern", "Ja", "Ihr Ergebnis: 4321 Punkte"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        command(c.language);
        app().scoreQueryPending = true;
        app().bestOffered.Set(4321);
        // The English case leaves this true; without the reset the German case would pass even if
        // its Yes did nothing.
        app().registrationRequested = false;
        dialogs.presses[135].push_back({6});
        runQuestionDialog(*services, app());
        const auto& run = dialogs.runs.back();
        EXPECT_EQ(run.title, c.title);
        EXPECT_EQ(run.texts.at(6), c.yes);
        // The body is looked up after the language command, so the expected text follows the
        // language of the case. The two line breaks leave one empty line between the body and the
        // score.
        EXPECT_EQ(run.texts.at(1009), services->strings.lookup("[regquery_body]") + "\r\n\r\n" + c.scoreLine);
        EXPECT_TRUE(app().registrationRequested);
        EXPECT_EQ(run.result, 0);
    }
}

TEST_F(MessageDialogsTest, QuestionTextWithoutAScoreIsTheBodyAlone)
{
    start();
    // A score of 0 adds neither the line breaks nor a score line.
    EXPECT_EQ(questionText(services->strings, 0), services->strings.lookup("[regquery_body]"));
}

TEST_F(MessageDialogsTest, QuestionWithoutThePendingScoreShowsOnlyItsButtons)
{
    start();
    dialogs.presses[135].push_back({6});
    runQuestionDialog(*services, app());
    const auto& run = dialogs.runs.back();
    EXPECT_TRUE(run.title.empty());
    // Counting tells an untouched control from one given an empty text; at() would throw for a
    // missing id.
    EXPECT_EQ(run.texts.count(1009), 0u);
    // No language command was sent, so the label is in German, the language the fixture starts in.
    EXPECT_EQ(run.texts.at(6), "Ja");
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(app().registrationRequested);  // Yes only registers a pending score
}

TEST_F(MessageDialogsTest, EscapeAnswersNoOrClosesAndOtherIdsDoNothing)
{
    start();
    app().scoreQueryPending = true;
    app().bestOffered.Set(77);
    // Ids that are no commands of the question leave it open; Escape or the close box (Cancel)
    // then answers No.
    dialogs.presses[135].push_back({1, 1009, DialogId::Cancel});
    runQuestionDialog(*services, app());
    EXPECT_TRUE(dialogs.runs.back().ended);
    EXPECT_FALSE(app().registrationRequested);
    EXPECT_EQ(app().bestOffered.Get(), 77) << "the score stays offered";

    app().infoTitle = "T";
    app().infoBody = "B";
    // 6 is Yes in the question but means nothing here. The list runs out with the dialog still
    // open, so its texts are kept for the second run, which Cancel ends.
    dialogs.presses[129].push_back({6, 7, 1007});
    runInfoDialog(*services, app());
    EXPECT_FALSE(dialogs.runs.back().ended);
    EXPECT_TRUE(app().infoTitle);
    dialogs.presses[129].push_back({DialogId::Cancel});
    runInfoDialog(*services, app());
    EXPECT_TRUE(dialogs.runs.back().ended);
    EXPECT_FALSE(app().infoTitle);
}

TEST_F(MessageDialogsTest, QuestionTakesYAndJForYesAndNForNoAndNoOtherLetter)
{
    struct Case {
        std::vector<int> presses;
        bool ended;
        bool yes;
    };
    const Case cases[] = {
        {{-'Y'}, true, true}, {{-'J'}, true, true}, {{-'N'}, true, false},
        {{-'A', -'S', -'X'}, false, false},  // neither answers nor closes
    };
    start();
    for (const Case& c : cases) {
        // Turns the key back into its letter for the trace: -'Y' is -89, which gives 89, 'Y'. The
        // last case is labelled by its first letter, A.
        SCOPED_TRACE(char(-c.presses[0]));
        app().scoreQueryPending = true;
        app().bestOffered.Set(500);
        app().registrationRequested = false;
        dialogs.presses[135].push_back(c.presses);
        runQuestionDialog(*services, app());
        // N and the ignored letters both leave registrationRequested false; only this check tells
        // an answer of No from no answer.
        EXPECT_EQ(dialogs.runs.back().ended, c.ended);
        EXPECT_EQ(app().registrationRequested, c.yes);
    }
}

TEST_F(MessageDialogsTest, InformationShowsTitleBodyAndOkAndClearsThemOnOk)
{
    start();
    command(Command::English);
    app().infoTitle = "Head";
    app().infoBody = "Line 1\r\nLine 2";
    dialogs.presses[129].push_back({1});
    runInfoDialog(*services, app());
    const auto& run = dialogs.runs.back();
    // The texts are read from the record of the run, because OK has already cleared those in
    // app().
    EXPECT_EQ(run.title, "Head");
    EXPECT_EQ(run.texts.at(1007), "Line 1\r\nLine 2");
    EXPECT_EQ(run.texts.at(1), "OK");
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(app().infoTitle);
    EXPECT_FALSE(app().infoBody);
}

TEST_F(MessageDialogsTest, InformationWithoutTextsKeepsItsTemplate)
{
    start();
    dialogs.presses[129].push_back({1});
    runInfoDialog(*services, app());
    const auto& run = dialogs.runs.back();
    EXPECT_TRUE(run.title.empty());
    EXPECT_EQ(run.texts.count(1007), 0u);
}

TEST_F(MessageDialogsTest, MovingEitherDialogRepaintsThePicture)
{
    start();
    for (int id : {135, 129}) {
        SCOPED_TRACE(id);
        // The counter runs on through both dialogs, so it is read afresh for each.
        const int before = ws.framesShown;
        dialogs.presses[id].push_back({-1, -1, id == 135 ? 7 : 1});  // -1: the dialog moved
        if (id == 135)
            runQuestionDialog(*services, app());
        else
            runInfoDialog(*services, app());
        // One frame for each of the two moves; the button that closes the dialog adds none.
        EXPECT_EQ(ws.framesShown, before + 2);
    }
}

TEST_F(MessageDialogsTest, WithoutTheirTemplatesNeitherDialogOpens)
{
    start();
    app().infoTitle = "[txt_info_gamerules_head]";
    app().infoBody = "[txt_info_gamerules_body]";
    installResources({});
    // The count shows that no run was added, which looking at the last entry could not.
    const size_t runs = dialogs.runs.size();
    runQuestionDialog(*services, app());
    runInfoDialog(*services, app());
    EXPECT_EQ(dialogs.runs.size(), runs);
    EXPECT_FALSE(app().infoTitle) << "the information counts as read, as after OK";
    EXPECT_FALSE(app().infoBody);
}

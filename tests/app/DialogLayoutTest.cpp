// The dialog layouts have one source, res/ui: what the program runs is that template control
// for control, and every control its procedure addresses is there with the kind it expects.
#include <gtest/gtest.h>

#include "app/BestScoreDialogs.h"
#include "app/MessageDialogs.h"
#include "net/Dialogs.h"
#include "res/ResourceTable.h"
#include "support/TestFiles.h"
#include "ui/Templates.h"

namespace {
using Kind = DialogControl::Kind;

struct Layout {
    int id;
    std::optional<DialogTemplate> (*running)();  // the template the program hands the dialog host
};
// A dialog needs a row here to be compared with its source. The number also picks the file, so 129
// is checked against res/ui/dialog-129.txt.
const Layout kLayouts[] = {
    {129, infoDialogTemplate},
    {131, registrationDialogTemplate},
    {135, questionDialogTemplate},
    {136, bestNameDialogTemplate},
    {137, bestTableDialogTemplate},
    {380, sendGameDialogTemplate},
};

// Both tests read dialogs through the resource table, so it is filled before each of them and
// emptied afterwards, leaving nothing installed for tests that follow.
class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override { installBuiltinResources(); }
    void TearDown() override { installResources({}); }
};

TEST_F(DialogLayout, TheProgramRunsTheSourceTemplateControlForControl)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.id);
        // Parsed straight from the text file and not through the installed resources, so a
        // resource built from other text shows up as a difference.
        DialogTemplate source;
        ASSERT_TRUE(parseDialogTemplate(
                readWholeFile(sourceFile("res/ui/dialog-" + std::to_string(layout.id) + ".txt")), source));
        const std::optional<DialogTemplate> running = layout.running();
        // Fatal, because the checks below dereference the template.
        ASSERT_TRUE(running) << "the built-in resource is missing or does not parse";
        EXPECT_EQ(running->id, layout.id);
        EXPECT_EQ(running->width, source.width);
        EXPECT_EQ(running->height, source.height);
        EXPECT_EQ(running->systemMenu, source.systemMenu);
        EXPECT_EQ(running->title, source.title);
        EXPECT_EQ(running->fontName, source.fontName);
        EXPECT_EQ(running->fontSize, source.fontSize);
        // Stops on a count mismatch, because the loop indexes both lists with the same i. Controls
        // are compared by position, so a changed order fails too.
        ASSERT_EQ(running->controls.size(), source.controls.size());
        for (size_t i = 0; i < source.controls.size(); ++i) {
            const DialogControl& got = running->controls[i];
            const DialogControl& want = source.controls[i];
            SCOPED_TRACE(want.id);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.text, want.text);
        }
    }
}

// The comparison with the source would still pass if a control were removed from the layout file
// and the resource alike. This test catches that, because it looks for the ids and kinds named by
// the dialog code's constants.
TEST_F(DialogLayout, EveryControlAProcedureAddressesIsInItsTemplate)
{
    struct Use {
        int dialog, control;
        Kind kind;
        unsigned style;  // styles the procedure relies on
    };
    namespace R = RegistrationControl;
    namespace S = SendGameControl;
    const Use uses[] = {
        {129, InfoControl::Ok, Kind::DefaultButton, 0},
        {129, InfoControl::Text, Kind::Edit, DialogControl::MultiLine | DialogControl::ReadOnly | DialogControl::VScroll},
        {131, R::Ok, Kind::DefaultButton, 0},
        {131, R::Cancel, Kind::Button, 0},
        {131, R::NewUser, Kind::Button, 0},
        {131, R::LoginName, Kind::Edit, 0},
        {131, R::Password, Kind::Edit, DialogControl::Password},
        {131, R::NameGroup, Kind::GroupBox, 0},
        {131, R::PasswordGroup, Kind::GroupBox, 0},
        {131, R::Body, Kind::Static, 0},
        {135, QuestionControl::Yes, Kind::DefaultButton, 0},
        {135, QuestionControl::No, Kind::Button, 0},
        {135, QuestionControl::Text, Kind::Edit, DialogControl::MultiLine | DialogControl::ReadOnly},
        {136, BestNameControl::Ok, Kind::DefaultButton, 0},
        {136, BestNameControl::Text, Kind::Static, 0},
        {136, BestNameControl::Name, Kind::Edit, DialogControl::Border | DialogControl::TabStop},
        {137, BestTableControl::Ok, Kind::DefaultButton, 0},
        {137, BestTableControl::None, Kind::Static, 0},
        {380, S::Send, Kind::DefaultButton, 0},
        {380, S::Cancel, Kind::Button, 0},
        {380, S::Sender, Kind::Edit, 0},
        {380, S::SenderGroup, Kind::GroupBox, 0},
        {380, S::Recipient, Kind::Edit, 0},
        {380, S::RecipientGroup, Kind::GroupBox, 0},
        {380, S::Body, Kind::Static, 0},
    };
    std::vector<Use> all(std::begin(uses), std::end(uses));
    // The table's cells are generated: rows 0 to 10 by columns 1 to 5 make 55 static controls.
    for (int row = 0; row <= 10; ++row)
        for (int column = 1; column <= 5; ++column) all.push_back({137, BestTableControl::cell(row, column), Kind::Static, 0});
    for (const Use& use : all) {
        SCOPED_TRACE(std::to_string(use.dialog) + "/" + std::to_string(use.control));
        const std::optional<DialogTemplate> t = loadDialog(use.dialog);
        ASSERT_TRUE(t);
        // Points into the controls of `t`, so the template has to stay alive until the checks on
        // the control are done.
        const DialogControl* found = nullptr;
        for (const DialogControl& c : t->controls)
            if (c.id == use.control) found = &c;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind, use.kind);
        // Only the required bits are compared, so a control may carry further styles, and a
        // requirement of 0 passes whatever it has.
        EXPECT_EQ(found->style & use.style, use.style);
    }
}
}  // namespace

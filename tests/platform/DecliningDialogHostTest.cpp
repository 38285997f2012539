// The declining dialog host: which command each dialog receives and what each message box answers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/null/DecliningDialogHost.h"

namespace {

// Records the commands it is sent; ends on the listed ids, or already in onInit.
struct RecordingProc : DialogProc {
    void onInit(DialogContext& dialog) override
    {
        // The end values 5 and 9 differ from each other and from the 0 expected after Cancel, so a
        // result shows which call ended the dialog.
        if (endInInit) dialog.end(5);
    }
    void onCommand(DialogContext& dialog, int id) override
    {
        commands.push_back(id);
        // Cancel is recorded but does not end the dialog here; the 0 expected in that case must
        // therefore come from the host itself.
        if (id == DialogId::No) dialog.end(9);
    }
    bool endInInit = false;
    std::vector<int> commands;
};

// Builds a template of buttons that differ in their ids alone, which is what the host's choice is
// tested on.
DialogTemplate withButtons(std::vector<int> ids)
{
    DialogTemplate t;
    for (int id : ids) t.controls.push_back(DialogControl{id, DialogControl::Kind::Button, 0, 0, 10, 10, 0, ""});
    return t;
}

TEST(DecliningDialogHost, PressesNoWhereThereIsOneElseCancel)
{
    struct Case {
        const char* name;
        std::vector<int> buttons;
        bool endInInit;
        std::vector<int> commands;
        int result;
    };
    const Case cases[] = {
        {"question", {DialogId::Yes, DialogId::No}, false, {DialogId::No}, 9},
        {"no No button", {DialogId::Ok}, false, {DialogId::Cancel}, 0},
        {"ended while opening", {DialogId::No}, true, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so the count of dialogs run must be exactly 1 afterwards.
        DecliningDialogHost host;
        RecordingProc proc;
        proc.endInInit = c.endInInit;
        EXPECT_EQ(host.runModal(withButtons(c.buttons), proc), c.result);
        EXPECT_EQ(proc.commands, c.commands);
        EXPECT_EQ(host.dialogsRun, 1);
    }
}

// A box with nothing but an Ok button offers no way to decline, so Ok is the answer expected
// there.
TEST(DecliningDialogHost, MessageBoxesAreDeclined)
{
    DecliningDialogHost host;
    EXPECT_EQ(host.messageBox("t", "c", DialogHost::Buttons::YesNo), DialogId::No);
    EXPECT_EQ(host.messageBox("t", "c", DialogHost::Buttons::OkCancel), DialogId::Cancel);
    EXPECT_EQ(host.messageBox("t", "c", DialogHost::Buttons::Ok), DialogId::Ok);
}

}  // namespace

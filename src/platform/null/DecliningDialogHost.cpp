// Dialogs answered No without a window: the procedure is initialised, sent one command and left.
#include "platform/null/DecliningDialogHost.h"

#include <algorithm>

namespace {
// The live dialog without controls: texts are dropped, reads are empty.
class DetachedContext : public DialogContext {
public:
    void setTitle(const std::string&) override {}
    void setText(int, const std::string&) override {}
    std::string getText(int, int) override { return {}; }
    void setFocus(int) override {}
    void end(int result) override
    {
        ended = true;
        this->result = result;
    }
    bool ended = false;
    int result = 0;
};
}  // namespace

int DecliningDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure)
{
    ++dialogsRun;
    DetachedContext context;
    procedure.onInit(context);
    if (context.ended) return context.result;
    const auto& controls = dialogTemplate.controls;
    const bool hasNo =
        std::any_of(controls.begin(), controls.end(), [](const DialogControl& c) { return c.id == DialogId::No; });
    procedure.onCommand(context, hasNo ? DialogId::No : DialogId::Cancel);
    return context.result;
}

int DecliningDialogHost::messageBox(const std::string&, const std::string&, Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo: return DialogId::No;
    case Buttons::OkCancel: return DialogId::Cancel;
    case Buttons::Ok: break;
    }
    return DialogId::Ok;
}

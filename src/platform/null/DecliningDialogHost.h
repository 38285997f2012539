// A dialog host that declines at once: every dialog is answered with its No button (Cancel when
// it has none), every message box with No, Cancel or OK, whichever it offers first in that order.
#pragma once
#include "platform/DialogHost.h"

class DecliningDialogHost : public DialogHost {
public:
    int runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure) override;
    int messageBox(const std::string& text, const std::string& caption, Buttons buttons) override;

    int dialogsRun = 0;  // how many dialogs were opened
};

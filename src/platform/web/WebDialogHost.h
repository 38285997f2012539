// Dialogs as HTML over the page, built from the dialog templates (controls placed in dialog units
// as the templates give them), and message boxes. The program waits in the dialog's loop
// (Asyncify) while the browser runs the page.
#pragma once
#include "platform/DialogHost.h"

class WebDialogHost : public DialogHost {
public:
    int runModal(const DialogTemplate& dialogTemplate, DialogProc& procedure) override;
    int messageBox(const std::string& text, const std::string& caption, Buttons buttons) override;
};

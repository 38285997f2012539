// The templates of dialogs 131 and 380: the built-in resources made from res/ui, their one source.
#include "net/Dialogs.h"
#include "ui/Templates.h"

std::optional<DialogTemplate> registrationDialogTemplate() { return loadDialog(131); }

std::optional<DialogTemplate> sendGameDialogTemplate() { return loadDialog(380); }

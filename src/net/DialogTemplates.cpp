// The templates of dialogs 131 and 380: the built-in resources, or the same layout built here.
#include "net/Dialogs.h"
#include "ui/Templates.h"

namespace {
using Kind = DialogControl::Kind;
constexpr unsigned kEditStyle = DialogControl::Border | DialogControl::TabStop | DialogControl::AutoHScroll;
}  // namespace

DialogTemplate registrationDialogTemplate()
{
    if (auto loaded = loadDialog(131)) return *loaded;
    using namespace RegistrationControl;
    DialogTemplate t;
    t.id = 131;
    t.width = 236;
    t.height = 170;
    t.controls = {
        DialogControl{LoginName, Kind::Edit, 11, 85, 215, 12, kEditStyle, ""},
        DialogControl{Password, Kind::Edit, 12, 117, 215, 12, kEditStyle | DialogControl::Password, ""},
        DialogControl{Ok, Kind::DefaultButton, 7, 150, 71, 14, 0, "[ok]"},
        DialogControl{Cancel, Kind::Button, 84, 150, 71, 14, 0, "[cancel]"},
        DialogControl{NewUser, Kind::Button, 161, 150, 71, 14, 0, "[reg_newuser_btn]"},
        DialogControl{NameGroup, Kind::GroupBox, 7, 75, 225, 29, 0, "[reg_user_grp]"},
        DialogControl{PasswordGroup, Kind::GroupBox, 7, 106, 225, 31, 0, "[reg_passwd_grp]"},
        DialogControl{Body, Kind::Static, 7, 7, 225, 65, 0, "[reg_body]"},
    };
    return t;
}

DialogTemplate sendGameDialogTemplate()
{
    if (auto loaded = loadDialog(380)) return *loaded;
    using namespace SendGameControl;
    DialogTemplate t;
    t.id = 380;
    t.width = 186;
    t.height = 167;
    t.systemMenu = true;
    t.controls = {
        DialogControl{Send, Kind::DefaultButton, 29, 146, 50, 14, 0, "[sendgame_send]"},
        DialogControl{Cancel, Kind::Button, 108, 146, 50, 14, 0, "[cancel]"},
        DialogControl{SenderGroup, Kind::GroupBox, 7, 77, 172, 28, 0, "[sendgame_sender]"},
        DialogControl{Sender, Kind::Edit, 13, 88, 160, 12, kEditStyle, ""},
        DialogControl{RecipientGroup, Kind::GroupBox, 7, 109, 172, 28, 0, "[sendgame_recipient]"},
        DialogControl{Recipient, Kind::Edit, 13, 120, 160, 12, kEditStyle, ""},
        DialogControl{Body, Kind::Static, 7, 7, 172, 66, 0, "[sendgame_body]"},
    };
    return t;
}

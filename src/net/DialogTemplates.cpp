// The templates of dialogs 131 and 380: the built-in resources, or the same layout built here.
#include "net/Dialogs.h"
#include "ui/Templates.h"

namespace {
using Kind = DialogControl::Kind;
constexpr unsigned kEditStyle = DialogControl::Border | DialogControl::TabStop | DialogControl::AutoHScroll;

DialogControl control(int id, Kind kind, int x, int y, int w, int h, unsigned style, const char* text)
{
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.style = style;
    c.text = text;
    return c;
}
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
        control(LoginName, Kind::Edit, 11, 85, 215, 12, kEditStyle, ""),
        control(Password, Kind::Edit, 12, 117, 215, 12, kEditStyle | DialogControl::Password, ""),
        control(Ok, Kind::DefaultButton, 7, 150, 71, 14, 0, "[ok]"),
        control(Cancel, Kind::Button, 84, 150, 71, 14, 0, "[cancel]"),
        control(NewUser, Kind::Button, 161, 150, 71, 14, 0, "[reg_newuser_btn]"),
        control(NameGroup, Kind::GroupBox, 7, 75, 225, 29, 0, "[reg_user_grp]"),
        control(PasswordGroup, Kind::GroupBox, 7, 106, 225, 31, 0, "[reg_passwd_grp]"),
        control(Body, Kind::Static, 7, 7, 225, 65, 0, "[reg_body]"),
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
        control(Send, Kind::DefaultButton, 29, 146, 50, 14, 0, "[sendgame_send]"),
        control(Cancel, Kind::Button, 108, 146, 50, 14, 0, "[cancel]"),
        control(SenderGroup, Kind::GroupBox, 7, 77, 172, 28, 0, "[sendgame_sender]"),
        control(Sender, Kind::Edit, 13, 88, 160, 12, kEditStyle, ""),
        control(RecipientGroup, Kind::GroupBox, 7, 109, 172, 28, 0, "[sendgame_recipient]"),
        control(Recipient, Kind::Edit, 13, 120, 160, 12, kEditStyle, ""),
        control(Body, Kind::Static, 7, 7, 172, 66, 0, "[sendgame_body]"),
    };
    return t;
}

// Dialog 380: send the game to one friend after another.
#include "net/Dialogs.h"
#include "net/MailAddress.h"
#include "net/Pages.h"
#include "net/ScoreReport.h"

using namespace SendGameControl;

void SendGameDialog::onInit(DialogContext& dialog)
{
    dialog.setTitle(online_.text("[sendgame_head]"));
    dialog.setText(Send, online_.text("[sendgame_send]"));
    dialog.setText(Cancel, online_.text("[cancel]"));
    dialog.setText(SenderGroup, online_.text("[sendgame_sender]"));
    dialog.setText(Sender, report_.loginName);
    dialog.setText(RecipientGroup, online_.text("[sendgame_recipient]"));
    dialog.setText(Recipient, "");
    dialog.setText(Body, online_.text("[sendgame_body]"));
    // No focus is chosen here: the host's default applies.
}

void SendGameDialog::onMoved(DialogContext&)
{
    if (online_.repaint) online_.repaint();
}

void SendGameDialog::onCommand(DialogContext& dialog, int id)
{
    if (id == Cancel) {
        dialog.end(0);
        return;
    }
    if (id != Send) return;
    // The friend's address is refused here when it is none, so that nothing goes out in vain;
    // the sender's is the server's to check.
    const std::string sender = dialog.getText(Sender, 99);
    const std::string recipient = dialog.getText(Recipient, 99);
    if (!isMailAddress(recipient)) {
        dialog.setText(Body, online_.text("[sendgame_bad_address]"));
        dialog.setFocus(Recipient);
        return;
    }
    dialog.setText(Body, online_.text("[sendgame_body]"));
    SendGameToFriend(online_, kGameId, sender, recipient);
    // Only the page knows whether the game went out; the box says that the page will tell.
    int answer = DialogId::No;
    if (online_.dialogs)
        answer = online_.dialogs->messageBox(online_.text("[sent_opened_body]"), online_.text("[sent_opened_head]"),
                                             DialogHost::Buttons::YesNo);
    if (answer != DialogId::Yes) dialog.end(0);
    dialog.setText(Recipient, "");
}

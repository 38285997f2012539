// The shell's two small modal dialogs: the register-your-score question (135) and the
// information window (129). Texts are looked up when they open; Escape answers No or closes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/DialogHost.h"

class GamepadKeys;
class MainWindow;
class StringTable;
struct AppState;
class SystemServices;

namespace QuestionControl {
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Text = 1009;
}  // namespace QuestionControl

namespace InfoControl {
constexpr int Ok = 1;
constexpr int Text = 1007;
}  // namespace InfoControl

// A controller's B as a dialog's Escape: a press held from before the dialog opened, or made in
// its first `quietMs`, answers nothing until it has been let go.
class PadEscape {
public:
    void attach(GamepadKeys* pads) { pads_ = pads; }
    // When the dialog opens.
    void opened();
    // Every dialog tick: true when B answers the dialog now.
    bool tick(uint32_t quietMs);

private:
    GamepadKeys* pads_ = nullptr;  // null: no controllers
    uint32_t ticks_ = 0;
    bool held_ = false;  // B down since before it could count
};

// What both dialogs share: the texts, the shell state, and repainting the game behind them.
class ShellDialog : public DialogProc {
public:
    ShellDialog(const StringTable& strings, AppState& app, MainWindow* window)
        : strings_(strings), app_(app), window_(window)
    {
    }
    void onMoved(DialogContext& dialog) override;

protected:
    const StringTable& strings_;
    AppState& app_;
    MainWindow* window_;
};

// Yes/no question. Yes while the score question is pending asks for the registration.
// Y and J answer Yes, N No, in either language; a controller's B answers No. Nothing answers it
// before it could be read.
class QuestionDialog : public ShellDialog {
public:
    using ShellDialog::ShellDialog;
    static constexpr uint32_t kReadingMs = 1000;
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
    void onTick(DialogContext& dialog) override;
    uint32_t readingMs() const override { return kReadingMs; }
    bool onLetter(DialogContext& dialog, int letter) override;
    // The key state the controllers feed (null: no controllers).
    void setControllers(GamepadKeys* keys) { pad_.attach(keys); }

private:
    PadEscape pad_;
};

// One long text of the string table (infoTitle, infoBody) with an OK button.
class InfoDialog : public ShellDialog {
public:
    using ShellDialog::ShellDialog;
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
};

// The question's text: the body and, for a score above 0, a line naming the score offered.
std::string questionText(const StringTable& strings, int32_t score);

// The dialog resources (res/ui/dialog-135.txt, dialog-129.txt); none when the built-in resource
// is missing or does not parse.
std::optional<DialogTemplate> questionDialogTemplate();
std::optional<DialogTemplate> infoDialogTemplate();

// Run the dialogs modally over the main window. Without a dialog host or template nothing is
// shown and the question counts as answered No; the information dialog's texts are cleared as by OK.
void runQuestionDialog(SystemServices& services, AppState& app);
void runInfoDialog(SystemServices& services, AppState& app);

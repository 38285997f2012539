// The best-score dialogs: the name of a game that enters the table (136) and the table itself
// (137). Texts are looked up when they open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/BestScores.h"
#include "app/MessageDialogs.h"

namespace BestNameControl {
constexpr int Ok = 1;
constexpr int Text = 1011;
constexpr int Name = 1012;
}  // namespace BestNameControl

namespace BestTableControl {
constexpr int Ok = 1;
constexpr int None = 1199;  // "no game yet", over the first row
// Row 0 is the header, rows 1 to 10 the places; columns 1 to 5 place, name, score, level, date.
constexpr int cell(int row, int column) { return 1100 + 10 * row + column; }
}  // namespace BestTableControl

// The name field offers `offered`; OK takes what it holds (cleaned, and the offered name when
// nothing is left), Escape, the close box and a controller's B keep the offered name.
class BestNameDialog : public ShellDialog {
public:
    BestNameDialog(const StringTable& strings, AppState& app, MainWindow* window, const BestEntry& entry, size_t place,
                   std::string offered)
        : ShellDialog(strings, app, window), entry_(entry), place_(place), name_(std::move(offered))
    {
    }
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;
    void onTick(DialogContext& dialog) override;
    void setControllers(GamepadKeys* keys) { pad_.attach(keys); }
    // The name chosen; the offered one until OK takes another.
    const std::string& name() const { return name_; }

private:
    BestEntry entry_;
    size_t place_;
    std::string name_;
    PadEscape pad_;
};

class BestTableDialog : public ShellDialog {
public:
    BestTableDialog(const StringTable& strings, AppState& app, MainWindow* window, const BestScores& table)
        : ShellDialog(strings, app, window), table_(table)
    {
    }
    void onInit(DialogContext& dialog) override;
    void onCommand(DialogContext& dialog, int id) override;

private:
    const BestScores& table_;
};

// The body of the name dialog: the place (1 to 10) and the score filled in.
std::string bestNameText(const StringTable& strings, const BestEntry& entry, size_t place);

std::optional<DialogTemplate> bestNameDialogTemplate();
std::optional<DialogTemplate> bestTableDialogTemplate();

// Runs the name dialog for the entry at `place`; the name chosen (the offered one without a
// dialog host or template).
std::string runBestNameDialog(SystemServices& services, AppState& app, const BestEntry& entry, size_t place,
                              const std::string& offered);
void runBestTableDialog(SystemServices& services, AppState& app, const BestScores& table);

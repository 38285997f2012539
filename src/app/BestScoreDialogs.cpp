// The best-score dialogs as dialog procedures.
#include "app/BestScoreDialogs.h"

#include "app/SystemServices.h"
#include "platform/KeyGuard.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

namespace {
// Replaces the first occurrence of the mark only; a text without it comes back unchanged.
std::string filledIn(std::string text, const std::string& mark, const std::string& value)
{
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}
}  // namespace

// The place counts from 0, as BestScores::placeFor gives it, so the top entry's 0 is shown as 1.
std::string bestNameText(const StringTable& strings, const BestEntry& entry, size_t place)
{
    const std::string text = filledIn(strings.lookup("[best_name_body]"), "{place}", std::to_string(place + 1));
    return filledIn(text, "{score}", std::to_string(entry.score));
}

void BestNameDialog::onInit(DialogContext& dialog)
{
    pad_.opened();
    dialog.setTitle(strings_.lookup("[best_name_head]"));
    dialog.setText(BestNameControl::Text, bestNameText(strings_, entry_, place_));
    dialog.setText(BestNameControl::Name, name_);
    dialog.setText(BestNameControl::Ok, strings_.lookup("[ok]"));
    dialog.setFocus(BestNameControl::Name);
}

// Both ways out end with 0, so the dialog's result does not tell them apart. The outcome is in
// name_, which only OK may change, and it must be read from there after the dialog has closed.
void BestNameDialog::onCommand(DialogContext& dialog, int id)
{
    if (id == BestNameControl::Ok) {
        // Room for spaces around a name of full length; what is longer is cut when cleaned.
        const std::string typed =
            BestScores::cleanName(dialog.getText(BestNameControl::Name, 4 * BestScores::kMaxName));
        if (!typed.empty()) name_ = typed;
        dialog.end(0);
    } else if (id == DialogId::Cancel) {
        dialog.end(0);
    }
}

// The controller takes the same path as Escape through onCommand, so it too leaves name_ as it
// was.
void BestNameDialog::onTick(DialogContext& dialog)
{
    if (pad_.tick(KeyGuard::kQuietMs)) onCommand(dialog, DialogId::Cancel);
}

// Relies on the table holding at most ten entries, which BestScores keeps on reading and
// inserting. Cell ids follow from row and column: row 3, column 2 is 1100 + 30 + 2 = 1132. An
// eleventh entry would address cells beyond the rows the ids are laid out for.
void BestTableDialog::onInit(DialogContext& dialog)
{
    using BestTableControl::cell;
    dialog.setTitle(strings_.lookup("[best_head]"));
    const char* headers[] = {"[best_col_place]", "[best_col_name]", "[best_col_score]", "[best_col_level]",
                             "[best_col_date]"};
    // Columns count from 1 and the array from 0, hence the shift by one.
    for (int column = 1; column <= 5; ++column) dialog.setText(cell(0, column), strings_.lookup(headers[column - 1]));
    const auto& entries = table_.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Row 0 holds the headers, so entry 0 goes to row 1, and that number is also the place
        // shown.
        const int row = int(i) + 1;
        dialog.setText(cell(row, 1), std::to_string(row) + ".");
        dialog.setText(cell(row, 2), entries[i].name);
        dialog.setText(cell(row, 3), std::to_string(entries[i].score));
        dialog.setText(cell(row, 4), std::to_string(entries[i].level));
        dialog.setText(cell(row, 5), entries[i].date);
    }
    // Written only for an empty table, since this control lies over the first row and would cover
    // an entry there.
    if (entries.empty()) dialog.setText(BestTableControl::None, strings_.lookup("[best_none]"));
    dialog.setText(BestTableControl::Ok, strings_.lookup("[ok]"));
}

void BestTableDialog::onCommand(DialogContext& dialog, int id)
{
    if (id == BestTableControl::Ok || id == DialogId::Cancel) dialog.end(0);
}

std::optional<DialogTemplate> bestNameDialogTemplate() { return loadDialog(136); }

std::optional<DialogTemplate> bestTableDialogTemplate() { return loadDialog(137); }

// The controllers are attached before the dialog runs, because onInit and onTick already use the
// pad. The procedure lives on this stack frame, so runModal has to return only after the dialog
// has closed. The name is copied into the result before the procedure goes away.
std::string runBestNameDialog(SystemServices& services, AppState& app, const BestEntry& entry, size_t place,
                              const std::string& offered)
{
    DialogHost* host = services.platform.dialogs;
    const std::optional<DialogTemplate> layout = bestNameDialogTemplate();
    if (!host || !layout) return offered;
    BestNameDialog procedure(services.strings, app, services.window, entry, place, offered);
    procedure.setControllers(&services.keys);
    host->runModal(*layout, procedure);
    return procedure.name();
}

// Does nothing without a dialog host or template. The procedure keeps a reference to the table,
// not a copy, so the table must stay alive and unchanged while the dialog is open.
void runBestTableDialog(SystemServices& services, AppState& app, const BestScores& table)
{
    DialogHost* host = services.platform.dialogs;
    const std::optional<DialogTemplate> layout = bestTableDialogTemplate();
    if (!host || !layout) return;
    BestTableDialog procedure(services.strings, app, services.window, table);
    host->runModal(*layout, procedure);
}

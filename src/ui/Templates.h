// Menu and dialog templates from their text resources (res/ui/*.txt), parsed with bounds checks.
#pragma once
#include <optional>
#include <string_view>

#include "platform/DialogHost.h"
#include "platform/WindowSystem.h"

// The formats are line based; blank lines and lines whose first non-blank character is '#' are
// ignored, tokens are separated by blanks, and texts are written in double quotes with the escapes
// \" \\ and \n (other bytes, Latin-1 included, stand for themselves; control characters other than
// tab are not allowed inside quotes). Numbers are plain decimals.
//
// Menu:
//     popup "<caption>"        top-level item with a submenu (id 0); at least one item must follow
//     item <id> "<caption>"    item of the last popup; id 1..65535
//     top <id> "<caption>"     top-level item without a submenu
//
// Dialog:
//     dialog <id> <width> <height>     first line; dialog units
//     title "<text>"                   optional, at most once (default empty)
//     font "<name>" <points>           optional, at most once (default MS Sans Serif 8)
//     sysmenu                          optional, at most once
//     <kind> <id> <x> <y> <w> <h> [<style>...] "<text>"
// kinds: button defbutton edit groupbox static; styles: multiline readonly vscroll password
// autohscroll border tabstop. Control ids are 0..65535 and unique; every control lies inside the
// dialog; coordinates are at most 32767.
//
// Both parsers return false for anything else and leave `out` in an unspecified state.
bool parseMenuTemplate(std::string_view text, MenuTemplate& out);
bool parseDialogTemplate(std::string_view text, DialogTemplate& out);

// Menu resource `id` (ResourceType::Menu); empty when it is missing or malformed.
MenuTemplate loadMenu(int id);
// Dialog resource `id` (ResourceType::Dialog); none when missing, malformed or of another id.
std::optional<DialogTemplate> loadDialog(int id);

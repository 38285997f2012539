// The column of command buttons: lays them out top to bottom and maps a button back to its command.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/SceneNode.h"
#include "ui/CommandButton.h"

class WindowSystem;

// A list of CommandButtons in the order they were added; the list owns them.
class ButtonBar : public NodeList {
public:
    ~ButtonBar() override = default;

    // Starts the column at (x, y); every button gets the bar's width.
    void layoutFrom(int32_t x, int32_t y, int32_t barWidth);
    // Sizes the button, puts it at the cursor, moves the cursor down by `height` and takes
    // ownership. Before layoutFrom nothing happens and false is returned: the caller keeps the
    // button.
    bool addButton(CommandButton* button, int32_t height);
    // The room the window keeps beside the picture.
    int32_t reservedWidth() const { return barWidth_ + 2; }
    // Creates every button's window, then fits the captions.
    void createAll(WindowSystem* parent);
    void moveAll(int32_t dx, int32_t dy);
    // Every button scaled by num / den about the client's origin, then moved by (dx, dy); the
    // captions are fitted to the new sizes.
    void placeAll(int32_t num, int32_t den, int32_t dx, int32_t dy);
    // Shows every caption in one font size, the largest the window system's zoom allows at which
    // each fits its button (see captions::fit). Without a window or a measurer the captions stay
    // as they are.
    void fitCaptions();
    // The command of the last button whose window is `buttonWindow`, or 0.
    int32_t findCommand(int buttonWindow);
    // The buttons in list order (walks the list with its cursor).
    std::vector<CommandButton*> buttons();

    bool laidOut() const { return laidOut_; }

private:
    WindowSystem* parent_ = nullptr;
    bool laidOut_ = false;
    int32_t barWidth_ = 0;
    int32_t cursorX_ = 0, cursorY_ = 0;
};

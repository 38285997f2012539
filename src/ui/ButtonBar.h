// The column of command buttons: lays them out top to bottom and maps a button back to its command.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/CommandButton.h"

class WindowSystem;

// The CommandButtons in the order they were added; the bar makes and owns them, and they live as
// long as it does.
class ButtonBar {
public:
    // Starts the column at (x, y); every button gets the bar's width.
    void layoutFrom(int32_t x, int32_t y, int32_t barWidth);
    // Makes a button of the bar's width and `height` at the cursor and moves the cursor down by
    // `height`. Before layoutFrom no button is made and null is returned.
    CommandButton* addButton(const std::string& caption, int32_t commandId, int32_t height);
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
    // The buttons in the order they were added.
    std::vector<CommandButton*> buttons() const;
    size_t size() const { return buttons_.size(); }

    bool laidOut() const { return laidOut_; }

private:
    std::vector<std::unique_ptr<CommandButton>> buttons_;
    WindowSystem* parent_ = nullptr;
    bool laidOut_ = false;
    int32_t barWidth_ = 0;
    int32_t cursorX_ = 0, cursorY_ = 0;
};

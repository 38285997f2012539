// Command buttons over the window system's push buttons, and their column.
#include "ui/CommandButton.h"

#include "platform/WindowSystem.h"
#include "ui/ButtonBar.h"
#include "ui/CaptionFit.h"

namespace {
// Keeps a column of push buttons whose stored positions and sizes stay fixed while their windows
// are moved and scaled. layoutFrom sets a cursor, addButton stacks buttons below it, and createAll
// then gives them windows. moveAll and placeAll work out each window's rectangle from the stored
// one, so repeated calls do not add up. Captions are fitted as a group because they share one font
// size.
const std::string kTooLong = "caption to long";  // the wording the player sees; kept as it is
}

CommandButton::CommandButton(const std::string& caption, int32_t commandId) : commandId_(commandId)
{
    setCaption(caption);
    SetXY(0, 0);
    setSize(100, 30);
}

// The window system owns the push button and removes it with the window.
CommandButton::~CommandButton() = default;

void CommandButton::setCaption(const std::string& text)
{
    // The limit counts bytes, line feeds included: 49 are kept, 50 bring the replacement text.
    caption_ = text.size() > kMaxCaption ? kTooLong : text;
    if (window_ != 0 && parent_) parent_->setButtonText(window_, caption_);
}

void CommandButton::setSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    multiLine_ = height > 45;
}

void CommandButton::createWindow(WindowSystem* parent)
{
    // A repeated call keeps the first window, so createAll can run again after more buttons were
    // added.
    if (!parent || window_ != 0) return;
    parent_ = parent;
    const bool lines = multiLine_ || caption_.find('\n') != std::string::npos;
    window_ = parent->createButton(caption_, ix, iy, width_, height_, lines);
}

void CommandButton::moveByOffset(int32_t dx, int32_t dy)
{
    // The stored size goes along, so this also undoes a scale set by place.
    if (window_ != 0 && parent_) parent_->moveButton(window_, ix + dx, iy + dy, width_, height_);
}

void CommandButton::place(int32_t num, int32_t den, int32_t dx, int32_t dy)
{
    if (window_ == 0 || !parent_ || num <= 0 || den <= 0) return;
    auto at = [&](int64_t v) { return int32_t(v * num / den); };
    // Both edges are scaled and the size is their difference. At 1/2, a button at 5 with width 5
    // spans 2 to 5, and its neighbour at 10 starts at 5; halving the width alone would give 2 and
    // leave a gap.
    const int32_t left = at(ix), top = at(iy);
    parent_->moveButton(window_, left + dx, top + dy, at(int64_t(ix) + width_) - left, at(int64_t(iy) + height_) - top);
}

void ButtonBar::placeAll(int32_t num, int32_t den, int32_t dx, int32_t dy)
{
    for (CommandButton* button : buttons()) button->place(num, den, dx, dy);
    fitCaptions();
}

void ButtonBar::fitCaptions()
{
    ButtonText* text = parent_ ? parent_->buttonText() : nullptr;
    if (!text) return;
    std::vector<int> handles;
    std::vector<captions::Box> boxes;
    for (CommandButton* button : buttons()) {
        captions::Box box{button->caption(), button->multiLine(), 0, 0};
        // Skipped buttons enter neither list, so handles[i] and labels[i] belong to the same
        // button.
        if (button->buttonWindow() == 0 || !text->room(button->buttonWindow(), box.room, box.height)) continue;
        handles.push_back(button->buttonWindow());
        boxes.push_back(std::move(box));
    }
    if (boxes.empty()) return;
    const captions::Fitted fitted = captions::fit(boxes, text->startSize(), *text);
    // The added breaks go only to the window; caption_ keeps its text, so the next fit starts
    // afresh.
    for (size_t i = 0; i < handles.size(); ++i) text->show(handles[i], fitted.labels[i], fitted.pointSize);
}

void ButtonBar::layoutFrom(int32_t x, int32_t y, int32_t barWidth)
{
    cursorX_ = x;
    cursorY_ = y;
    laidOut_ = true;
    barWidth_ = barWidth;
}

CommandButton* ButtonBar::addButton(const std::string& caption, int32_t commandId, int32_t height)
{
    if (!laidOut_) return nullptr;
    auto& button = buttons_.emplace_back(std::make_unique<CommandButton>(caption, commandId));
    button->setSize(barWidth_, height);
    button->SetXY(static_cast<float>(cursorX_), static_cast<float>(cursorY_));
    // From y 10, heights 30 and 50 put buttons at 10 and 40 and leave the cursor at 90.
    cursorY_ += height;
    return button.get();
}

std::vector<CommandButton*> ButtonBar::buttons() const
{
    std::vector<CommandButton*> all;
    all.reserve(buttons_.size());
    for (const auto& button : buttons_) all.push_back(button.get());
    return all;
}

void ButtonBar::createAll(WindowSystem* parent)
{
    parent_ = parent;
    for (CommandButton* button : buttons()) button->createWindow(parent);
    // Fitting comes last because measuring a button's room needs its window.
    fitCaptions();
}

void ButtonBar::moveAll(int32_t dx, int32_t dy)
{
    for (CommandButton* button : buttons()) button->moveByOffset(dx, dy);
}

int32_t ButtonBar::findCommand(int buttonWindow)
{
    int32_t command = 0;
    if (buttonWindow == 0) return 0;  // no button window has handle 0
    for (CommandButton* button : buttons())
        if (button->buttonWindow() == buttonWindow) command = button->commandId();
    return command;
}

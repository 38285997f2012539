// A push button of the column beside the picture: caption (a key or its text), command id, size.
#pragma once
#include <cstdint>
#include <string>

#include "engine/SceneNode.h"

class WindowSystem;

// Uses only the node's integer position (ix, iy); it never enters a stage.
class CommandButton : public SceneNode {
public:
    static constexpr size_t kMaxCaption = 49;

    CommandButton(const std::string& caption, int32_t commandId);
    ~CommandButton() override;

    // A text of more than 49 characters shows as "caption to long". Updates the window too.
    void setCaption(const std::string& text);
    // Multi-line when taller than 45.
    void setSize(int32_t width, int32_t height);
    // Creates the push button in `parent`'s client area at (ix, iy) with the stored size and
    // caption; multi-line when the flag is set or the caption holds a line feed. Once only.
    void createWindow(WindowSystem* parent);
    // Moves the existing button to (ix + dx, iy + dy), keeping its size.
    void moveByOffset(int32_t dx, int32_t dy);
    // Places the existing button with its position and size scaled by num / den (edges rounded
    // down, so neighbours stay flush), then moved by (dx, dy).
    void place(int32_t num, int32_t den, int32_t dx, int32_t dy);

    const std::string& caption() const { return caption_; }
    int32_t commandId() const { return commandId_; }
    int buttonWindow() const { return window_; }  // 0 before createWindow
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool multiLine() const { return multiLine_; }

private:
    std::string caption_;
    WindowSystem* parent_ = nullptr;
    int window_ = 0;
    int32_t commandId_;
    int32_t width_ = 0, height_ = 0;
    bool multiLine_ = false;
};

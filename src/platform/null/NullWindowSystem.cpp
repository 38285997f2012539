// The screenless window system's menu and button model.
#include "platform/null/NullWindowSystem.h"

namespace {
// Copies the template depth first, so submenus nest as deeply as they do there. The checked and
// enabled states keep the defaults of MenuEntry.
NullWindowSystem::MenuEntry fromTemplate(const MenuItemTemplate& item)
{
    NullWindowSystem::MenuEntry e;
    e.id = item.id;
    e.text = item.caption;
    e.checkable = item.checkable;
    // A top-level item without a submenu is a plain inactive item (the spacer).
    for (const MenuItemTemplate& sub : item.items) e.items.push_back(fromTemplate(sub));
    return e;
}
}  // namespace

bool NullWindowSystem::createWindow(const std::string& windowTitle, int clientWidth, int clientHeight,
                                    const MenuTemplate& menuTemplate, WindowEvents* windowEvents)
{
    // Refuses before anything is stored, so a failed call leaves the earlier title, size and menu
    // as they were.
    if (!canCreate) return false;
    title = windowTitle;
    windowWidth_ = clientWidth;
    windowHeight_ = clientHeight;
    // Only the pointer is kept: the receiver has to live as long as pumpEvents() may deliver to
    // it.
    events_ = windowEvents;
    menu.clear();
    for (const MenuItemTemplate& item : menuTemplate) menu.push_back(fromTemplate(item));
    created_ = true;
    return true;
}

void NullWindowSystem::pumpEvents()
{
    std::deque<std::function<void(WindowEvents&)>> now;
    // The batch is taken out first, so an event that a handler queues waits for the next pump and
    // cannot disturb this loop. Without a receiver the batch is dropped.
    now.swap(pending_);
    for (auto& event : now)
        if (events_) event(*events_);
}

void NullWindowSystem::showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                                 const FramePlacement& where)
{
    ++framesShown;
    // Negative sizes become 0; otherwise the casts to size_t below would turn them into huge
    // counts.
    lastFrameWidth = width > 0 ? width : 0;
    lastFrameHeight = height > 0 ? height : 0;
    lastFrameX = where.x;
    lastFrameY = where.y;
    lastPlacement = where;
    const size_t n = static_cast<size_t>(lastFrameWidth) * static_cast<size_t>(lastFrameHeight);
    // The pixels are copied, so the caller may reuse its buffer. A null pointer makes an empty
    // range and leaves `lastFrame` empty, while the recorded width and height stay.
    lastFrame.assign(indices, indices ? indices + n : indices);
    // Reads 768 bytes whatever the frame's size, so a non-null `rgb` must hold that many.
    lastRgb.assign(rgb, rgb ? rgb + 768 : rgb);
}

void NullWindowSystem::clientSize(int& width, int& height) const
{
    // The windowed size is left alone in full screen, so it applies again on leaving; a
    // resizeClient() made meanwhile shows only then.
    if (fullScreen) {
        width = desktopWidth;
        height = desktopHeight;
    } else {
        width = windowWidth_;
        height = windowHeight_;
    }
}

void NullWindowSystem::resizeClient(int width, int height)
{
    windowWidth_ = width;
    windowHeight_ = height;
}

void NullWindowSystem::workArea(int& width, int& height) const
{
    // Each dimension falls back to the desktop's on its own when its work area value is not
    // positive.
    width = workAreaWidth > 0 ? workAreaWidth : desktopWidth;
    height = workAreaHeight > 0 ? workAreaHeight : desktopHeight;
}

NullWindowSystem::MenuEntry* NullWindowSystem::entry(int top, int sub)
{
    // Shares the lookup of the const overload. The cast only takes off the const added for that
    // call, as this object is not const here.
    return const_cast<MenuEntry*>(static_cast<const NullWindowSystem*>(this)->entry(top, sub));
}

namespace {
// The items of a top-level menu in the order the window system numbers them: a submenu's own
// item first, then its items.
void flatten(const NullWindowSystem::MenuEntry& e, std::vector<const NullWindowSystem::MenuEntry*>& out)
{
    // Items A (holding A1 and A2) and B come out as A, A1, A2, B, numbered 0 to 3. The entry
    // passed in is not part of its own list.
    for (const NullWindowSystem::MenuEntry& item : e.items) {
        out.push_back(&item);
        flatten(item, out);
    }
}
}  // namespace

const NullWindowSystem::MenuEntry* NullWindowSystem::entry(int top, int sub) const
{
    if (top < 0 || top >= static_cast<int>(menu.size())) return nullptr;
    const MenuEntry& t = menu[static_cast<size_t>(top)];
    // A `sub` of -1 means the top-level item itself; other negative values fail below.
    if (sub == -1) return &t;
    std::vector<const MenuEntry*> items;
    flatten(t, items);
    if (sub < 0 || sub >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<size_t>(sub)];
}

int NullWindowSystem::submenuCount(int top) const
{
    // Counts nested items too, in the numbering entry() uses, so valid positions run from 0 to the
    // count less one.
    const MenuEntry* t = entry(top, -1);
    if (!t) return 0;
    std::vector<const MenuEntry*> items;
    flatten(*t, items);
    return static_cast<int>(items.size());
}

std::string NullWindowSystem::menuText(int top, int sub) const
{
    const MenuEntry* e = entry(top, sub);
    return e ? e->text : std::string();
}

void NullWindowSystem::setMenuText(int top, int sub, const std::string& text)
{
    // Counts the attempt even when no entry is found.
    ++menuTextWrites;
    if (MenuEntry* e = entry(top, sub)) {
        e->text = text;
        // New text also enables and unchecks the item, so a check mark has to be set after the
        // text.
        e->enabled = true;
        e->checked = false;
    }
}

namespace {
void checkItems(std::vector<NullWindowSystem::MenuEntry>& items, uint16_t command, bool checked)
{
    for (NullWindowSystem::MenuEntry& e : items) {
        // The search goes on after a match: every checkable entry with this id changes, at any
        // depth.
        if (e.checkable && e.id == command) e.checked = checked;
        checkItems(e.items, command, checked);
    }
}
}  // namespace

void NullWindowSystem::setMenuCheck(uint16_t command, bool checked) { checkItems(menu, command, checked); }

int NullWindowSystem::createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine)
{
    buttons.push_back(Button{nextHandle_, caption, x, y, width, height, multiLine, caption, 0});
    // destroyWindow() does not reset the counter, so a handle from before it does not name a later
    // button.
    return nextHandle_++;
}

void NullWindowSystem::setButtonText(int handle, const std::string& text)
{
    for (Button& b : buttons)
        if (b.handle == handle) b.caption = text;
}

void NullWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    for (Button& b : buttons) {
        if (b.handle == handle) {
            b.x = x;
            b.y = y;
            b.width = width;
            b.height = height;
        }
    }
}

const NullWindowSystem::Button* NullWindowSystem::button(int handle) const
{
    for (const Button& b : buttons)
        if (b.handle == handle) return &b;
    return nullptr;
}

// Without a window a request for full screen is ignored, not remembered for later.
void NullWindowSystem::setFullScreen(bool on) { fullScreen = on && created_; }

void NullWindowSystem::desktopSize(int& width, int& height) const
{
    width = desktopWidth;
    height = desktopHeight;
}

void NullWindowSystem::destroyWindow()
{
    created_ = false;
    fullScreen = false;
    menu.clear();
    buttons.clear();
    pending_.clear();
}

bool NullWindowSystem::changeDisplayMode(const DisplayMode& mode, unsigned fields)
{
    // Recorded before any check, so refused requests can be seen too.
    modeChangesAsked.push_back({mode, fields});
    if (!modeChangesWork) return false;
    // When set, this callback decides alone and `modes` is not consulted. The requested mode is
    // then stored whole, including members that `fields` does not select.
    if (takesChange) {
        if (!takesChange(fields)) return false;
        activeMode = mode;
        displayModeChanged = true;
        ++displayModeChanges;
        return true;
    }
    // The first listed mode that agrees in every selected field wins, and its own values fill the
    // rest. Asking for 640 by 480 alone, with 8 and then 16 bits listed at that size, gives the
    // 8-bit mode.
    for (const DisplayMode& m : modes) {
        if ((fields & DisplayMode::Width) && m.width != mode.width) continue;
        if ((fields & DisplayMode::Height) && m.height != mode.height) continue;
        if ((fields & DisplayMode::BitsPerPixel) && m.bitsPerPixel != mode.bitsPerPixel) continue;
        if ((fields & DisplayMode::Frequency) && m.frequency != mode.frequency) continue;
        activeMode = m;
        displayModeChanged = true;
        ++displayModeChanges;
        return true;
    }
    return false;
}

void NullWindowSystem::restoreDisplayMode()
{
    displayModeChanged = false;
    // Counts each call, even when no mode change was in force.
    ++displayModeRestores;
}

// The page's canvas, menu bar and buttons, driven through the page script's KR object.
#include "platform/web/WebWindowSystem.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "platform/FramePixels.h"

// Texts cross as Latin-1 bytes with their length; the page turns each byte into one character.
// clang-format off
EM_JS(void, kr_create_window, (const char* title, int titleLength, int width, int height), {
    KR.createWindow(KR.latin1(title, titleLength), width, height);
});
EM_JS(void, kr_resize_client, (int width, int height), { KR.resizeClient(width, height); });
EM_JS(void, kr_set_zoom, (int zoom), { KR.setZoom(zoom); });
// Returns the event's kind, or 0 when the page has none waiting, and writes its four arguments to
// out. The `| 0` turns an argument the event lacks into 0, and `out >> 2` turns the byte address
// into an index of 32-bit words.
EM_JS(int, kr_take_event, (int* out), {
    const e = KR.takeEvent();
    if (!e) return 0;
    for (let i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = e[i + 1] | 0;
    return e[0];
});
EM_JS(void, kr_paint, (const uint32_t* pixels, int x, int y, int width, int height, int clear), {
    KR.paint(pixels, x, y, width, height, clear !== 0);
});
EM_JS(void, kr_client_size, (int* out), {
    const s = KR.clientSize();
    HEAP32[out >> 2] = s[0];
    HEAP32[(out >> 2) + 1] = s[1];
});
// `which` picks the measure: 0 for desktopSize, 1 for workArea, 2 for windowChrome.
EM_JS(void, kr_area_size, (int which, int* out), {
    const s = KR.areaSize(which);
    HEAP32[out >> 2] = s[0];
    HEAP32[(out >> 2) + 1] = s[1];
});
EM_JS(void, kr_menu_begin, (), { KR.menuBegin(); });
EM_JS(void, kr_menu_item, (int depth, int id, const char* text, int length, int checkable, int checked, int submenu), {
    KR.menuItem(depth, id, KR.latin1(text, length), checkable !== 0, checked !== 0, submenu !== 0);
});
EM_JS(void, kr_menu_end, (), { KR.menuEnd(); });
EM_JS(void, kr_button, (int handle, const char* text, int length, int x, int y, int width, int height, int multiLine), {
    KR.button(handle, KR.latin1(text, length), x, y, width, height, multiLine !== 0);
});
EM_JS(void, kr_full_screen, (int on), { KR.fullScreen(on !== 0); });
EM_JS(int, kr_in_front, (), { return KR.inFront() ? 1 : 0; });
EM_JS(void, kr_destroy_window, (), { KR.destroyWindow(); });
// clang-format on

namespace {
// Page events, as the page script numbers them.
enum PageEvent { MenuCommand = 1, Button, MouseMove, MouseButton, Deactivate, Minimize, Restore, Maximize, Zoom, Close, Paint };

// Flattens the menu tree depth first, a parent just before its children. Items A, B (holding C and
// D), E at depth 1 come out as A1, B1, C2, D2, E1, so C has index 2. The pointers in `out` point
// into the template, which must stay unchanged while they are used.
void addItems(const std::vector<MenuItemTemplate>& items, int depth, std::vector<std::pair<int, const MenuItemTemplate*>>& out)
{
    for (const MenuItemTemplate& item : items) {
        out.emplace_back(depth, &item);
        addItems(item.items, depth + 1, out);
    }
}
}  // namespace

bool WebWindowSystem::createWindow(const std::string& title, int clientWidth, int clientHeight,
                                   const MenuTemplate& menu, WindowEvents* events)
{
    // Kept as a plain pointer and not owned: it must stay valid for as long as pumpEvents is
    // called.
    events_ = events;
    menu_.clear();
    for (const MenuItemTemplate& t : menu) {
        Top top;
        top.self = Item{t.id, t.caption, 0, t.checkable, false, !t.items.empty()};
        std::vector<std::pair<int, const MenuItemTemplate*>> flat;
        addItems(t.items, 1, flat);
        // Ids and captions are copied into Items here, so the menu no longer needs the template
        // after this call.
        for (const auto& [depth, it] : flat)
            top.items.push_back(Item{it->id, it->caption, depth, it->checkable, false, !it->items.empty()});
        menu_.push_back(std::move(top));
    }
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    kr_create_window(title.data(), int(title.size()), clientWidth, clientHeight);
    // Must be set before redrawMenu, which returns at once while there is no window.
    created_ = true;
    redrawMenu();
    return true;
}

void WebWindowSystem::pumpEvents()
{
    if (!events_) return;
    int a[4] = {};
    // Drains the page's events in one call, each handler running to its end before the next event
    // is taken.
    for (int kind = kr_take_event(a); kind != 0; kind = kr_take_event(a)) {
        switch (kind) {
        case MenuCommand: events_->onMenuCommand(uint16_t(a[0])); break;
        case Button: events_->onButtonClicked(a[0]); break;
        case MouseMove: events_->onMouseMove(a[0], a[1], unsigned(a[2])); break;
        case MouseButton: events_->onMouseButton(a[0], a[1] != 0); break;
        case Deactivate: events_->onDeactivate(true); break;
        case Minimize: events_->onMinimize(); break;
        case Restore: events_->onRestore(); break;
        case Maximize: events_->onMaximizeRequest(); break;
        case Zoom: events_->onZoomRequest(a[0]); break;
        case Close: events_->onCloseRequest(); break;
        case Paint:
            shownWidth_ = 0;  // the canvas was cleared: everything is painted again
            // Called after the reset above, so a showFrame made inside the handler already
            // repaints the whole picture.
            events_->onPaint();
            break;
        default: break;
        }
    }
}

// Compares the frame with the one last shown, converts and scales only the part that differs,
// paints it and then remembers the frame. `indices` must hold width * height bytes and `rgb` 768,
// three for each of 256 colours.
void WebWindowSystem::showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                                const FramePlacement& where)
{
    if (!created_ || !indices || !rgb || width <= 0 || height <= 0 || where.width <= 0 || where.height <= 0) return;
    const size_t count = size_t(width) * size_t(height);
    // A new colour table can alter pixels whose index stayed the same, so it forces a whole
    // repaint just as a new size or place does. A shownWidth_ of 0 never equals a valid width,
    // which is how other methods ask for a whole repaint. The size test comes before memcmp
    // because shownRgb_ is empty until the first frame.
    const bool whole = shownWidth_ != width || shownHeight_ != height || shownAt_.x != where.x ||
                       shownAt_.y != where.y || shownAt_.width != where.width || shownAt_.height != where.height ||
                       shownRgb_.size() != 768 || std::memcmp(shownRgb_.data(), rgb, 768) != 0;
    framepixels::Rect area{0, 0, width, height};
    // Reached only when the size is unchanged, so shown_ holds exactly width * height indices to
    // compare with.
    if (!whole) area = framepixels::changed(shown_.data(), indices, width, height);
    if (area.empty()) return;

    // The canvas takes bytes R, G, B, A: the colour words with red and blue swapped, opaque.
    uint32_t words[256];
    framepixels::colourWords(rgb, words);
    // For example 0x00123456 becomes 0xFF563412, which lies in little-endian memory as the bytes
    // 12 34 56 FF.
    for (uint32_t& w : words) w = 0xFF000000u | (w & 0xFFu) << 16 | (w & 0xFF00u) | (w >> 16 & 0xFFu);

    // The division rounds down, so both sides are checked against the product below. A 640x480
    // picture in 1280x960 gives scale 2 and sharp whole pixels; in 1000x750 it gives 1, the
    // product 640 does not match, and the smoothing branch is taken.
    const int scale = where.width / width;
    framepixels::Rect out;
    if (scale >= 1 && scale <= 8 && where.width == width * scale && where.height == height * scale) {
        // At scale 2 a changed area of 5x4 at (10, 20) becomes 10x8 at (20, 40) from the
        // placement's corner.
        out = {where.x + area.x * scale, where.y + area.y * scale, area.width * scale, area.height * scale};
        pixels_.resize(size_t(out.width) * size_t(out.height));
        // The source pointer is moved to the area's first pixel, so the rectangle passed starts at
        // 0, 0 while the row step stays the full picture width.
        framepixels::scaleNearest(indices + size_t(area.y) * size_t(width) + size_t(area.x), size_t(width),
                                  {0, 0, area.width, area.height}, words, scale, pixels_.data(), size_t(out.width));
    } else {
        // Smoothing mixes neighbouring pixels, so a change can reach output rows beyond its own;
        // the footprint gives the rows to redo, and they are painted at full width.
        const framepixels::Rect rows =
            framepixels::sharpBilinearFootprint(area, width, height, where.width, where.height);
        out = {where.x, where.y + rows.y, where.width, rows.height};
        // Room for the whole destination even when few rows change, because the scaler puts each
        // row at its own height in the buffer.
        pixels_.resize(size_t(where.width) * size_t(where.height));
        framepixels::scaleSharpBilinear(indices, width, height, words, where.width, where.height, rows, pixels_.data(),
                                        size_t(where.width));
        // The rows written start at rows.y of the buffer.
        std::memmove(pixels_.data(), pixels_.data() + size_t(rows.y) * size_t(where.width),
                     size_t(rows.height) * size_t(where.width) * sizeof(uint32_t));
    }
    // The page is told to clear only with a whole repaint; a partial one relies on the rest of the
    // canvas staying as it was.
    kr_paint(pixels_.data(), out.x, out.y, out.width, out.height, whole ? 1 : 0);
    // The full frame is kept, not just the changed area, since the next call compares against all
    // of it.
    shown_.assign(indices, indices + count);
    shownRgb_.assign(rgb, rgb + 768);
    shownAt_ = where;
    shownWidth_ = width;
    shownHeight_ = height;
}

// Without a window this gives the size last asked for; with one, the page's own figure replaces
// it.
void WebWindowSystem::clientSize(int& width, int& height) const
{
    int s[2] = {clientWidth_, clientHeight_};
    if (created_) kr_client_size(s);
    width = s[0];
    height = s[1];
}

void WebWindowSystem::resizeClient(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    // Makes the next showFrame paint everything, even if the frame itself is the same.
    shownWidth_ = 0;
    if (created_) kr_resize_client(width, height);
}

void WebWindowSystem::setZoom(int zoom) { kr_set_zoom(zoom); }

WebWindowSystem::Item* WebWindowSystem::item(int top, int sub)
{
    return const_cast<Item*>(static_cast<const WebWindowSystem*>(this)->item(top, sub));
}

// A `sub` of -1 means the top-level entry itself; other values index the flattened list, submenu
// items included. Out of range gives null, which the callers check.
const WebWindowSystem::Item* WebWindowSystem::item(int top, int sub) const
{
    if (top < 0 || top >= int(menu_.size())) return nullptr;
    const Top& t = menu_[size_t(top)];
    if (sub == -1) return &t.self;
    if (sub < 0 || sub >= int(t.items.size())) return nullptr;
    return &t.items[size_t(sub)];
}

// Counts the flattened list, so a submenu's items count along with the item that opens them.
int WebWindowSystem::submenuCount(int top) const
{
    return top >= 0 && top < int(menu_.size()) ? int(menu_[size_t(top)].items.size()) : 0;
}

std::string WebWindowSystem::menuText(int top, int sub) const
{
    const Item* i = item(top, sub);
    return i ? i->text : std::string();
}

// Also drops the item's check mark. The page shows neither change until redrawMenu runs; an
// unknown position is ignored.
void WebWindowSystem::setMenuText(int top, int sub, const std::string& text)
{
    if (Item* i = item(top, sub)) {
        i->text = text;
        i->checked = false;
    }
}

// Marks each checkable item with this id, wherever it sits below the top level, and sends the menu
// to the page at once.
void WebWindowSystem::setMenuCheck(uint16_t command, bool checked)
{
    for (Top& t : menu_)
        for (Item& i : t.items)
            if (i.checkable && i.id == command) i.checked = checked;
    redrawMenu();
}

// Sends the whole menu again between begin and end. Items go in flattened order with their depth,
// which is what carries the nesting.
void WebWindowSystem::redrawMenu()
{
    if (!created_) return;
    kr_menu_begin();
    for (const Top& t : menu_) {
        kr_menu_item(0, t.self.id, t.self.text.data(), int(t.self.text.size()), 0, 0, t.self.submenu ? 1 : 0);
        for (const Item& i : t.items)
            kr_menu_item(i.depth, i.id, i.text.data(), int(i.text.size()), i.checkable ? 1 : 0, i.checked ? 1 : 0,
                         i.submenu ? 1 : 0);
    }
    kr_menu_end();
}

int WebWindowSystem::createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine)
{
    // Handles count up from 1 and are not reused; the page's Button event brings the handle back
    // to onButtonClicked.
    const int handle = nextHandle_++;
    kr_button(handle, caption.data(), int(caption.size()), x, y, width, height, multiLine ? 1 : 0);
    return handle;
}

void WebWindowSystem::setButtonText(int handle, const std::string& text)
{
    kr_button(handle, text.data(), int(text.size()), -1, -1, -1, -1, -1);
}

void WebWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    kr_button(handle, nullptr, -1, x, y, width, height, -1);
}

void WebWindowSystem::setFullScreen(bool on)
{
    shownWidth_ = 0;
    kr_full_screen(on ? 1 : 0);
}

void WebWindowSystem::desktopSize(int& width, int& height) const
{
    int s[2] = {};
    kr_area_size(0, s);
    width = s[0];
    height = s[1];
}

void WebWindowSystem::workArea(int& width, int& height) const
{
    int s[2] = {};
    kr_area_size(1, s);
    width = s[0];
    height = s[1];
}

void WebWindowSystem::windowChrome(int& width, int& height) const
{
    int s[2] = {};
    kr_area_size(2, s);
    width = s[0];
    height = s[1];
}

bool WebWindowSystem::isForeground() const { return kr_in_front() != 0; }

void WebWindowSystem::destroyWindow()
{
    if (!created_) return;
    // Clearing this first makes a second call do nothing, and from here on showFrame, redrawMenu
    // and resizeClient leave the page alone.
    created_ = false;
    kr_destroy_window();
}

// What the toolkit loads the first time a menu opens, loaded before the game's clock runs.
//
// The first popup of a menu made GTK read its icon theme (for the submenu arrows) and load its
// SVG image loader with the vector library behind it (for the check marks), 20-27 ms of work and
// some 600 page faults inside one game frame; with the library's pages not yet in memory that
// once stretched to a whole missed frame. Both stay loaded once used, so using them here, while
// the window opens, takes the cost out of play.
#include <cstring>

#include "platform/wx/ProcessSymbol.h"
#include "platform/wx/WxBackend.h"

namespace wxbackend {

namespace {

// A check mark of the size the menus draw theirs, drawn by the same loader.
constexpr char kCheckMark[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<path d='M2 8l4 4 8-8' fill='none' stroke='#000' stroke-width='2'/></svg>";

using Unref = void (*)(void* object);

void warmIconTheme(Unref unref)
{
    using GetDefault = void* (*)();
    using LoadIcon = void* (*)(void* theme, const char* name, int size, int flags, void** error);
    const auto getDefault = processSymbol<GetDefault>("gtk_icon_theme_get_default");
    const auto loadIcon = processSymbol<LoadIcon>("gtk_icon_theme_load_icon");
    if (!getDefault || !loadIcon) return;
    void* theme = getDefault();
    if (!theme) return;
    // The submenu arrow; any icon makes the theme read its index and caches.
    constexpr int kMenuIconSize = 16;
    if (void* pixbuf = loadIcon(theme, "pan-end-symbolic", kMenuIconSize, 0, nullptr)) unref(pixbuf);
}

void warmSvgLoader(Unref unref)
{
    using NewWithType = void* (*)(const char* type, void** error);
    using Write = int (*)(void* loader, const unsigned char* data, size_t size, void** error);
    using Close = int (*)(void* loader, void** error);
    const auto newWithType = processSymbol<NewWithType>("gdk_pixbuf_loader_new_with_type");
    const auto write = processSymbol<Write>("gdk_pixbuf_loader_write");
    const auto close = processSymbol<Close>("gdk_pixbuf_loader_close");
    if (!newWithType || !write || !close) return;
    // Without an SVG loader installed the theme draws no such marks either: nothing to warm.
    void* loader = newWithType("svg", nullptr);
    if (!loader) return;
    write(loader, reinterpret_cast<const unsigned char*>(kCheckMark), std::strlen(kCheckMark), nullptr);
    close(loader, nullptr);
    unref(loader);
}

}  // namespace

void warmMenuArt()
{
    const auto unref = processSymbol<Unref>("g_object_unref");
    if (!unref) return;
    warmIconTheme(unref);
    warmSvgLoader(unref);
}

}  // namespace wxbackend

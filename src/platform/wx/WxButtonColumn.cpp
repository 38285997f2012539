// The button column beside the picture: native push buttons whose captions share one font size
// that fits them all, and the backdrop behind them.
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include <dlfcn.h>

#include <algorithm>

#include "platform/wx/WxBackend.h"

namespace wxbackend {

namespace {

// The desktop theme pads buttons for big touch targets; the button column needs the room for
// its captions. wx has no call for it, so GTK's own CSS functions are looked up in the running
// process (they are there, wx uses them); without them the theme's padding stays.
void trimButtonPadding(wxWindow* button)
{
    using NewProvider = void* (*)();
    using LoadData = int (*)(void*, const char*, long, void**);
    using GetContext = void* (*)(void*);
    using AddProvider = void (*)(void*, void*, unsigned);
    static auto newProvider = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    static auto loadData = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    static auto getContext = reinterpret_cast<GetContext>(dlsym(RTLD_DEFAULT, "gtk_widget_get_style_context"));
    static auto addProvider = reinterpret_cast<AddProvider>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider"));
    if (!newProvider || !loadData || !getContext || !addProvider || !button->GetHandle()) return;
    static void* provider = [] {
        void* p = newProvider();
        const char css[] = "button { padding: 2px 5px; min-height: 0; min-width: 0; }";
        loadData(p, css, -1, nullptr);
        return p;
    }();
    constexpr unsigned kApplicationPriority = 600;
    addProvider(getContext(button->GetHandle()), provider, kApplicationPriority);
}

}  // namespace

void WxWindowSystem::paintButtonBackdrop(wxDC& dc) const
{
    // Behind the button column the buttons' own face colour, so that no black shows in the
    // seams between their rounded corners.
    wxRect column;
    for (const ButtonInfo& info : buttons_) column = column.IsEmpty() ? info.button->GetRect() : column.Union(info.button->GetRect());
    if (column.IsEmpty()) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(column);
}

void WxWindowSystem::setZoom(int zoom)
{
    if (zoom == zoom_) return;
    zoom_ = zoom;
    applyButtonTexts();
}

int WxWindowSystem::createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine)
{
    if (!frame_) return 0;
    const int ds = deviceScale();
    auto* button = new wxButton(frame_, wxID_ANY, wxEmptyString, wxPoint(x / ds, y / ds),
                                wxSize(width / ds, height / ds), wxBU_LEFT | wxBU_EXACTFIT);
    // A point smaller than the desktop's font, so that two-line captions fit the short buttons.
    wxFont font = button->GetFont();
    font.SetPointSize(std::max(6, font.GetPointSize() - 1));
    button->SetFont(font);
    trimButtonPadding(button);
    // The game keys must never click a button, and focus must stay on the canvas.
    button->SetCanFocus(false);
    buttons_.push_back({button, caption, multiLine, font.GetPointSize()});
    const int handle = int(buttons_.size());
    applyButtonTexts();
    button->Bind(wxEVT_BUTTON, [this, handle](wxCommandEvent&) {
        if (events_) events_->onButtonClicked(handle);
        focusCanvas();
    });
    return handle;
}

void WxWindowSystem::applyButtonTexts()
{
    if (buttons_.empty()) return;
    // One font size for the whole column: the zoomed base size, or the largest size below it at
    // which every caption fits its button. Multi-line captions break at spaces, as a native
    // multi-line button does; a single line that is too wide (a web address) breaks after a dot.
    double size = std::max(6.0, double(buttons_.front().basePointSize) * zoom_ / deviceScale());
    std::vector<wxString> labels(buttons_.size());
    for (;; size -= 0.5) {
        bool allFit = true;
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const ButtonInfo& info = buttons_[i];
            wxButton* b = info.button;
            wxFont font = b->GetFont();
            font.SetFractionalPointSize(size);
            b->SetFont(font);
            const int room = b->GetSize().x - buttonPadding(b);
            wxString label = fromLatin1(info.caption);
            if (info.multiLine || label.Contains("\n"))
                label = wrapToWidth(b, label, room, ' ');
            else if (b->GetTextExtent(label).x > room)
                label = wrapToWidth(b, label, room, '.');
            labels[i] = label;
            const wxArrayString lines = wxSplit(label, '\n', '\0');
            int widest = 0;
            for (const wxString& line : lines) widest = std::max(widest, b->GetTextExtent(line).x);
            const int height = int(lines.size()) * b->GetCharHeight();
            if (widest > room || height > b->GetSize().y) allFit = false;
        }
        if (allFit || size <= 6.0) break;
    }
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].button->SetLabelText(labels[i]);
}

int WxWindowSystem::buttonPadding(wxButton* like)
{
    if (buttonPadding_ < 0) {
        // A throwaway button of the same kind, free of the fixed size, tells the frame's width.
        const wxString probe = "MMMMMMMMMM";
        auto* sample = new wxButton(frame_, wxID_ANY, probe, wxDefaultPosition, wxDefaultSize,
                                    wxBU_LEFT | wxBU_EXACTFIT);
        sample->SetFont(like->GetFont());
        trimButtonPadding(sample);
        sample->InvalidateBestSize();
        // The probe can report its size before the style sheet above reaches it; never count on
        // less than that sheet's 5 px a side and the 1 px border, or a caption that "fits" ends
        // on the button's edge.
        constexpr int kStyledPadding = 2 * (5 + 1);
        buttonPadding_ = std::max(kStyledPadding, sample->GetBestSize().x - sample->GetTextExtent(probe).x);
        sample->Destroy();
    }
    return buttonPadding_;
}

wxString WxWindowSystem::wrapToWidth(wxWindow* w, const wxString& text, int width, wxChar breakAfter)
{
    // Words end at a space (which the break swallows) or after a dot (which stays on its line).
    wxString out;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        std::vector<wxString> words;
        wxString word;
        for (wxChar c : lines[i]) {
            if (breakAfter == ' ' && c == ' ') {
                words.push_back(word);
                word.clear();
            } else {
                word += c;
                if (breakAfter != ' ' && c == breakAfter) {
                    words.push_back(word);
                    word.clear();
                }
            }
        }
        if (!word.empty() || words.empty()) words.push_back(word);
        const wxString joiner = breakAfter == ' ' ? wxString(" ") : wxString();
        wxString line;
        bool first = true;
        for (const wxString& piece : words) {
            const wxString candidate = first ? piece : line + joiner + piece;
            if (!first && w->GetTextExtent(candidate).x > width) {
                out += line + '\n';
                line = piece;
            } else {
                line = candidate;
            }
            first = false;
        }
        out += line;
    }
    return out;
}

void WxWindowSystem::setButtonText(int handle, const std::string& text)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    buttons_[handle - 1].caption = text;
    applyButtonTexts();
}

void WxWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    wxButton* b = buttons_[handle - 1].button;
    const int ds = deviceScale();
    const bool resized = b->GetSize() != wxSize(width / ds, height / ds);
    b->SetSize(x / ds, y / ds, width / ds, height / ds);
    if (resized) applyButtonTexts();  // the captions wrap to the new width
    b->Refresh();
    if (frame_) frame_->Refresh(false);  // the column's backdrop follows the buttons
}

}  // namespace wxbackend

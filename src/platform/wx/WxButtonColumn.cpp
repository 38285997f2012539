// The button column beside the picture: native push buttons whose captions share one font size
// that fits them all, and the backdrop behind them.
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include <algorithm>

#include "platform/wx/ProcessSymbol.h"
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
    static auto newProvider = processSymbol<NewProvider>("gtk_css_provider_new");
    static auto loadData = processSymbol<LoadData>("gtk_css_provider_load_from_data");
    static auto getContext = processSymbol<GetContext>("gtk_widget_get_style_context");
    static auto addProvider = processSymbol<AddProvider>("gtk_style_context_add_provider");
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
    // seams between their rounded corners, nor in the strips the column's layout leaves free
    // between it and the picture (left of the first button and above it).
    wxRect column;
    for (const ButtonInfo& info : buttons_) column = column.IsEmpty() ? info.button->GetRect() : column.Union(info.button->GetRect());
    if (column.IsEmpty()) return;
    if (canvas_) {
        const wxRect picture = canvas_->GetRect();
        const int left = std::min(column.x, picture.GetRight() + 1), top = std::min(column.y, picture.y);
        const int right = column.GetRight(), bottom = std::max(column.GetBottom(), picture.GetBottom());
        column = wxRect(wxPoint(left, top), wxPoint(right, bottom));
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(column);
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

void WxWindowSystem::setZoom(int zoom) { zoom_ = zoom; }

int WxWindowSystem::createButton(const std::string& caption, int x, int y, int width, int height, bool)
{
    if (!frame_) return 0;
    const int ds = deviceScale();
    // The caption as it is until the column fits it.
    auto* button = new wxButton(frame_, wxID_ANY, wxEmptyString, wxPoint(x / ds, y / ds),
                                wxSize(width / ds, height / ds), wxBU_LEFT | wxBU_EXACTFIT);
    button->SetLabelText(fromLatin1(caption));
    // A point smaller than the desktop's font, so that two-line captions fit the short buttons.
    wxFont font = button->GetFont();
    font.SetPointSize(std::max(6, font.GetPointSize() - 1));
    button->SetFont(font);
    trimButtonPadding(button);
    // The game keys must never click a button, and focus must stay on the canvas.
    button->SetCanFocus(false);
    buttons_.push_back({button, font.GetPointSize()});
    const int handle = int(buttons_.size());
    button->Bind(wxEVT_BUTTON, [this, handle](wxCommandEvent&) {
        if (events_) events_->onButtonClicked(handle);
        focusCanvas();
    });
    return handle;
}

void WxWindowSystem::setButtonText(int handle, const std::string& text)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    buttons_[handle - 1].button->SetLabelText(fromLatin1(text));
}

void WxWindowSystem::moveButton(int handle, int x, int y, int width, int height)
{
    if (handle < 1 || handle > int(buttons_.size())) return;
    wxButton* b = buttons_[handle - 1].button;
    const int ds = deviceScale();
    b->SetSize(x / ds, y / ds, width / ds, height / ds);
    b->Refresh();
    if (frame_) frame_->Refresh(false);  // the column's backdrop follows the buttons
}

ButtonText* WxWindowSystem::buttonText()
{
    if (!frame_ || buttons_.empty()) return nullptr;
    return &buttonText_;
}

// Measured in the first button's own font, set to the size asked for: the widths are the ones
// the buttons draw their labels with.
void WxButtonText::useSize(double pointSize) const
{
    wxButton* first = windows_.buttons_.front().button;
    if (first == sizedButton_ && pointSize == size_) return;
    wxFont font = first->GetFont();
    font.SetFractionalPointSize(pointSize);
    first->SetFont(font);
    sizedButton_ = first;
    size_ = pointSize;
}

int WxButtonText::width(const std::string& line, double pointSize) const
{
    useSize(pointSize);
    return windows_.buttons_.front().button->GetTextExtent(fromLatin1(line)).x;
}

int WxButtonText::lineHeight(double pointSize) const
{
    useSize(pointSize);
    return windows_.buttons_.front().button->GetCharHeight();
}

double WxButtonText::startSize() const
{
    return double(windows_.buttons_.front().basePointSize) * windows_.zoom_ / windows_.deviceScale();
}

bool WxButtonText::room(int handle, int& width, int& height) const
{
    std::vector<WxWindowSystem::ButtonInfo>& buttons = windows_.buttons_;
    if (handle < 1 || handle > int(buttons.size())) return false;
    useSize(startSize());  // the frame's padding is measured once, in the starting font
    const int padding = windows_.buttonPadding(buttons.front().button);
    const wxSize size = buttons[handle - 1].button->GetSize();
    width = size.x - padding;
    height = size.y;
    return true;
}

void WxButtonText::show(int handle, const std::string& label, double pointSize)
{
    std::vector<WxWindowSystem::ButtonInfo>& buttons = windows_.buttons_;
    if (handle < 1 || handle > int(buttons.size())) return;
    wxButton* b = buttons[handle - 1].button;
    wxFont font = b->GetFont();
    font.SetFractionalPointSize(pointSize);
    b->SetFont(font);
    if (b == sizedButton_) size_ = pointSize;
    b->SetLabelText(fromLatin1(label));
}

}  // namespace wxbackend

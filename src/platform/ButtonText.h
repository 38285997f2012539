// The fonts of the button column as a window system offers them: text is measured here and the
// fitted labels are shown here; which size and which breaks is the button column's choice.
#pragma once
#include <string>

// Measures Latin-1 text in one font at a point size, in the toolkit's units.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int width(const std::string& line, double pointSize) const = 0;
    virtual int lineHeight(double pointSize) const = 0;
};

class ButtonText : public TextMeasurer {
public:
    // The font size at the window's zoom: the first one to try.
    virtual double startSize() const = 0;
    // The width and height the caption of button `handle` may take, in the measurer's units;
    // false for a handle that names no button.
    virtual bool room(int handle, int& width, int& height) const = 0;
    // Shows `label` (its lines already broken) in the button in the font at `pointSize`.
    virtual void show(int handle, const std::string& label, double pointSize) = 0;
};

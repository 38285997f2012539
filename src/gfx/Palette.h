// A 256-entry logical palette; its "handle" is the RGB colour table that presentation uses.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct Rgb {
    uint8_t r, g, b;
};

class Palette {
public:
    struct Entry {
        uint8_t red, green, blue, flags;
    };
    static constexpr uint8_t kNoCollapse = 4;

    Palette();  // gradient (0, 236, white, black); entries 236..255 unset (zero)
    virtual ~Palette() = default;

    void gradient(int first, int count, Rgb from, Rgb to);
    // From the embedded BITMAP resource, else a file of that decimal name; unchanged on failure.
    bool loadFromBitmap(int bitmapId);
    // From the bytes of a BMP file with an 8-bit colour table; unchanged on failure.
    bool loadFromBmpBytes(const uint8_t* data, size_t size);

    // R, G, B for each of the 256 entries, rebuilt after every change.
    const uint8_t* colourTable() const { return table_.data(); }
    // Incremented by every change, so that a presenter can see that the colours changed.
    uint32_t revision() const { return revision_; }

    uint16_t version = 0x300;
    uint16_t entryCount = 256;
    std::array<Entry, 256> entries{};

private:
    void rebuild();
    std::array<uint8_t, 256 * 3> table_{};
    uint32_t revision_ = 0;
};

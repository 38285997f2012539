// All frames of one image resource with a current selection.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/Image.h"

class FrameSet {
public:
    FrameSet() = default;
    virtual ~FrameSet() = default;
    FrameSet(const FrameSet&) = delete;
    FrameSet& operator=(const FrameSet&) = delete;

    bool load(int resourceId);
    void append(std::unique_ptr<Image> image);  // builds masks and run table, selects it
    // The index is taken as unsigned 16-bit; an index not below count() selects frame 0.
    void select(int index);
    Image* frame(int index);
    Image* currentFrame() const { return current_; }
    int32_t currentIndex() const { return currentIndex_; }
    int32_t count() const { return static_cast<int32_t>(frames_.size()); }
    // Selects frame `index` and draws it into `target` at (x, y).
    void drawFrame(Image& target, int x, int y, int index);

private:
    Image* current_ = nullptr;
    int32_t currentIndex_ = 0;
    bool hasArray_ = false;
    std::vector<std::unique_ptr<Image>> frames_;
};

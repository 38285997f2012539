// Loading, appending and selecting the frames of one image resource.
#include "gfx/FrameSet.h"

#include "res/ByteReader.h"

bool FrameSet::load(int resourceId)
{
    ByteReader reader;
    if (!reader.open(resourceId)) return false;
    frames_.clear();
    current_ = nullptr;
    currentIndex_ = 0;
    hasArray_ = false;
    const int n = reader.readU16BE();
    for (int i = 0; i < n; ++i) {
        // A count larger than the records present stops at the end of the data rather than
        // appending empty frames for records that do not exist.
        if (reader.remaining() <= 0) break;
        auto image = std::make_unique<Image>();
        // A record that cannot be read still takes its slot, so that later frame numbers keep
        // their meaning; the default frame is fully transparent.
        image->readRecord(reader);
        append(std::move(image));
    }
    return true;
}

void FrameSet::append(std::unique_ptr<Image> image)
{
    if (!image) return;
    image->buildMasks();
    image->buildRunTable();
    frames_.push_back(std::move(image));
    hasArray_ = true;
    select(count() - 1);
}

void FrameSet::select(int index)
{
    if (!hasArray_ || frames_.empty()) return;
    int i = static_cast<uint16_t>(index);
    if (i >= count()) i = 0;
    currentIndex_ = i;
    current_ = frames_[size_t(i)].get();
}

Image* FrameSet::frame(int index)
{
    select(index);
    return current_;
}

void FrameSet::drawFrame(Image& target, int x, int y, int index)
{
    select(index);
    if (count() > 0 && current_ != nullptr && current_ != &target) target.blit(*current_, x, y);
}

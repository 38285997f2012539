// The scene node that shows one Image.
#include "engine/ImageNode.h"

#include "gfx/Image.h"

ImageNode::ImageNode(Image* shown) : image(shown)
{
    kind = KindImage;
    SetPosition(0.0f, 0.0f, 200.0f);
}

void ImageNode::Draw()
{
    if (target != nullptr && image != nullptr) target->blit(*image, ix, iy);
}

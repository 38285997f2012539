// The image node: its defaults and drawing into its target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ImageNode.h"
#include "gfx/Image.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImageNodeTest, KindPositionAndDrawIntoTarget)
{
    Image sprite;
    sprite.resize(2, 1);
    sprite.pixels[0] = 5;
    sprite.pixels[1] = 253;
    sprite.updateTransparency();
    Image target;
    target.resize(4, 3);
    std::memset(target.pixels, 0, 12);

    ImageNode node(&sprite);
    EXPECT_EQ(node.kind, SceneNode::KindImage);
    EXPECT_EQ(node.x, 0.0f);
    EXPECT_EQ(node.y, 0.0f);
    EXPECT_EQ(node.z, 200.0f);
    EXPECT_EQ(node.image, &sprite);
    node.target = &target;
    node.SetXY(2.7f, 1.2f);  // drawn at the truncated (ix, iy), top-left anchored
    node.Draw();
    EXPECT_EQ(Bytes(target.pixels, target.pixels + 12), (Bytes{0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
}

}  // namespace

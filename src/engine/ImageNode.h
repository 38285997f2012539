// The scene node that shows one Image (background, full-screen captions), top-left anchored.
#pragma once
#include "engine/SceneNode.h"

class Image;

class ImageNode : public SceneNode {
public:
    // Position (0, 0, 200); the image is not owned and must outlive the node.
    explicit ImageNode(Image* image);
    ~ImageNode() override = default;

    // Blits the image into `target` at (ix, iy).
    void Draw() override;

    Image* image;
};

// Small hand-built images, frame sets and recording nodes for the engine tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneNode.h"
#include "gfx/FrameSet.h"
#include "gfx/Image.h"

namespace enginetest {

// One string per row: '.' is transparent, any other character is opaque with its own value.
inline std::unique_ptr<Image> makeImage(const std::vector<std::string>& rows)
{
    auto img = std::make_unique<Image>();
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    img->resize(w, h);
    bool transparent = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            const uint8_t v = c == '.' ? kTransparentIndex : static_cast<uint8_t>(c);
            img->pixels[y * w + x] = v;
            transparent |= v == kTransparentIndex;
        }
    img->hasTransparency = transparent;
    return img;
}

// A solid w x h image of one colour.
inline std::unique_ptr<Image> solidImage(int w, int h, uint8_t colour)
{
    auto img = std::make_unique<Image>();
    img->resize(w, h);
    for (int i = 0; i < w * h; ++i) img->pixels[i] = colour;
    return img;
}

// A frame set of `count` solid frames; frame i has colour 10 + i.
inline std::unique_ptr<FrameSet> solidFrames(int count, int w = 4, int h = 4)
{
    auto set = std::make_unique<FrameSet>();
    for (int i = 0; i < count; ++i) set->append(solidImage(w, h, static_cast<uint8_t>(10 + i)));
    set->select(0);
    return set;
}

inline std::unique_ptr<FrameSet> framesOf(std::unique_ptr<Image> image)
{
    auto set = std::make_unique<FrameSet>();
    set->append(std::move(image));
    return set;
}

// A target picture filled with colour 0.
inline std::unique_ptr<Image> canvas(int w, int h) { return solidImage(w, h, 0); }

// A node that reports its destruction and the calls it receives into a shared log.
struct Probe : SceneNode {
    explicit Probe(int id_, float z_ = 0, std::vector<std::string>* log_ = nullptr, bool* destroyed_ = nullptr)
        : id(id_), log(log_), destroyed(destroyed_)
    {
        SetPosition(0, 0, z_);
        target = nullptr;
    }
    ~Probe() override
    {
        if (destroyed) *destroyed = true;
    }
    void Move() override { note("M"); }
    void Animate() override
    {
        SceneNode::Animate();
        note("A");
    }
    void Check() override
    {
        SceneNode::Check();
        note("C");
    }
    void Draw() override { note("D"); }
    void note(const char* what)
    {
        if (log) log->push_back(what + std::to_string(id));
    }
    int id;
    std::vector<std::string>* log;
    bool* destroyed;
};

// The ids of the list's nodes in order (walks with the list's own cursor).
inline std::vector<int> ids(NodeList& list)
{
    std::vector<int> out;
    for (SceneNode* n = list.First(); n; n = list.Next()) out.push_back(static_cast<Probe*>(n)->id);
    return out;
}

}  // namespace enginetest

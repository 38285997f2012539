// The registry of embedded resources that findResource searches.
#include "res/ResourceTable.h"

namespace {
std::span<const ResourceEntry> installed;
}

void installResources(std::span<const ResourceEntry> entries) { installed = entries; }

std::span<const uint8_t> findResource(ResourceType type, int id)
{
    for (const ResourceEntry& e : installed) {
        if (e.type == type && e.id == id) return {e.data, e.size};
    }
    return {};
}

// The settings and computer-identity files from hostile bytes: read through the file store, the
// settings store and the identity, and the store's text form round-tripped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "net/ComputerId.h"
#include "platform/SettingsStore.h"
#include "platform/posix/FileKeyValueStore.h"

namespace {
// One private directory on a memory file system for the whole run (fsync there costs nothing).
const std::string& workDir()
{
    static const std::string dir = [] {
        std::string tmpl = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kr_fuzz_XXXXXX");
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The text form: what is parsed, written out and parsed again is the same set of values.
    const auto values = FileKeyValueStore::parse(text);
    const auto again = FileKeyValueStore::parse(FileKeyValueStore::serialize(values));
    if (again.size() != values.size()) __builtin_trap();
    for (const auto& [name, value] : values) {
        auto it = again.find(name);
        if (it == again.end() || it->second.type != value.type || it->second.bytes != value.bytes) __builtin_trap();
    }

    // The same bytes as the settings file and as the identity file of a real store.
    const std::string path = workDir() + "/store";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    {
        FileKeyValueStore store(path);
        SettingsStore settings(&store);
        if (settings.Open()) {
            volatile uint32_t language = settings.ReadDword("language");
            volatile uint32_t time = settings.ReadDword("time");
            (void)language;
            (void)time;
            (void)settings.ReadString("lastLogin");
        }
    }
    {
        FileKeyValueStore store(path);
        ComputerId id;
        EnsureComputerId(id, &store);
        // Whatever the file held, the program ends up with an identity that reads back.
        FileKeyValueStore check(path);
        if (check.open()) {
            auto id = check.read("ID");
            if (!id || id->bytes.size() != 16) __builtin_trap();
        }
    }
    unlink(path.c_str());
    return 0;
}

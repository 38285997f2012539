// Bytes of an embedded RCDATA resource (borrowed) or of a file (owned), with a read position.
#include "res/ByteReader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "res/ResourceTable.h"

namespace {

// A decimal resource id spelled exactly (no sign, no spaces, no trailing text).
bool parseId(const std::string& name, int& id)
{
    if (name.empty() || name.size() > 9) return false;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
    }
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    return ec == std::errc() && p == name.data() + name.size();
}

// Reads the whole regular file; false when it is missing, empty, too large or unreadable.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= std::numeric_limits<int32_t>::max()) {
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        size_t done = 0;
        ok = true;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (ok) out = std::move(bytes);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

bool ByteReader::open(int resourceId)
{
    const std::span<const uint8_t> res = findResource(ResourceType::RcData, resourceId);
    if (res.data() == nullptr) return false;
    owned_.clear();
    owned_.shrink_to_fit();
    data_ = res.data();
    size_ = static_cast<int32_t>(res.size());
    borrowed_ = true;
    reset();
    return true;
}

bool ByteReader::open(const std::string& name)
{
    int id = 0;
    if (parseId(name, id) && findResource(ResourceType::RcData, id).data() != nullptr) return open(id);
    return openFile(name);
}

bool ByteReader::openFile(const std::string& path)
{
    // The old bytes stay until the new ones are in hand, so a failed open changes nothing.
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return false;
    owned_ = std::move(bytes);
    data_ = owned_.data();
    size_ = static_cast<int32_t>(owned_.size());
    borrowed_ = false;
    reset();
    return true;
}

void ByteReader::openBytes(const uint8_t* data, int32_t size)
{
    owned_.clear();
    owned_.shrink_to_fit();
    data_ = size > 0 ? data : nullptr;
    size_ = size > 0 ? size : 0;
    borrowed_ = true;
    reset();
}

void ByteReader::reset()
{
    position_ = 0;
    endFlag_ = size_ == 0;
}

bool ByteReader::matchString(const char* text)
{
    const size_t len = std::strlen(text) + 1;  // the terminator must match too
    if (data_ == nullptr || static_cast<size_t>(remaining()) < len) return false;
    if (std::memcmp(data_ + position_, text, len) != 0) return false;
    position_ += static_cast<int32_t>(len);
    return true;
}

uint16_t ByteReader::readU16BE()
{
    // Bounded: a missing byte reads as 0 and sets the end flag; the position stays at the end.
    const uint16_t hi = readByte();
    const uint16_t lo = readByte();
    return static_cast<uint16_t>(hi << 8 | lo);
}

uint8_t ByteReader::readByte()
{
    if (data_ == nullptr || position_ >= size_) {
        endFlag_ = true;
        return 0;
    }
    return data_[position_++];
}

void ByteReader::skip(int32_t n)
{
    if (n <= 0) return;
    if (n > remaining()) {
        position_ = size_;
        endFlag_ = true;
        return;
    }
    position_ += n;
}

const uint8_t* ByteReader::current() const { return data_ ? data_ + position_ : nullptr; }

// platform/version_table.cpp — finds ".travo_version" through the section
// headers of a 64-bit little-endian ELF file and splits it into pairs.
//
// ELF64 header fields used (little-endian): 0 4 magic 7F 'E' 'L' 'F' |
// 4 1 class (2 = 64-bit) | 5 1 data (1 = little-endian) | 40 8 e_shoff |
// 58 2 e_shentsize | 60 2 e_shnum | 62 2 e_shstrndx.  Section header:
// 0 4 sh_name | 24 8 sh_offset | 32 8 sh_size.
#include "platform/version_table.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

std::uint64_t le(const unsigned char *p, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Reads size bytes at offset into out; false when the file is too short.
bool read_at(std::ifstream &in, std::uint64_t file_size, std::uint64_t offset, std::uint64_t size,
             std::vector<unsigned char> &out)
{
    if (offset > file_size || size > file_size - offset)
        return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uint64_t>(in.gcount()) == size;
}

}  // namespace

bool platform_read_version_table(const char *path, VersionTable &table)
{
    table.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::uint64_t file_size = static_cast<std::uint64_t>(in.tellg());

    // -- ELF header --
    std::vector<unsigned char> h;
    if (!read_at(in, file_size, 0, 64, h))
        return false;
    if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[4] != 2 || h[5] != 1)
        return false;
    std::uint64_t shoff = le(&h[40], 8);
    std::uint64_t shentsize = le(&h[58], 2);
    std::uint64_t shnum = le(&h[60], 2);
    std::uint64_t shstrndx = le(&h[62], 2);
    if (shentsize < 64 || shnum == 0 || shstrndx >= shnum)
        return false;

    // -- section headers and their name table --
    std::vector<unsigned char> sh;
    if (!read_at(in, file_size, shoff, shentsize * shnum, sh))
        return false;
    auto field = [&](std::uint64_t i, int at, int n) { return le(&sh[i * shentsize + at], n); };
    std::vector<unsigned char> names;
    if (!read_at(in, file_size, field(shstrndx, 24, 8), field(shstrndx, 32, 8), names))
        return false;

    // -- the version section --
    const std::size_t wanted = std::strlen(PLATFORM_VERSION_SECTION);
    for (std::uint64_t i = 0; i < shnum; ++i) {
        std::uint64_t name = field(i, 0, 4);
        if (name + wanted + 1 > names.size() ||
            std::memcmp(&names[name], PLATFORM_VERSION_SECTION, wanted + 1) != 0)
            continue;
        std::vector<unsigned char> data;
        if (!read_at(in, file_size, field(i, 24, 8), field(i, 32, 8), data))
            return false;
        // Pairs of zero-terminated texts; NUL bytes between pairs are padding.
        std::size_t p = 0;
        auto text = [&]() {
            std::string s;
            while (p < data.size() && data[p] != 0)
                s += static_cast<char>(data[p++]);
            ++p;
            return s;
        };
        while (p < data.size()) {
            if (data[p] == 0) {
                ++p;
                continue;
            }
            std::string key = text();
            if (p > data.size())
                break;
            std::string value = text();
            table.emplace_back(std::move(key), std::move(value));
        }
        return true;
    }
    return false;
}

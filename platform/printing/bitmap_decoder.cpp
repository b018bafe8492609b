// platform/printing/bitmap_decoder.cpp — header reading, the bounds of every
// part of the block, and the pixel decoders.
//
// Every size is formed in 64 bits from the header's fields and compared with
// the block before a byte is read, so that no field of a damaged file can
// make the decoder read outside the block or allocate without limit.
#include "platform/printing/bitmap_decoder.h"


#include <bit>

namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

struct Layout {
    std::int64_t header_size = 0;
    std::int64_t width = 0, height = 0;   // height > 0; top_down tells the row order
    bool top_down = false;
    int bit_count = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t masks[3] = {0, 0, 0};   // red, green, blue of 16 and 32 bits
    std::int64_t palette_offset = 0;      // first colour-table entry
    std::int64_t palette_entries = 0;
    int entry_bytes = 4;
    std::int64_t bits_offset = 0;         // usual place of the pixel data
};

std::uint32_t u32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t u16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A mask is usable when its set bits are one contiguous run (or none).
bool contiguous(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Reads and checks the header, masks and colour table; false for a form the
// decoder does not draw or a part beyond the block.
bool read_layout(const unsigned char *b, std::size_t size, Layout &L)
{
    const auto n = static_cast<std::int64_t>(size);
    if (n < 12)
        return false;   // not even a core header
    L.header_size = u32(b);
    if (L.header_size == 12) {
        L.width = u16(b + 4);
        L.height = u16(b + 6);
        L.bit_count = u16(b + 10);
        L.entry_bytes = 3;
    } else if (L.header_size >= 16 && L.header_size <= n) {
        L.width = static_cast<std::int32_t>(u32(b + 4));
        std::int64_t h = static_cast<std::int32_t>(u32(b + 8));
        L.top_down = h < 0;
        L.height = h < 0 ? -h : h;
        L.bit_count = u16(b + 14);
        L.compression = L.header_size >= 20 ? u32(b + 16) : kRgb;
        L.entry_bytes = 4;
    } else {
        return false;   // header size 0 to 11, 13 to 15, or beyond the block
    }
    if (L.width <= 0 || L.height <= 0)
        return false;   // no pixels
    if (L.width > kBitmapPixelLimit || L.width * L.height > kBitmapPixelLimit)
        return false;   // beyond the pixel limit

    // -- bit count and compression --
    switch (L.compression) {
    case kRgb:
        if (L.bit_count != 1 && L.bit_count != 4 && L.bit_count != 8 && L.bit_count != 16 && L.bit_count != 24 &&
            L.bit_count != 32)
            return false;
        if (L.bit_count == 16)
            L.masks[0] = 0x7C00, L.masks[1] = 0x03E0, L.masks[2] = 0x001F;
        if (L.bit_count == 32)
            L.masks[0] = 0xFF0000, L.masks[1] = 0xFF00, L.masks[2] = 0xFF;
        break;
    case kRle8:
        if (L.bit_count != 8 || L.top_down)
            return false;
        break;
    case kRle4:
        if (L.bit_count != 4 || L.top_down)
            return false;
        break;
    case kBitFields:
        if (L.bit_count != 16 && L.bit_count != 32)
            return false;
        break;
    default:
        return false;
    }

    // -- masks: after a 40-byte header, inside longer ones --
    L.palette_offset = L.header_size;
    if (L.compression == kBitFields) {
        if (L.header_size == 40) {
            if (n < 52)
                return false;   // masks beyond the block
            L.palette_offset = 52;
        } else if (L.header_size < 52) {
            return false;   // no room for the masks
        }
        for (int k = 0; k < 3; ++k) {
            L.masks[k] = u32(b + 40 + 4 * k);
            if (!contiguous(L.masks[k]))
                return false;
        }
    }

    // -- colour table --
    std::int64_t used = L.header_size >= 36 ? u32(b + 32) : 0;
    if (used != 0)
        L.palette_entries = used;
    else if (L.bit_count == 1 || L.bit_count == 4 || L.bit_count == 8)
        L.palette_entries = std::int64_t{1} << L.bit_count;
    L.bits_offset = L.palette_offset + L.palette_entries * L.entry_bytes;
    return L.bits_offset <= n;   // colour table within the block
}

// Colour-table entry i as RGB; black beyond the table.
void palette_colour(const unsigned char *b, const Layout &L, std::int64_t i, std::uint8_t *rgb)
{
    if (i >= L.palette_entries) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    const unsigned char *e = b + L.palette_offset + i * L.entry_bytes;   // blue, green, red
    rgb[0] = e[2];
    rgb[1] = e[1];
    rgb[2] = e[0];
}

// The 8-bit value of one mask's field.
std::uint8_t field(std::uint32_t pixel, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
        return static_cast<std::uint8_t>(v >> (bits - 8));
    std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

std::int64_t row_bytes(const Layout &L)
{
    return (L.width * L.bit_count + 31) / 32 * 4;
}

// Uncompressed and bit-field rows.
void decode_rows(const unsigned char *b, const Layout &L, std::int64_t bits, DecodedBitmap &out)
{
    std::int64_t stride = row_bytes(L);
    for (std::int64_t r = 0; r < L.height; ++r) {
        const unsigned char *row = b + bits + r * stride;
        std::int64_t y = L.top_down ? r : L.height - 1 - r;
        std::uint8_t *px = out.rgb.data() + y * L.width * 3;
        for (std::int64_t x = 0; x < L.width; ++x, px += 3) {
            switch (L.bit_count) {
            case 1: palette_colour(b, L, (row[x / 8] >> (7 - x % 8)) & 1, px); break;
            case 4: palette_colour(b, L, (row[x / 2] >> (x % 2 ? 0 : 4)) & 15, px); break;
            case 8: palette_colour(b, L, row[x], px); break;
            case 24:
                px[0] = row[3 * x + 2];
                px[1] = row[3 * x + 1];
                px[2] = row[3 * x];
                break;
            default: {
                std::uint32_t p = L.bit_count == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
                px[0] = field(p, L.masks[0]);
                px[1] = field(p, L.masks[1]);
                px[2] = field(p, L.masks[2]);
            }
            }
        }
    }
}

// Walks run-length data from bits; with out set, it also paints the
// pixels.  False when a run leaves its row, the rows or the block.
bool walk_run_lengths(const unsigned char *b, std::int64_t n, const Layout &L, std::int64_t bits,
                      DecodedBitmap *out)
{
    const bool four = L.compression == kRle4;
    std::int64_t x = 0, r = 0;   // r counts rows from the bottom
    auto put = [&](std::int64_t index) {
        if (out)
            palette_colour(b, L, index, out->rgb.data() + ((L.height - 1 - r) * L.width + x) * 3);
        ++x;
    };
    std::int64_t p = bits;
    while (p < n) {   // data that end at a command boundary end the picture
        if (p + 2 > n)
            return false;   // a command cut by the end of the block
        std::int64_t count = b[p];
        unsigned char second = b[p + 1];
        p += 2;
        if (count > 0) {   // a run of one index (two alternating for 4 bits)
            if (r >= L.height || x + count > L.width)
                return false;
            for (std::int64_t k = 0; k < count; ++k)
                put(four ? (k % 2 ? second & 15 : second >> 4) : second);
        } else if (second == 0) {   // end of line
            x = 0;
            ++r;
        } else if (second == 1) {   // end of picture
            return true;
        } else if (second == 2) {   // move by (dx, dy)
            if (p + 2 > n)
                return false;
            x += b[p];
            r += b[p + 1];
            p += 2;
            if (x > L.width || r > L.height)
                return false;
        } else {   // a literal run of 'second' indices, padded to 16 bits
            std::int64_t m = second;
            std::int64_t bytes = four ? (m + 1) / 2 : m;
            bytes += bytes % 2;
            if (p + bytes > n)
                return false;
            if (r >= L.height || x + m > L.width)
                return false;
            for (std::int64_t k = 0; k < m; ++k)
                put(four ? (k % 2 ? b[p + k / 2] & 15 : b[p + k / 2] >> 4) : b[p + k]);
            p += bytes;
        }
    }
    return true;
}

// Checks that the pixel data from bits fit the block.
bool pixels_fit(const unsigned char *b, std::int64_t n, const Layout &L, std::int64_t bits)
{
    if (bits < L.bits_offset || bits > n)
        return false;
    if (L.compression == kRle8 || L.compression == kRle4)
        return walk_run_lengths(b, n, L, bits, nullptr);
    return row_bytes(L) * L.height <= n - bits;
}

}  // namespace

bool bitmap_check(const unsigned char *packed, std::size_t size)
{
    Layout L;
    return packed && read_layout(packed, size, L) &&
           pixels_fit(packed, static_cast<std::int64_t>(size), L, L.bits_offset);
}

std::int64_t bitmap_bits_offset(const unsigned char *packed, std::size_t size)
{
    Layout L;
    if (!packed || !read_layout(packed, size, L))
        return -1;
    return L.bits_offset;
}

bool bitmap_decode(const unsigned char *packed, std::size_t size, std::size_t bits_offset, DecodedBitmap &out)
{
    Layout L;
    const auto n = static_cast<std::int64_t>(size);
    const auto bits = static_cast<std::int64_t>(bits_offset);
    if (!packed || !read_layout(packed, size, L) || !pixels_fit(packed, n, L, bits))
        return false;
    DecodedBitmap picture;
    picture.width = static_cast<int>(L.width);
    picture.height = static_cast<int>(L.height);
    picture.top_down = L.top_down;
    picture.rgb.assign(static_cast<std::size_t>(L.width * L.height * 3), 0);
    if (L.compression == kRle8 || L.compression == kRle4) {
        for (std::int64_t i = 0; i < L.width * L.height; ++i)
            palette_colour(packed, L, 0, picture.rgb.data() + 3 * i);
        walk_run_lengths(packed, n, L, bits, &picture);
    } else {
        decode_rows(packed, L, bits, picture);
    }
    out = std::move(picture);
    return true;
}

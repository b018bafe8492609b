// platform/printing/bitmap_decoder.h — the printer's decoder of packed
// bitmaps (a bitmap file without its 14-byte file header).
//
// Forms drawn: the 12-byte core header (16-bit sizes, 3-byte colour table)
// and the 16-byte and longer info headers (signed 32-bit sizes, a negative
// height meaning rows stored top-down, 4-byte colour table); 1, 4 and 8 bits
// per pixel through the colour table, 16, 24 and 32 bits direct, 16 and 32
// bits with bit-field masks (after a 40-byte header, inside longer ones),
// run-length data of 8 and 4 bits.  Rows are padded to 4 bytes.  A header,
// colour table, masks or pixel data that do not fit the block, run-length
// data that leave their rows or the block, any other form, a width or height
// of 0 and more pixels than kBitmapPixelLimit make the bitmap unreadable.
// Pixels a run-length picture leaves out take colour-table entry 0; a colour
// index beyond the colour table is black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The most pixels (width x height) a picture may have: 2^24, so that a
// picture never needs more than 48 MB as RGB samples.
constexpr std::int64_t kBitmapPixelLimit = 16777216;

struct DecodedBitmap {
    int width = 0, height = 0;            // pixels
    bool top_down = false;                // the rows were stored top row first
    std::vector<std::uint8_t> rgb;        // width x height x 3, top row first
};

// True when the decoder can draw the packed bitmap of size bytes with its
// pixel data at the usual place (after the header, masks and colour table).
bool bitmap_check(const unsigned char *packed, std::size_t size);

// The byte offset of the pixel data in a packed bitmap the check accepts
// (header, bit-field masks after a 40-byte header, colour table); -1 when
// the header cannot be read.
std::int64_t bitmap_bits_offset(const unsigned char *packed, std::size_t size);

// Decodes the packed bitmap of size bytes with its pixel data at
// bits_offset, which must not lie before the end of its colour table; false
// (out unchanged) when it cannot be drawn.
bool bitmap_decode(const unsigned char *packed, std::size_t size, std::size_t bits_offset, DecodedBitmap &out);

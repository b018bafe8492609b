// tests/support/bitmap_bytes.h — bitmap files built byte by byte for the
// tests of the bitmap decoder and of imageout.
//
// A two-colour picture is given as rows of '0' and '1' (top row first);
// colour 0 is red, colour 1 blue.  It can be stored in every form the
// printer draws, so that each form must decode to the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BitmapForm {
    bits1, bits4, bits8, bits16, bits24, bits32,   // 40-byte header, rows bottom-up
    fields16, fields32,                            // bit-field masks after a 40-byte header
    fields32_v4,                                   // bit-field masks inside a 108-byte header
    rle8, rle4,                                    // run-length data (runs and literal runs)
    top_down,                                      // 24 bits, negative height
    core1, core4, core24                           // 12-byte header
};

// The packed bitmap (the file without its 14-byte file header).
std::string packed_bitmap(const std::vector<std::string> &rows, BitmapForm form);

// The file: "BM", the file size, two reserved words and the pixel offset.
std::string bitmap_file(const std::string &packed);

// A solid picture of w x h pixels of one colour (0xRRGGBB) in 24 bits.
std::string solid_bitmap_file(int width, int height, std::uint32_t rgb);

// Little-endian field writers for damaging a header in place.
void put_u32(std::string &bytes, std::size_t at, std::uint32_t v);
void put_u16(std::string &bytes, std::size_t at, std::uint16_t v);

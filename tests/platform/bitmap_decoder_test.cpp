// The printer's bitmap decoder: every stored form of one two-colour picture
// decodes to the same pixels, and damaged or unsupported blocks are refused
// before a byte outside them is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printing/bitmap_decoder.h"
#include "support/bitmap_bytes.h"

namespace {

const std::vector<std::string> kPicture = {"0011100", "0110010", "1100001"};   // 7 x 3, top row first

const unsigned char *bytes(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

// The expected RGB of the picture: '0' red, '1' blue.
std::vector<std::uint8_t> expected_rgb(const std::vector<std::string> &rows)
{
    std::vector<std::uint8_t> rgb;
    for (const std::string &row : rows)
        for (char c : row) {
            rgb.push_back(c == '0' ? 255 : 0);
            rgb.push_back(0);
            rgb.push_back(c == '0' ? 0 : 255);
        }
    return rgb;
}

}  // namespace

TEST(BitmapDecoder, EveryFormOfOnePictureDecodesAlike)
{
    const struct {
        const char *name;
        BitmapForm form;
    } forms[] = {{"1 bit", BitmapForm::bits1},          {"4 bits", BitmapForm::bits4},
                 {"8 bits", BitmapForm::bits8},         {"16 bits", BitmapForm::bits16},
                 {"24 bits", BitmapForm::bits24},       {"32 bits", BitmapForm::bits32},
                 {"16-bit fields", BitmapForm::fields16}, {"32-bit fields", BitmapForm::fields32},
                 {"fields in a 108-byte header", BitmapForm::fields32_v4},
                 {"run-length 8", BitmapForm::rle8},   {"run-length 4", BitmapForm::rle4},
                 {"top-down", BitmapForm::top_down},   {"core 1 bit", BitmapForm::core1},
                 {"core 4 bits", BitmapForm::core4},   {"core 24 bits", BitmapForm::core24}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        std::string packed = packed_bitmap(kPicture, f.form);
        ASSERT_TRUE(bitmap_check(bytes(packed), packed.size()));
        std::int64_t bits = bitmap_bits_offset(bytes(packed), packed.size());
        DecodedBitmap d;
        ASSERT_TRUE(bitmap_decode(bytes(packed), packed.size(), static_cast<std::size_t>(bits), d));
        EXPECT_EQ(d.width, 7);
        EXPECT_EQ(d.height, 3);
        EXPECT_EQ(d.top_down, f.form == BitmapForm::top_down);
        EXPECT_EQ(d.rgb, expected_rgb(kPicture));
    }
}

TEST(BitmapDecoder, DamagedAndUnsupportedBlocksAreRefused)
{
    const std::string rgb24 = packed_bitmap(kPicture, BitmapForm::bits24);
    const std::string pal8 = packed_bitmap(kPicture, BitmapForm::bits8);
    const std::string fields = packed_bitmap(kPicture, BitmapForm::fields32);
    const std::string rle8 = packed_bitmap(kPicture, BitmapForm::rle8);
    auto with_u32 = [](std::string s, std::size_t at, std::uint32_t v) { put_u32(s, at, v); return s; };
    auto with_u16 = [](std::string s, std::size_t at, std::uint16_t v) { put_u16(s, at, v); return s; };
    auto cut = [](const std::string &s, std::size_t n) { return s.substr(0, n); };

    // A run-length picture whose first run is longer than its row.
    std::string long_run = rle8;
    long_run[40 + 8] = 8;
    // Run-length data of a huge picture that fit in a few bytes.
    std::string huge = cut(rle8, 48) + std::string("\0\1", 2);
    put_u32(huge, 4, 5000);
    put_u32(huge, 8, 5000);
    // The same picture at exactly the pixel limit is drawn.
    std::string at_limit = huge;
    put_u32(at_limit, 4, 4096);
    put_u32(at_limit, 8, 4096);
    ASSERT_TRUE(bitmap_check(bytes(at_limit), at_limit.size()));

    const struct {
        const char *name;
        std::string block;
    } cases[] = {
        {"header size 13", with_u32(rgb24, 0, 13)},
        {"header size beyond the block", with_u32(rgb24, 0, 4000)},
        {"shorter than a core header", cut(rgb24, 11)},
        {"colour table beyond the block", cut(pal8, 40 + 255 * 4)},
        {"colours used beyond the block", with_u32(pal8, 32, 100000)},
        {"masks beyond the block", cut(fields, 46)},
        {"bit fields with a 48-byte header", with_u32(fields, 0, 48)},
        {"pixel rows beyond the block", cut(rgb24, rgb24.size() - 1)},
        {"run-length data past its row", long_run},
        {"run-length command cut by the block end", cut(rle8, 40 + 8 + 8 + 1)},
        {"run-length top-down", with_u32(rle8, 8, static_cast<std::uint32_t>(-3))},
        {"run-length beyond the pixel limit", huge},
        {"bit count 2", with_u16(pal8, 14, 2)},
        {"compression 5", with_u32(rgb24, 16, 5)},
        {"width 0", with_u32(rgb24, 4, 0)},
        {"height 0", with_u32(rgb24, 8, 0)},
        {"negative width", with_u32(rgb24, 4, static_cast<std::uint32_t>(-7))},
        {"split mask", with_u32(fields, 40, 0x00F0F000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(bitmap_check(bytes(c.block), c.block.size()));
        DecodedBitmap d;
        EXPECT_FALSE(bitmap_decode(bytes(c.block), c.block.size(), 40, d));
        EXPECT_TRUE(d.rgb.empty());
    }
}

TEST(BitmapDecoder, PixelsBeforeTheirPlaceAreRefusedAndMissingRunsTakeEntryZero)
{
    const std::string pal8 = packed_bitmap(kPicture, BitmapForm::bits8);
    DecodedBitmap d;
    // pixel data inside the colour table
    EXPECT_FALSE(bitmap_decode(bytes(pal8), pal8.size(), 40 + 16, d));

    // A run-length picture that only ends its first line: all red (entry 0),
    // a colour index beyond a two-entry table is black.
    std::string rle = packed_bitmap(kPicture, BitmapForm::rle8).substr(0, 48);
    rle += std::string("\1\7\0\0\0\1", 6);
    ASSERT_TRUE(bitmap_decode(bytes(rle), rle.size(), 48, d));
    EXPECT_EQ(d.rgb[0], 255);                         // top row: left out, entry 0
    const std::size_t bottom = static_cast<std::size_t>(2 * 7 * 3);
    EXPECT_EQ(d.rgb[bottom], 0);                      // bottom row, first pixel: index 7, black
    EXPECT_EQ(d.rgb[bottom + 2], 0);
    EXPECT_EQ(d.rgb[bottom + 3], 255);                // second pixel left out: red
}

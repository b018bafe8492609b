// tests/support/bitmap_bytes.cpp — the encoders of every bitmap form.
#include "bitmap_bytes.h"

namespace {

// Colour 0 is red and colour 1 is blue, stored as R, G, B. In the picture rows the character '1'
// picks blue and any other character red. The palettes come from these arrays, while packed_bitmap
// spells out the same two colours again as direct pixel values, so the two places must agree.
const unsigned char kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255};

void add_u32(std::string &s, std::uint32_t v)
{
    // Shifting writes the low byte first whatever the byte order of the host, as the bitmap format
    // needs: 2835 (0x0B13) becomes 13 0B 00 00.
    for (int k = 0; k < 4; ++k)
        s.push_back(static_cast<char>(v >> (8 * k)));
}

void add_u16(std::string &s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

// The 40-byte header (the first 40 bytes of longer ones).
std::string info_header(std::uint32_t size, int width, int height, int bits, std::uint32_t compression,
                        std::uint32_t used)
{
    std::string h;
    add_u32(h, size);
    add_u32(h, static_cast<std::uint32_t>(width));
    // A negative height survives the cast as two's complement: -2 is written as 0xFFFFFFFE, which
    // a reader takes back as -2 and so as rows stored top first.
    add_u32(h, static_cast<std::uint32_t>(height));
    add_u16(h, 1);
    add_u16(h, static_cast<std::uint16_t>(bits));
    add_u32(h, compression);
    add_u32(h, 0);   // image size
    add_u32(h, 2835);
    add_u32(h, 2835);
    // By the format, 0 here means the full table for the bit count, 256 entries at 8 bits. A
    // shorter table must give its real count, or the reader would take pixel bytes for palette
    // entries.
    add_u32(h, used);
    add_u32(h, 0);
    return h;
}

// Entries are stored B, G, R, with a fourth zero byte for the 40-byte header and without it for
// the 12-byte one. Entries from 2 on repeat red, as no pixel uses them.
std::string palette(int entries, int entry_bytes)
{
    std::string p;
    for (int i = 0; i < entries; ++i) {
        const unsigned char *c = i == 0 ? kRed : i == 1 ? kBlue : kRed;
        p.push_back(static_cast<char>(c[2]));
        p.push_back(static_cast<char>(c[1]));
        p.push_back(static_cast<char>(c[0]));
        if (entry_bytes == 4)
            p.push_back('\0');
    }
    return p;
}

// Rows packed at a bit count, bottom row first unless top_down; each row
// padded to 4 bytes.  'direct' gives the pixel value of colour 0 and 1.
std::string rows_bytes(const std::vector<std::string> &rows, int bits, bool top_down, const std::uint32_t *direct)
{
    // The first row sets the width for all, so there must be at least one row and none may be
    // shorter than it.
    const int w = static_cast<int>(rows[0].size());
    // Rounds the row's bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, so 12 bytes for 9 bytes of colour.
    const int stride = (w * bits + 31) / 32 * 4;
    std::string out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string &row = top_down ? rows[k] : rows[rows.size() - 1 - k];
        std::string r(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < w; ++x) {
            int index = row[static_cast<std::size_t>(x)] == '1';
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 9 goes to byte 1, shift 6. The OR
            // keeps the pixels already packed into that byte; the 4-bit case likewise fills the
            // high half first.
            case 1: r[x / 8] = static_cast<char>(r[x / 8] | (index << (7 - x % 8))); break;
            case 4: r[x / 2] = static_cast<char>(r[x / 2] | (index << (x % 2 ? 0 : 4))); break;
            case 8: r[x] = static_cast<char>(index); break;
            default: {
                // Only bit counts of 16 and more get here, so 'direct' may be null for the palette
                // forms.
                std::uint32_t v = direct[index];
                for (int b = 0; b < bits / 8; ++b)
                    r[static_cast<std::size_t>(x * bits / 8 + b)] = static_cast<char>(v >> (8 * b));
            }
            }
        }
        out += r;
    }
    return out;
}

// Run-length rows, bottom row first: even rows as runs, odd rows as one
// literal run where the row is long enough, then end of line; end of picture.
std::string run_length_bytes(const std::vector<std::string> &rows, bool four)
{
    std::string out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string &row = rows[rows.size() - 1 - k];
        const std::size_t w = row.size();
        // A literal run needs at least 3 pixels because the codes 0 0, 0 1 and 0 2 mean end of
        // line, end of picture and a position jump. Its count is one byte, so rows wider than 255
        // fall back to runs.
        if (k % 2 == 1 && w >= 3 && w <= 255) {
            out.push_back('\0');
            // The count is in pixels, also at 4 bits, where two pixels share a byte.
            out.push_back(static_cast<char>(w));
            std::string lit;
            for (std::size_t x = 0; x < w; ++x) {
                int index = row[x] == '1';
                if (!four)
                    lit.push_back(static_cast<char>(index));
                else if (x % 2 == 0)
                    lit.push_back(static_cast<char>(index << 4));
                else
                    lit.back() = static_cast<char>(lit.back() | index);
            }
            // Literal data must end on a 16-bit boundary: 5 pixels at 4 bits take 3 bytes and get
            // one more.
            if (lit.size() % 2)
                lit.push_back('\0');
            out += lit;
        } else {
            for (std::size_t x = 0; x < w;) {
                std::size_t run = 1;
                // The run count is one byte, so 300 equal pixels become runs of 255 and 45.
                while (x + run < w && row[x + run] == row[x] && run < 255)
                    ++run;
                int index = row[x] == '1';
                out.push_back(static_cast<char>(run));
                // At 4 bits a run alternates between the two halves of this byte, so both hold the
                // same index to give one solid colour.
                out.push_back(static_cast<char>(four ? (index << 4 | index) : index));
                x += run;
            }
        }
        out.push_back('\0');
        out.push_back('\0');   // end of line
    }
    out.push_back('\0');
    out.push_back('\1');   // end of picture
    return out;
}

}  // namespace

// Overwrites four bytes in place, low byte first, without changing the length; the string must
// already reach at + 4, since the indexing is not checked.
void put_u32(std::string &bytes, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
}

void put_u16(std::string &bytes, std::size_t at, std::uint16_t v)
{
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// Builds header, then palette or masks, then pixels, without the 14-byte file header that
// bitmap_file puts in front. The rows must not be empty.
std::string packed_bitmap(const std::vector<std::string> &rows, BitmapForm form)
{
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    // Red fills the top five colour bits (10 to 14) and blue the lowest five; bit 15 is unused.
    const std::uint32_t rgb555[2] = {0x7C00, 0x001F};
    const std::uint32_t rgb565[2] = {0xF800, 0x001F};
    const std::uint32_t bgr24[2] = {0xFF0000, 0x0000FF};          // stored as B, G, R bytes
    const std::uint32_t xrgb[2] = {0xFF0000, 0x0000FF};
    const std::uint32_t rgbx[2] = {0xFF000000u, 0x0000FF00u};     // masks R FF000000, G 00FF0000, B 0000FF00
    std::string masks565, masks_rgbx;
    add_u32(masks565, 0xF800);
    add_u32(masks565, 0x07E0);
    add_u32(masks565, 0x001F);
    add_u32(masks_rgbx, 0xFF000000u);
    add_u32(masks_rgbx, 0x00FF0000u);
    add_u32(masks_rgbx, 0x0000FF00u);
    switch (form) {
    case BitmapForm::bits1: return info_header(40, w, h, 1, 0, 0) + palette(2, 4) + rows_bytes(rows, 1, false, nullptr);
    case BitmapForm::bits4: return info_header(40, w, h, 4, 0, 2) + palette(2, 4) + rows_bytes(rows, 4, false, nullptr);
    case BitmapForm::bits8: return info_header(40, w, h, 8, 0, 0) + palette(256, 4) + rows_bytes(rows, 8, false, nullptr);
    case BitmapForm::bits16: return info_header(40, w, h, 16, 0, 0) + rows_bytes(rows, 16, false, rgb555);
    case BitmapForm::bits24: return info_header(40, w, h, 24, 0, 0) + rows_bytes(rows, 24, false, bgr24);
    case BitmapForm::bits32: return info_header(40, w, h, 32, 0, 0) + rows_bytes(rows, 32, false, xrgb);
    // Compression 3 says that three colour masks, in the order R, G, B, follow the 40-byte header
    // and tell how to split a pixel.
    case BitmapForm::fields16: return info_header(40, w, h, 16, 3, 0) + masks565 + rows_bytes(rows, 16, false, rgb565);
    case BitmapForm::fields32: return info_header(40, w, h, 32, 3, 0) + masks_rgbx + rows_bytes(rows, 32, false, rgbx);
    case BitmapForm::fields32_v4: {
        std::string header = info_header(108, w, h, 32, 3, 0) + masks_rgbx;
        // Here the masks lie inside the longer header, at bytes 40 to 51; the remaining 56 bytes,
        // the alpha mask among them, are zero.
        header.resize(108, '\0');
        return header + rows_bytes(rows, 32, false, rgbx);
    }
    case BitmapForm::rle8: return info_header(40, w, h, 8, 1, 2) + palette(2, 4) + run_length_bytes(rows, false);
    case BitmapForm::rle4: return info_header(40, w, h, 4, 2, 2) + palette(2, 4) + run_length_bytes(rows, true);
    // The negative height and the top_down flag belong together: with only one of them the picture
    // would come out upside down.
    case BitmapForm::top_down: return info_header(40, w, -h, 24, 0, 0) + rows_bytes(rows, 24, true, bgr24);
    case BitmapForm::core1:
    case BitmapForm::core4:
    case BitmapForm::core24: {
        int bits = form == BitmapForm::core1 ? 1 : form == BitmapForm::core4 ? 4 : 24;
        std::string c;
        // The 12-byte header is this size field and four 16-bit fields, so width and height are
        // cut to 16 bits.
        add_u32(c, 12);
        add_u16(c, static_cast<std::uint16_t>(w));
        add_u16(c, static_cast<std::uint16_t>(h));
        add_u16(c, 1);
        add_u16(c, static_cast<std::uint16_t>(bits));
        // This header has no count of used colours, so the table must be full: 16 entries of 3
        // bytes at 4 bits.
        if (bits != 24)
            c += palette(1 << bits, 3);
        return c + rows_bytes(rows, bits, false, bgr24);
    }
    }
    return "";
}

std::string bitmap_file(const std::string &packed)
{
    std::string f = "BM";
    // The total counts the 14 bytes written here: 2 for the letters and three 4-byte fields.
    add_u32(f, static_cast<std::uint32_t>(14 + packed.size()));
    add_u32(f, 0);
    add_u32(f, 14);   // the offset field is not used by the readers
    return f + packed;
}

// The colour is given as 0xRRGGBB and stored low byte first, which yields the B, G, R order of
// 24-bit pixels. All rows are equal, so one is built and repeated, and the row order does not
// matter.
std::string solid_bitmap_file(int width, int height, std::uint32_t rgb)
{
    std::string packed = info_header(40, width, height, 24, 0, 0);
    // Pads the row to 4 bytes: a width of 5 gives 15 bytes of colour and a stride of 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
        row[static_cast<std::size_t>(3 * x)] = static_cast<char>(rgb & 0xFF);
        row[static_cast<std::size_t>(3 * x + 1)] = static_cast<char>((rgb >> 8) & 0xFF);
        row[static_cast<std::size_t>(3 * x + 2)] = static_cast<char>((rgb >> 16) & 0xFF);
    }
    for (int y = 0; y < height; ++y)
        packed += row;
    return bitmap_file(packed);
}

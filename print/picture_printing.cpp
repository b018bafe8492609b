// print/picture_printing.cpp — imageout's print step, the reading of bitmap
// files and the placement of each picture on its page.
//
// A bitmap is read whole and must pass the printer's decoder before it is
// drawn, so that no field of a damaged file can make the printing read
// outside the block.  A page is landscape when it is wider than tall (in
// mm): the picture fills the width and is centred when it would not leave
// 27 mm of height; on other pages it lies 20 mm from the left and 7 mm from
// the right edge of the printable area with its bottom on the area's
// bottom, and a picture too tall for the page is fitted to its height and
// centred.  A document is always ended, with the pages printed so far.
#include "print/picture_printing.h"

#include "common/strings.h"
#include "platform/printing/bitmap_decoder.h"
#include "print/print_frame.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

static std::uint32_t read_u32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

static std::uint16_t read_u16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A pixel count from a floating-point value, truncated and held within int
// (the layout is formed in floating point, where the integer divisions of
// the layout are exact, so that no picture size can overflow it).
static int to_pixels(double v)
{
    if (!(v > INT_MIN))
        return INT_MIN;
    if (v >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}

std::uint32_t dib_header_size(const unsigned char *dib)
{
    return read_u32(dib);
}

std::int32_t dib_width(const unsigned char *dib)
{
    return dib_header_size(dib) == 12 ? read_u16(dib + 4) : static_cast<std::int32_t>(read_u32(dib + 4));
}

std::int32_t dib_height(const unsigned char *dib)
{
    return dib_header_size(dib) == 12 ? read_u16(dib + 6) : static_cast<std::int32_t>(read_u32(dib + 8));
}

static int dib_bit_count(const unsigned char *dib)
{
    return dib_header_size(dib) == 12 ? read_u16(dib + 10) : read_u16(dib + 14);
}

static std::uint32_t dib_compression(const unsigned char *dib)
{
    return dib_header_size(dib) >= 20 ? read_u32(dib + 16) : 0;
}

std::int64_t dib_palette_entries(const unsigned char *dib)
{
    if (dib_header_size(dib) >= 36) {
        std::uint32_t used = read_u32(dib + 32);
        if (used != 0)
            return used;
    }
    switch (dib_bit_count(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::int64_t dib_palette_bytes(const unsigned char *dib)
{
    return dib_palette_entries(dib) * (dib_header_size(dib) == 12 ? 3 : 4);
}

const unsigned char *dib_bits(const unsigned char *dib)
{
    std::int64_t masks = dib_header_size(dib) == 40 && dib_compression(dib) == 3 ? 12 : 0;   // bit fields
    return dib + dib_header_size(dib) + masks + dib_palette_bytes(dib);
}

std::vector<unsigned char> read_dib_file(const std::string &path)
{
    std::vector<unsigned char> none;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return none;
    struct stat st;
    unsigned char file_header[14];
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode) || std::fread(file_header, 1, 14, f) != 14 ||
        file_header[0] != 'B' || file_header[1] != 'M') {
        std::fclose(f);
        return none;
    }
    // -- the file size of the header: room for a core header, and no more than the file --
    const std::int64_t file_size = read_u32(file_header + 2);
    if (file_size < 26 || file_size > static_cast<std::int64_t>(st.st_size)) {
        std::fclose(f);
        return none;
    }
    std::vector<unsigned char> block(static_cast<std::size_t>(file_size - 14));
    for (std::size_t done = 0; done < block.size();) {
        std::size_t piece = std::min<std::size_t>(32768, block.size() - done);
        if (std::fread(block.data() + done, 1, piece, f) != piece) {
            std::fclose(f);
            return none;
        }
        done += piece;
    }
    std::fclose(f);
    const std::uint32_t header = dib_header_size(block.data());
    if (header < 12 || (header > 12 && header < 16))
        return none;
    if (!bitmap_check(block.data(), block.size()))
        return none;   // the printer could not draw it
    return block;
}

PicturePageLayout picture_page_layout(std::int64_t width, std::int64_t height, int hres, int vres, int hsize,
                                      int vsize)
{
    PicturePageLayout P;
    const int ppmm = vsize > 0 ? vres / vsize : 0;
    const int m20 = ppmm * 20, m7 = ppmm * 7;
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    double l = 0;
    int bottom = 0;
    if (hsize > vsize) {   // landscape
        const double r = std::trunc(hres / aspect);
        if (r + m7 + m20 > vres) {
            l = vres - m7 - m20;
            P.x = to_pixels(std::trunc((hres - std::trunc(aspect * l)) / 2));
        } else {
            l = r;
            P.x = 0;
        }
        bottom = vres - m7;
    } else {
        const int picture_width = hres - m7 - m20;
        P.x = m20;
        l = std::trunc(picture_width / aspect);
        if (l > vres) {   // too tall: fitted to the page's height and centred
            l = vres;
            P.x = to_pixels(m20 + std::trunc((picture_width - std::trunc(aspect * l)) / 2));
        }
        bottom = vres;
    }
    const double scale = l / static_cast<double>(height);
    P.height = to_pixels(static_cast<double>(height) * scale);
    P.width = to_pixels(static_cast<double>(width) * scale);
    P.top = to_pixels(static_cast<double>(bottom) - P.height);
    return P;
}

int send_picturefile_to_printer()
{
    if (!printer_slot.dc)
        open_printer_dc(2, 2, main_window, printer_slot);
    if (!printer_slot.dc) {
        show_error_and_close("cannot open graphic printer", "send_picturefile_to_printer");
        return -1;
    }
    std::vector<std::string> list;
    if (print_options.file_given)
        list = {print_options.file};
    else
        ask_bitmap_file_names(list, find_job_listing_folder(print_options.job_path));
    if (!list.empty() && !list[0].empty())
        print_picturefile(printer_slot.dc, list);
    send_message(main_window, WindowMessage::close);
    return 0;
}

void ask_bitmap_file_names(std::vector<std::string> &list, const std::string &start_folder)
{
    OpenFileDialog dialog;
    dialog.owner = main_window;
    dialog.title = "get name(s) of FILE(s) to print";
    dialog.filters = {{"Bitmap Files (*.BMP)", "*.BMP"}, {"All Files(*.*)", "*.*"}};
    dialog.default_extension = "txt";
    dialog.initial_folder = start_folder;
    dialog.flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    list.clear();
    if (get_open_file_name(dialog))
        list = dialog.result;
}

int print_picturefile(DeviceContext *dc, const std::vector<std::string> &list)
{
    // -- the paths: a folder and its names, or one full path --
    std::vector<std::string> paths;
    if (list.size() > 1 && !list[1].empty()) {
        for (std::size_t k = 1; k < list.size() && !list[k].empty(); ++k)
            paths.push_back(format_text("%s/%s", list[0].c_str(), list[k].c_str()));
    } else {
        paths.push_back(list[0]);
    }

    DocInfo info;
    info.document_name = "imageout";
    if (start_doc(dc, info) <= 0)
        return 0;
    for (std::size_t k = paths.size(); k-- > 0;) {
        std::vector<unsigned char> dib = read_dib_file(paths[k]);
        if (dib.empty()) {
            end_doc(dc);   // the pages printed so far
            show_error_and_close("Bilddatei kann nicht geoeffnet werden", "print_picturefile");
            return 1;
        }
        const std::int64_t width = dib_width(dib.data());
        const std::int64_t height = std::llabs(static_cast<long long>(dib_height(dib.data())));
        const PicturePageLayout P =
            picture_page_layout(width, height, get_device_caps(dc, HORZRES), get_device_caps(dc, VERTRES),
                                get_device_caps(dc, HORZSIZE), get_device_caps(dc, VERTSIZE));
        if (start_page(dc) <= 0)
            break;
        stretch_dib_bits(dc, P.x, P.top, P.width, P.height, 0, 0, static_cast<int>(width), static_cast<int>(height),
                         dib_bits(dib.data()), dib.data(), dib.size(), DIB_RGB_COLORS, SRCCOPY);
        if (end_page(dc) <= 0)
            break;
    }
    end_doc(dc);
    return 0;
}

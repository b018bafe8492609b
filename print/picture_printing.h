// print/picture_printing.h — imageout's printing of bitmap files, one
// picture per page, each scaled to the page with fixed margins, all in one
// document, from the last file chosen to the first.
//
// A packed bitmap is a bitmap file without its 14-byte file header: the
// bitmap header (its first 32-bit value is the header size), the colour
// table, then the pixel data.  Header fields, little-endian:
//   field          core header (12)        info header (16 or more)
//   width          16 bits at 4            signed 32 bits at 4
//   height         16 bits at 6            signed 32 bits at 8 (< 0: rows top-down)
//   bit count      16 bits at 10           16 bits at 14
//   compression    none                    32 bits at 16 (headers of 20 or more)
//   colours used   none                    32 bits at 32 (headers of 36 or more)
//   colour entry   3 bytes                 4 bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/printing/device_context.h"

// PicturePageLayout: device pixels, from the device for every picture.
struct PicturePageLayout {
    int x = 0;               // left edge of the target
    int top = 0;             // top edge of the target
    int width = 0;           // target width
    int height = 0;          // target height
};

int send_picturefile_to_printer();
void ask_bitmap_file_names(std::vector<std::string> &list, const std::string &start_folder);
int print_picturefile(DeviceContext *dc, const std::vector<std::string> &list);

// The packed bitmap of a bitmap file; empty when it cannot be read or the
// printer's decoder refuses it.
std::vector<unsigned char> read_dib_file(const std::string &path);

std::uint32_t dib_header_size(const unsigned char *dib);
std::int32_t dib_width(const unsigned char *dib);
std::int32_t dib_height(const unsigned char *dib);
std::int64_t dib_palette_entries(const unsigned char *dib);
std::int64_t dib_palette_bytes(const unsigned char *dib);
const unsigned char *dib_bits(const unsigned char *dib);

// The target of a picture of width x height pixels (height > 0) on a page
// of hres x vres pixels and hsize x vsize mm.
PicturePageLayout picture_page_layout(std::int64_t width, std::int64_t height, int hres, int vres, int hsize,
                                      int vsize);

// platform/printing/pdf_writer.h — the virtual printer's PDF: version 1.4,
// one page per printed page at the paper's size, uncompressed content
// streams, the standard Courier and Courier-Bold fonts (not embedded, WinAnsi
// encoding), stroked lines and 8-bit RGB image objects, and a
// cross-reference table of byte offsets.
//
// Coordinates are PDF points with the origin at the lower left of the page.
// A document is collected in memory and written in one piece at its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PdfImage {
    int width = 0, height = 0;          // pixels
    std::vector<std::uint8_t> rgb;      // width x height x 3 bytes, top row first
};

struct PdfPage {
    double width = 0, height = 0;       // page size in points
    std::string content;                // the page's content stream
    std::vector<PdfImage> images;       // referenced as /Im1, /Im2, ... from the content
};

struct PdfDocument {
    std::vector<PdfPage> pages;
};

// Text at baseline (x, y) in Courier (bold: Courier-Bold) of the given size;
// bytes are WinAnsi codes.
void pdf_add_text(PdfPage &page, double x, double y, double size, bool bold, const std::string &winansi);

// A stroked line of the given width and colour (0..1 per component), butt ends.
void pdf_add_line(PdfPage &page, double x1, double y1, double x2, double y2, double width, double red, double green,
                  double blue);

// The image drawn into the rectangle with lower-left corner (x, y), w x h
// points; each image becomes one image object.
void pdf_add_image(PdfPage &page, double x, double y, double w, double h, PdfImage image);

// The whole file.
std::string pdf_document_bytes(const PdfDocument &document);

// platform/printing/pdf_writer.cpp — PDF objects written in order, their byte
// offsets collected for the cross-reference table.
//
// Objects: 1 catalog, 2 page tree, 3 Courier, 4 Courier-Bold, then per page
// its page object, its content stream and its images.
#include "platform/printing/pdf_writer.h"

#include <cmath>
#include <cstdio>

// A number with at most four decimals and no exponent.
static std::string num(double v)
{
    // PDF numbers have no form for infinity or NaN, so these become 0.
    if (!std::isfinite(v))
        v = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    // The four decimals guarantee a point, which stops this loop before it reaches zeros of the
    // whole part: 100 goes "100.0000", "100.", "100", and 12.5 ends as "12.5".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is stripped down to "-0".
    if (s == "-0")
        s = "0";
    return s;
}

// A PDF string literal of WinAnsi bytes; bytes outside printable ASCII as
// octal escapes, so that the content stream stays plain ASCII.
static std::string literal(const std::string &bytes)
{
    std::string out = "(";
    for (unsigned char c : bytes) {
        // An unescaped parenthesis could end the string early or unbalance it, and a backslash
        // would start an escape.
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c > 0x7E) {
            char esc[8];
            // Three digits even for small codes, so that a digit following in the text is not read
            // as part of the escape. Byte E9 becomes \351.
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out += ")";
    return out;
}

// Each call writes its own BT ... ET block. BT resets the text position, so the Td offset acts as
// an absolute position and calls do not affect each other.
void pdf_add_text(PdfPage &page, double x, double y, double size, bool bold, const std::string &winansi)
{
    page.content += "BT /" + std::string(bold ? "F2 " : "F1 ") + num(size) + " Tf " + num(x) + " " + num(y) + " Td " +
                    literal(winansi) + " Tj ET\n";
}

// The q ... Q pair restores the graphics state, so width and colour do not leak into whatever is
// drawn next.
void pdf_add_line(PdfPage &page, double x1, double y1, double x2, double y2, double width, double red, double green,
                  double blue)
{
    page.content += "q " + num(width) + " w 0 J " + num(red) + " " + num(green) + " " + num(blue) + " RG " + num(x1) +
                    " " + num(y1) + " m " + num(x2) + " " + num(y2) + " l S Q\n";
}

void pdf_add_image(PdfPage &page, double x, double y, double w, double h, PdfImage image)
{
    // Stored first, so that the new size is the image's own number counted from 1: the first image
    // is /Im1. The resource list in pdf_document_bytes counts the same way.
    page.images.push_back(std::move(image));
    // An image fills the unit square in PDF, so the matrix scales it to w by h and moves its
    // corner to (x, y).
    page.content += "q " + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(y) + " cm /Im" +
                    std::to_string(page.images.size()) + " Do Q\n";
}

// Numbers all page objects in a first pass, because the page tree is written before the pages it
// refers to, then appends the objects and records where each one starts. The offsets are byte
// positions in out, so nothing may be inserted earlier once an object has begun.
std::string pdf_document_bytes(const PdfDocument &document)
{
    // The four bytes above 7F in the comment tell transfer tools that the file is binary.
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets(1, 0);   // object 0 is the free head
    auto begin_object = [&](std::size_t number) {
        if (offsets.size() <= number)
            offsets.resize(number + 1, 0);
        // Has to be taken before the header is appended, since the table must point at the object
        // number itself.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n";
    };

    // -- object numbers: pages from 5 on, each followed by its content and images --
    std::vector<std::size_t> page_object;
    std::size_t next = 5;
    for (const PdfPage &page : document.pages) {
        page_object.push_back(next);
        // One number for the page, one for its content and one per image: a first page with two
        // images takes 5 to 8, and the next page starts at 9.
        next += 2 + page.images.size();
    }

    begin_object(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin_object(2);
    out += "<< /Type /Pages /Kids [";
    for (std::size_t k = 0; k < page_object.size(); ++k)
        out += (k ? " " : "") + std::to_string(page_object[k]) + " 0 R";
    out += "] /Count " + std::to_string(page_object.size()) + " >>\nendobj\n";
    begin_object(3);
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n";
    begin_object(4);
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>\nendobj\n";

    for (std::size_t k = 0; k < document.pages.size(); ++k) {
        const PdfPage &page = document.pages[k];
        std::size_t n = page_object[k];
        begin_object(n);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(page.width) + " " + num(page.height) +
               "] /Resources << /ProcSet [/PDF /Text /ImageC] /Font << /F1 3 0 R /F2 4 0 R >>";
        if (!page.images.empty()) {
            out += " /XObject <<";
            // Image i is object n + 2 + i, which must agree with the loop below that writes the
            // images.
            for (std::size_t i = 0; i < page.images.size(); ++i)
                out += " /Im" + std::to_string(i + 1) + " " + std::to_string(n + 2 + i) + " 0 R";
            out += " >>";
        }
        out += " >> /Contents " + std::to_string(n + 1) + " 0 R >>\nendobj\n";
        begin_object(n + 1);
        // The length leaves out the line break before endstream, which is not part of the data.
        out += "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
               "\nendstream\nendobj\n";
        for (std::size_t i = 0; i < page.images.size(); ++i) {
            const PdfImage &image = page.images[i];
            begin_object(n + 2 + i);
            out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                   std::to_string(image.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                   std::to_string(image.rgb.size()) + " >>\nstream\n";
            out.append(reinterpret_cast<const char *>(image.rgb.data()), image.rgb.size());
            out += "\nendstream\nendobj\n";
        }
    }

    // -- cross-reference table: entries of exactly 20 bytes --
    std::size_t xref = out.size();
    // The count includes object 0, so an empty document with its four fixed objects gives 5.
    out += "xref\n0 " + std::to_string(offsets.size()) + "\n";
    out += "0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        char entry[32];
        // 10 digits, a blank, 5 digits, a blank, the letter, a blank and the line break make up
        // the 20 bytes by which readers find an entry directly.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

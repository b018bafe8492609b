// platform/printing/text_codec.h — the texts a program hands to the printer:
// decoded to code points, written to the journal as quoted UTF-8 and to the
// PDF in the WinAnsi encoding of its standard fonts.
//
// A program's text is taken as UTF-8 when the whole text is valid UTF-8,
// otherwise byte by byte as Latin-1 (listings converted from Roman-8 carry
// Latin-1 bytes such as E4 for "ä").
#pragma once

#include <cstddef>
#include <string>

// The code points of length bytes of text.
std::u32string decode_printer_text(const char *text, std::size_t length);

// The code points as UTF-8.
std::string utf8_of(const std::u32string &text);

// One WinAnsi byte per code point; code points the encoding lacks (controls
// among them) become '?'.
std::string winansi_of(const std::u32string &text);

// The UTF-8 text in double quotes, with '"', '\' and control characters
// escaped (\", \\, \n, \r, \t, \xHH), so that it stays on one journal line.
std::string journal_quote(const std::string &utf8);

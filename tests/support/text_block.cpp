/*
 * Passes the text through a temporary file, because the reader takes a stdio stream, and frees the
 * returned block on destruction.
 */
#include "support/text_block.h"

#include <cstdio>

#include "common/memory.h"
#include "common/textfile.h"

TextBlock::TextBlock(const std::string &text, int continuation)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    block = read_textfile_to_buffer(f, &used, continuation);
    std::fclose(f);
}

TextBlock::~TextBlock()
{
    private_free(block);
}

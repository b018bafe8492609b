/*
 * Construction clears the static record and installs the capturing routine; destruction installs
 * null, so captures must not be nested.
 */
#include "support/error_capture.h"

std::string ErrorCapture::last;
int ErrorCapture::count = 0;

static void capture(const char *text, const char *routine)
{
    ErrorCapture::last = routine ? std::string(text) + " '" + routine + "'" : std::string(text);
    ++ErrorCapture::count;
}

ErrorCapture::ErrorCapture()
{
    last.clear();
    count = 0;
    set_error_routine(capture);
}

ErrorCapture::~ErrorCapture()
{
    set_error_routine(nullptr);
}

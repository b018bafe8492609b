// tests/support/error_capture.h — an error routine for tests of the shared
// routines: it records the message and returns, as the plug-in's does.
#pragma once

#include <string>

#include "common/error_routine.h"

struct ErrorCapture {
    ErrorCapture();
    ~ErrorCapture();
    static std::string last;   // "text 'routine'" or "text"
    static int count;
};

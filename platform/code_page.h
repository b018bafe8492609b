// platform/code_page.h — conversion of texts to the console's code page.
//
// Arguments, files and the terminal are UTF-8 here, so the conversion from
// the program's code page to the console's is the identity.  It is kept as
// a routine so that the places that convert stay visible.
#pragma once

// Converts the zero-terminated text in place; here it is left unchanged.
void platform_ansi_to_oem(char *text);

// print/listout.cpp — listout: prints a text listing on the printer.
#include "print/print_frame.h"

int main(int argc, char **argv)
{
    std::vector<std::string> command_line(argv + 1, argv + argc);
    return WinMain(kListout, command_line, 1);
}

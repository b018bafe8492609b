// print/imageout.cpp — imageout: prints bitmap pictures, one per page.
#include "print/print_frame.h"

int main(int argc, char **argv)
{
    std::vector<std::string> command_line(argv + 1, argv + argc);
    return WinMain(kImageout, command_line, 1);
}

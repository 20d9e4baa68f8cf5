// Writes the program's icon (icon resource 128) to standard output as an XPM
// file, from which the build makes the desktop icons.
#include "res/icon.hpp"

#include <cstdio>

int main()
{
    const char* const* lines = res::iconXpm(IDR_MAINFRAME);
    int width = 0, height = 0, colours = 0;
    if (!lines || std::sscanf(lines[0], "%d %d %d", &width, &height, &colours) != 3)
        return 1;
    // The values line, the colours, then one line per pixel row.
    const int count = 1 + colours + height;
    std::printf("/* XPM */\nstatic const char* veltrop[] = {\n");
    for (int i = 0; i < count; ++i)
        std::printf("\"%s\"%s\n", lines[i], i + 1 < count ? "," : "");
    std::printf("};\n");
    return 0;
}

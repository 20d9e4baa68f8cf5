// Icon resource 128: a round blue badge with a wave running into an arrow,
// the feed relayed into the session. Our own picture, 32 by 32 pixels.
#include "res/icon.hpp"

namespace res {

namespace {

// XPM data. The first string gives the width, height, number of colours and characters per pixel.
// Then comes one string per colour, where "None" is transparent, and then one 32-character string
// per pixel row, top to bottom. Changing the size or a colour key means changing the header to
// match.
const char* const kIconXpm[] = {
    "32 32 4 1",
    "  c None",
    "o c #0B2E59",
    "b c #1F6FB8",
    "w c #FFFFFF",
    "            oooooooo            ",
    "         ooooobbbbooooo         ",
    "       ooobbbbbbbbbbbbooo       ",
    "      oobbbbbbbbbbbbbbbboo      ",
    "     oobbbbbbbbbbbbbbbbbboo     ",
    "    oobbbbbbbbbbbbbbbbbbbboo    ",
    "   oobbbbbbbbbbbbbbbbbbbbbboo   ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "  obbbbbbbbbbbbbbbbbbbbbbbbbbo  ",
    " oobbbbbbbbbbbbbbbbbbbbbbbbbboo ",
    " obbbbbbbbbbbbbbbbbwbbbbbbbbbbo ",
    " obbbbbwwwbbbbbbbbbwwwbbbbbbbbo ",
    "oobbbbwwwwwbbbbbbbbwwwwbbbbbbboo",
    "oobbbwwwwwwwbbbbbbbwwwwwbbbbbboo",
    "obbbwwwwbwwwwbbbbbwwwwwwwwbbbbbo",
    "obbbwwwbbbwwwbbbbbwwwwwwwwwbbbbo",
    "obbbwwbbbbbwwwbbbwwwwwwwwwwbbbbo",
    "obbbbbbbbbbwwwwbwwwwwwwwwwbbbbbo",
    "oobbbbbbbbbbwwwwwwwwwwwwbbbbbboo",
    "oobbbbbbbbbbbwwwwwbwwwwbbbbbbboo",
    " obbbbbbbbbbbbwwwbbwwwbbbbbbbbo ",
    " obbbbbbbbbbbbbbbbbwbbbbbbbbbbo ",
    " oobbbbbbbbbbbbbbbbbbbbbbbbbboo ",
    "  obbbbbbbbbbbbbbbbbbbbbbbbbbo  ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "   oobbbbbbbbbbbbbbbbbbbbbboo   ",
    "    oobbbbbbbbbbbbbbbbbbbboo    ",
    "     oobbbbbbbbbbbbbbbbbboo     ",
    "      oobbbbbbbbbbbbbbbboo      ",
    "       ooobbbbbbbbbbbbooo       ",
    "         ooooobbbbooooo         ",
    "            oooooooo            "
};

}  // namespace

const char* const* iconXpm(int resourceId)
{
    // Only IDR_MAINFRAME has an icon, and any other id gives null. The array is static, so the
    // pointer stays valid for the whole run.
    return resourceId == IDR_MAINFRAME ? kIconXpm : nullptr;
}

}  // namespace res

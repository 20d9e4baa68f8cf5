// Icon resource 128: a round blue badge with a wave running into an arrow,
// the feed relayed into the session. Our own picture, 32 by 32 pixels.
#include "res/icon.hpp"

namespace res {

namespace {

const char* const kIconXpm[] = {
    "32 32 4 1",
    "  c None",
    "o c #0B2E59",
    "b c #1F6FB8",
    "w c #FFFFFF",
    "                                ",
    "           oooooooooo           ",
    "        oooobbbbbbbboooo        ",
    "       ooobbbbbbbbbbbbooo       ",
    "      oobbbbbbbbbbbbbbbboo      ",
    "     oobbbbbbbbbbbbbbbbbboo     ",
    "    oobbbbbbbbbbbbbbbbbbbboo    ",
    "   oobbbbbbbbbbbbbbbbbbbbbboo   ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "  obbbbbbbbbbbbbbbbbbwwwbbbbbo  ",
    " oobbbbbbbbbbbbbbbbbwwwwbbbbboo ",
    " obbbbbbbbbbbbbbbbwwwwwwwbbbbbo ",
    " obbbbbbbbbbbbbbbbwwbbwwwwbbbbo ",
    " obbbbbbbbbbbbbbbwwbbbwwwwwbbbo ",
    " obbwbbbbbbbbbbbwwbbbbwwwwwwbbo ",
    " obbwwbbbbbbbbbwwbbbbbwwwwwwbbo ",
    " obbbwwbbbbbbbwwbbbbbbwwwwwbbbo ",
    " obbbbwwbbbbbwwbbbbbbbwwwwbbbbo ",
    " obbbbwwwwwwwwwbbbbbbbwwwbbbbbo ",
    " oobbbbbwwwwwbbbbbbbbbwwbbbbboo ",
    "  obbbbbbwwwbbbbbbbbbbbbbbbbbo  ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "  oobbbbbbbbbbbbbbbbbbbbbbbboo  ",
    "   oobbbbbbbbbbbbbbbbbbbbbboo   ",
    "    oobbbbbbbbbbbbbbbbbbbboo    ",
    "     oobbbbbbbbbbbbbbbbbboo     ",
    "      oobbbbbbbbbbbbbbbboo      ",
    "       ooobbbbbbbbbbbbooo       ",
    "        oooobbbbbbbboooo        ",
    "           oooooooooo           ",
    "                                "
};

}  // namespace

const char* const* iconXpm(int resourceId)
{
    return resourceId == IDR_MAINFRAME ? kIconXpm : nullptr;
}

}  // namespace res

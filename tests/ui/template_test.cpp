#include "res/dialog_template.hpp"

#include "res/icon.hpp"
#include "res/resource.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Every control of template 102 lies inside the dialog, ids are unique, and
// the up-down control sits right after its buddy, as automatic buddies need.
TEST(DialogTemplate, ControlsFitTheDialogAndIdsAreUnique)
{
    const res::DialogTemplate* dialog = res::findDialogTemplate(IDD_VELTROP_DIALOG);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(nullptr, res::findDialogTemplate(103));
    std::set<int> ids;
    for (const res::ControlTemplate& c : dialog->controls) {
        const res::DialogRect& r = c.rect;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0) << c.caption;
        EXPECT_LE(r.left + r.width, dialog->width) << c.id << " " << c.caption;
        // A drop-down combo's height includes its closed list.
        if (c.kind != res::ControlKind::comboBox) {
            EXPECT_LE(r.top + r.height, dialog->height) << c.id << " " << c.caption;
        }
        if (c.id != IDC_STATIC) {
            EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        }
    }
    EXPECT_EQ(18u, ids.size());
    const auto& controls = dialog->controls;
    for (std::size_t i = 1; i < controls.size(); ++i)
        if (controls[i].id == IDC_PORT_SPIN) {
            EXPECT_EQ(IDC_PORT, controls[i - 1].id);
        }
}

// The icon's XPM header matches its rows, so a toolkit can load it.
TEST(Icon, XpmIsWellFormed)
{
    EXPECT_EQ(nullptr, res::iconXpm(1));
    const char* const* xpm = res::iconXpm(IDR_MAINFRAME);
    ASSERT_NE(nullptr, xpm);
    int width = 0, height = 0, colours = 0, chars = 0;
    ASSERT_EQ(4, std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &chars));
    ASSERT_EQ(1, chars);
    std::set<char> palette;
    for (int i = 1; i <= colours; ++i)
        palette.insert(xpm[i][0]);
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        ASSERT_EQ(static_cast<std::size_t>(width), std::strlen(row)) << y;
        for (int x = 0; x < width; ++x)
            EXPECT_TRUE(palette.count(row[x])) << x << "," << y;
    }
}

}  // namespace

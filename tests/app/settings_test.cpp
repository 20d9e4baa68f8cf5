#include "app/app_settings.hpp"

#include "app/text_forms.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Local time is UTC in these tests, so dates are the same on every machine.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    testsupport::TempDir dir;
    std::string path = dir.file("Quorvane/Veltrop.conf");
};

// A first run without a settings file gives the defaults.
TEST_F(SettingsTest, FirstRunDefaults)
{
    CAppSettings settings(path);
    settings.Load();
    EXPECT_EQ("localhost:4020", settings.m_strServer);
    EXPECT_EQ(20, settings.m_nPort);
    EXPECT_EQ(0, settings.m_nType);
    EXPECT_EQ("", settings.m_strFolder);
    EXPECT_EQ("", settings.m_strJobname);
    EXPECT_EQ("", settings.m_strUsername);
    EXPECT_TRUE(settings.m_bPublic);
}

// Saved values come back; the file is in group "Comm" under the value names,
// and only its owner may read it or its folder.
TEST_F(SettingsTest, SaveAndLoadRoundTrip)
{
    CAppSettings saved(path);
    saved.m_strServer = "LAN:4020";
    saved.m_nPort = 7;
    saved.m_nType = 1;
    saved.m_strFolder = "/data/feed \xc3\xa9.log";
    saved.m_strJobname = "job";
    saved.m_strUsername = "Zo\xc3\xab";
    saved.m_bPublic = false;
    ASSERT_TRUE(saved.Save());

    CAppSettings loaded(path);
    loaded.Load();
    EXPECT_EQ("LAN:4020", loaded.m_strServer);
    EXPECT_EQ(7, loaded.m_nPort);
    EXPECT_EQ(1, loaded.m_nType);
    EXPECT_EQ("/data/feed \xc3\xa9.log", loaded.m_strFolder);
    EXPECT_EQ("job", loaded.m_strJobname);
    EXPECT_EQ("Zo\xc3\xab", loaded.m_strUsername);
    EXPECT_FALSE(loaded.m_bPublic);

    const std::string text = ReadFile(path);
    EXPECT_NE(std::string::npos, text.find("[Comm]"));
    for (const char* line : {"Server=LAN:4020", "Port=7", "Type=1", "Jobname=job", "Public=0"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;

    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(0, stat(path.c_str(), &file));
    ASSERT_EQ(0, stat(dir.file("Quorvane").c_str(), &folder));
    EXPECT_EQ(0600u, file.st_mode & 0777);
    EXPECT_EQ(0700u, folder.st_mode & 0777);
}

// A settings file written by hand, readable by everyone, is owner-only once
// the program has saved it (a copy of the old file's mode would keep it open).
TEST_F(SettingsTest, SaveMakesAnOpenFileOwnerOnly)
{
    CAppSettings(path).Save();
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    ASSERT_TRUE(CAppSettings(path).Save());
    struct stat file {};
    ASSERT_EQ(0, stat(path.c_str(), &file));
    EXPECT_EQ(0600u, file.st_mode & 0777);
}

// "Public" is on only for exactly 1; anything else loads off and saves 0.
TEST_F(SettingsTest, PublicIsOnOnlyForOne)
{
    struct Case {
        const char* stored;
        bool loaded;
    };
    for (Case c : {Case{"1", true}, Case{"2", false}, Case{"0", false}, Case{"-1", false}}) {
        CAppSettings writer(path);
        writer.Save();
        std::string text = ReadFile(path);
        const auto at = text.find("Public=");
        text.replace(at, text.find('\n', at) - at, std::string("Public=") + c.stored);
        std::ofstream(path) << text;

        CAppSettings settings(path);
        settings.Load();
        EXPECT_EQ(c.loaded, settings.m_bPublic) << c.stored;
        settings.Save();
        EXPECT_NE(std::string::npos, ReadFile(path).find(c.loaded ? "Public=1" : "Public=0")) << c.stored;
    }
}

// The settings file and the per-user folder beside it; a relative
// XDG_CONFIG_HOME is ignored, as the XDG rules ask.
TEST(SettingsPath, FollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ("/tmp/cfg/Quorvane/Veltrop.conf", CAppSettings::DefaultPath());
    EXPECT_EQ("/tmp/cfg/Quorvane/Veltrop/", CAppSettings::UserFolder());
    const std::string home = std::getenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(home + "/.config/Quorvane/Veltrop.conf", CAppSettings::DefaultPath());
    EXPECT_EQ(home + "/.config/Quorvane/Veltrop/", CAppSettings::UserFolder());
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(home + "/.config/Quorvane/Veltrop.conf", CAppSettings::DefaultPath());
    unsetenv("XDG_CONFIG_HOME");
    if (saved)
        setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

// The default session name is month, day, hour and minute of local time.
TEST_F(SettingsTest, DefaultSessionNameOfTheMinute)
{
    EXPECT_EQ("VT-0907-20.12", DefaultSessionName(1441656745));  // 2015-09-07 20:12:25 UTC
    EXPECT_EQ("VT-0101-00.00", DefaultSessionName(0));
}

// The certificate file changes at 20 September 2015 21:45:13 local time.
TEST_F(SettingsTest, CertificateFileByDate)
{
    constexpr std::time_t changeover = 1442785513;  // 2015-09-20 21:45:13 UTC
    EXPECT_EQ("cacert.pem", CertificateFileFor(changeover - 1));
    EXPECT_EQ("newcert.pem", CertificateFileFor(changeover));
    EXPECT_EQ("newcert.pem", CertificateFileFor(changeover + 86400 * 4000));
}

// Received texts show byte for byte while every unit is a byte, and as UTF-8
// otherwise; window texts become UTF-16.
TEST(TextForms, Conversions)
{
    EXPECT_EQ("Zo\xc3\xab (host)", WideToWindow(u"Zo\u00c3\u00ab (host)"));
    EXPECT_EQ("\xe2\x82\xac\xc3\xab", WideToWindow(u"\u20ac\u00eb"));
    EXPECT_EQ("\xf0\x9f\x98\x80", WideToWindow(u"\U0001F600"));
    EXPECT_EQ("\xef\xbf\xbd\xe2\x82\xac", WideToWindow(std::u16string{char16_t(0xD800), u'\u20ac'}));
    EXPECT_EQ(u"Zo\u00eb\u20ac", WindowToWide("Zo\xc3\xab\xe2\x82\xac"));
    EXPECT_EQ(u"a\uFFFDb", WindowToWide("a\xff" "b"));
}

TEST(TextForms, NumbersReadLikeAtoi)
{
    struct Case {
        const char16_t* text;
        std::int64_t value;
    };
    for (Case c : {Case{u"32768", 32768}, Case{u"  12abc", 12}, Case{u"+5", 5}, Case{u"-3", -3}, Case{u"abc", 0},
                   Case{u"", 0}})
        EXPECT_EQ(c.value, ReadNumber(c.text)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // Far too many digits saturate instead of wrapping negative.
    EXPECT_GT(ReadNumber(u"99999999999999999999999"), std::int64_t(1) << 40);
    EXPECT_LT(ReadNumber(u"-99999999999999999999999"), -(std::int64_t(1) << 40));
}

}  // namespace

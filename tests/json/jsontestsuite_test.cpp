// Runs every parsing file of the public JSONTestSuite against this project's
// expected results (expected.tsv beside the files; its README explains the
// columns).
#include "json/json_text.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::filesystem::path suiteDir = JSONTESTSUITE_DIR;

struct Expectation {
    std::string file;
    bool accept = false;
    int depth = 0;
    std::string totext;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<Expectation> ReadExpectations()
{
    std::ifstream in(suiteDir / "expected.tsv", std::ios::binary);
    std::vector<Expectation> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const auto fields = SplitTabs(line);
        if (fields.size() < 4)
            ADD_FAILURE() << "malformed row: " << line;
        else
            rows.push_back({fields[0], fields[1] == "accept", std::stoi(fields[2]), fields[3]});
    }
    return rows;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each code unit as the UTF-8 form of the code point of the same value,
// surrogates included, as expected.tsv writes them.
std::string CodeUnitsAsUtf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t unit : text) {
        const unsigned c = unit;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(JsonTestSuite, EveryFileGivesItsExpectedResult)
{
    const auto rows = ReadExpectations();
    std::set<std::string> listed;
    for (const Expectation& row : rows) {
        SCOPED_TRACE(row.file);
        listed.insert(row.file);
        ASSERT_TRUE(std::filesystem::is_regular_file(suiteDir / row.file));
        const std::string bytes = ReadFile(suiteDir / row.file);
        // The text ends at the first NUL, as a C string does.
        const auto value = ParseText(bytes.c_str());
        const bool accept = row.accept && row.depth <= maxJsonDepth;
        if (!accept) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(CodeUnitsAsUtf8(ToText(*value)), row.totext);
    }

    // No file of the folder goes untested.
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(suiteDir)) {
        if (entry.path().extension() == ".json")
            present.insert(entry.path().filename().string());
    }
    EXPECT_EQ(present, listed);
    EXPECT_GT(present.size(), 300u);
}

}  // namespace

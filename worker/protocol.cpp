#include "worker/protocol.hpp"

#include <cstddef>
#include <iterator>
#include <memory>

#include <utf8.h>

#include "json/json_text.hpp"

static_assert(keepaliveText.size() == 32);
static_assert(failureNoticeText.size() == 40);

namespace {

// Writes into a buffer sized for the worst case and remembers how far it got,
// so the text converted before an unpaired surrogate survives the exception.
class BufferWriter {
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    explicit BufferWriter(char*& cursor) : cursor_(&cursor) {}
    BufferWriter& operator*() { return *this; }
    BufferWriter& operator++() { return *this; }
    BufferWriter operator++(int) { return *this; }
    template <typename Octet>
    BufferWriter& operator=(Octet octet)
    {
        *(*cursor_)++ = static_cast<char>(octet);
        return *this;
    }

private:
    char** cursor_;
};

void AddStrings(JsonObject& object, const ArgMap& entries)
{
    for (const auto& [key, text] : entries)
        object[key] = std::make_unique<JsonValue>(text);
}

}  // namespace

std::string BuildRequest(const ArgMap* top, const std::u16string& func, const ArgMap* data)
{
    JsonObject members;
    members[keys::func] = std::make_unique<JsonValue>(func);
    if (top)
        AddStrings(members, *top);
    if (data) {
        JsonObject dataMembers;
        AddStrings(dataMembers, *data);
        members[keys::data] = std::make_unique<JsonValue>(std::move(dataMembers));
    }
    const std::u16string wide = ToText(JsonValue(std::move(members)));

    // A code unit gives at most 3 bytes; a surrogate pair gives 4 for 2 units.
    std::string utf8(wide.size() * 3, '\0');
    char* cursor = utf8.data();
    try {
        utf8::utf16to8(wide.begin(), wide.end(), BufferWriter(cursor));
    } catch (const utf8::exception&) {
        // An unpaired surrogate: keep what was converted before it.
    }
    utf8.resize(std::size_t(cursor - utf8.data()));
    return utf8;
}

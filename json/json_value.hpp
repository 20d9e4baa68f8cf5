// A JSON value over 16-bit wide strings. Arrays and Objects own their values;
// destroying a value destroys its whole tree. Object members are kept in key
// order (code unit by code unit, shorter first on a common prefix), which is
// also the order ToText writes them in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class JsonKind : std::int32_t {
    Null = 0,
    String = 1,
    Bool = 2,
    Number = 3,
    Array = 4,
    Object = 5,
};

class JsonValue;

using JsonArray = std::vector<std::unique_ptr<JsonValue>>;
using JsonObject = std::map<std::u16string, std::unique_ptr<JsonValue>>;

class JsonValue {
public:
    JsonValue();                                 // Null
    explicit JsonValue(std::u16string text);     // String
    // Without this a string literal would pick the bool constructor.
    explicit JsonValue(const char16_t* text);    // String
    explicit JsonValue(bool flag);               // Bool
    explicit JsonValue(double value);            // Number
    explicit JsonValue(JsonArray elements);      // Array, takes the elements
    explicit JsonValue(JsonObject members);      // Object, takes the members

    JsonValue(JsonValue&&) = default;
    JsonValue& operator=(JsonValue&&) = default;

    JsonKind kind = JsonKind::Null;
    std::u16string string;   // the text of a String; empty for other kinds
    bool boolean = false;    // the value of a Bool
    double number = 0;       // the value of a Number
    JsonArray array;         // the elements of an Array; empty for other kinds
    JsonObject object;       // the members of an Object; empty for other kinds
};

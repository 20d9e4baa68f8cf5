/*
 * Each constructor sets kind and fills only the member that matches it. Every other member keeps
 * its default, so a fresh value has empty string, array and object unless its kind uses them.
 */
#include "json/json_value.hpp"

#include <utility>

JsonValue::JsonValue() = default;

JsonValue::JsonValue(std::u16string text) : kind(JsonKind::String), string(std::move(text)) {}

JsonValue::JsonValue(const char16_t* text) : JsonValue(std::u16string(text)) {}

JsonValue::JsonValue(bool flag) : kind(JsonKind::Bool), boolean(flag) {}

JsonValue::JsonValue(double value) : kind(JsonKind::Number), number(value) {}

JsonValue::JsonValue(JsonArray elements) : kind(JsonKind::Array), array(std::move(elements)) {}

JsonValue::JsonValue(JsonObject members) : kind(JsonKind::Object), object(std::move(members)) {}

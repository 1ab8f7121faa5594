/*
 * Checks and repairs byte strings so they can sit in an XML property-list text. decodeAt reads one
 * strict UTF-8 character, isXmlCharacter filters its code point, and propertyListCharacterAt joins
 * the two tests. isPropertyListText walks the text one character at a time and fails at the first
 * refusal. toPropertyListText walks the same way but keeps each accepted character's bytes, swaps
 * a single refused byte for U+FFFD and goes on at the next byte.
 */
#include "PropertyListText.h"

#include <optional>

namespace {

struct Character {
    char32_t codePoint;
    size_t length; // in bytes
};

bool isContinuation(unsigned char byte)
{
    // A continuation byte has the form 10xxxxxx, so masking its top two bits must leave 0x80.
    return (byte & 0xC0) == 0x80;
}

// The UTF-8 character at `offset`, refusing overlong forms, surrogates and values past
// U+10FFFF.
std::optional<Character> decodeAt(std::string_view text, size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80)
        return Character{lead, 1};
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    // The lead byte's high bits give the length. `smallest` is the least code point that needs
    // that many bytes, so an overlong form such as C0 80 decodes to 0, which is below 0x80, and is
    // refused.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before reading any continuation byte, so a sequence cut off by the end of the text
    // never reads past it.
    if (text.size() - offset < length)
        return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (!isContinuation(byte))
            return std::nullopt;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return Character{codePoint, length};
}

// XML 1.0's Char production, less the carriage return.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<Character> propertyListCharacterAt(std::string_view text, size_t offset)
{
    const std::optional<Character> character = decodeAt(text, offset);
    if (character && isXmlCharacter(character->codePoint))
        return character;
    return std::nullopt;
}

} // namespace

bool isPropertyListText(std::string_view text)
{
    for (size_t offset = 0; offset < text.size();) {
        const std::optional<Character> character = propertyListCharacterAt(text, offset);
        if (!character)
            return false;
        offset += character->length;
    }
    return true;
}

std::string toPropertyListText(std::string_view text)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        if (const std::optional<Character> character = propertyListCharacterAt(text, offset)) {
            // The original bytes are copied unchanged, because an accepted character is already in
            // its one valid, shortest form.
            result.append(text.substr(offset, character->length));
            offset += character->length;
        } else {
            result.append(replacement);
            // Only one byte is replaced and skipped. For example, E2 28 gives U+FFFD for E2,
            // because 28 is not a continuation byte, and then keeps 28 as "(".
            ++offset;
        }
    }
    return result;
}

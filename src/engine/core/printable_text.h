// Text from files made safe to print on one line: escaped control and invisible characters and bytes that
// are not UTF-8. What the text means is its writer's business.
#pragma once

#include <string>
#include <string_view>

namespace engine {

/// `text` in double quotes for a message, escaped as JSON writes it (a newline as \n, U+0001 as \u0001),
/// with invisible characters (a byte-order mark, line separators) and bytes that are not UTF-8 shown too.
std::string QuoteText(std::string_view text);
/// `text` with control and invisible characters and bytes that are not UTF-8 escaped, quotes and
/// backslashes left as they are: any text put in a message keeps the message on one visible line.
std::string PrintableText(std::string_view text);

}  // namespace engine

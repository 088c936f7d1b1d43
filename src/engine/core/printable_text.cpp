// Escaping text for one-line messages.
#include "engine/core/printable_text.h"

#include <fmt/core.h>

#include <cstdint>

namespace engine {
namespace {

// Characters that show as nothing, or move the rest of a line elsewhere, on a terminal.
bool Invisible(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

// The length of the well-formed UTF-8 sequence at `text[i]` and its code point, or 0 when it is not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, uint32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return len;
}

void AppendEscaped(std::string& out, std::string_view text, bool quoting) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += quoting ? "\\\"" : "\"";
          break;
        case '\\':
          out += quoting ? "\\\\" : "\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{:04X}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out += fmt::format("\\x{:02X}", c);
      ++i;
    } else {
      if (Invisible(cp)) {
        out += fmt::format("\\u{:04X}", cp);
      } else {
        out.append(text.substr(i, len));
      }
      i += len;
    }
  }
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  AppendEscaped(out, text, /*quoting=*/true);
  return out + "\"";
}

std::string PrintableText(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, /*quoting=*/false);
  return out;
}

}  // namespace engine

// JSON parsing for scene data through a reader of our own: it builds the tree in one pass, finds keys given
// twice, bounds the nesting and knows where in the text each problem is. Reading files is the asset reader's.
#include "engine/scene/json_source.h"

#include <fmt/core.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace engine {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Turns byte offsets into 1-based lines and columns, counting characters rather than bytes (as editors
// do); offsets asked for in order cost one pass over the text in all.
class TextPositions {
 public:
  explicit TextPositions(std::string_view text) : text_(text) {}

  void At(std::size_t offset, int& line, int& column) {
    if (offset < at_) {
      at_ = 0;
      line_ = 1;
      column_ = 1;
    }
    for (; at_ < offset && at_ < text_.size(); ++at_) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;
      }
    }
    line = line_;
    column = column_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  int column_ = 1;
};

// A character iterator that counts what the parser has consumed: the reader's callbacks then know where in
// the text they are, which the parser itself tells only its own errors.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* p, std::size_t* consumed) : p_(p), consumed_(consumed) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.p_ == b.p_; }

 private:
  const char* p_;
  std::size_t* consumed_;
};

// Keeps a parser message on one line and short: the text the parser last read is escaped and, when long,
// cut to its end, which is where the problem is.
std::string ParserMessage(const std::string& what, const std::string& lastToken) {
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error..." -> "syntax error..."
  const std::size_t colon = what.find(": ", what.find("column"));
  std::string message = colon == std::string::npos ? what : what.substr(colon + 2);
  const std::string quoted = "last read: '" + lastToken + "'";
  const std::size_t at = message.find(quoted);
  if (at == std::string::npos) return PrintableText(message);
  // The parser writes control characters of the token as <U+000A>; show them as the file would.
  std::string token;
  for (std::size_t i = 0; i < lastToken.size(); ++i) {
    unsigned code = 0;
    if (lastToken.compare(i, 3, "<U+") == 0 && i + 8 <= lastToken.size() && lastToken[i + 7] == '>' &&
        std::sscanf(lastToken.c_str() + i + 3, "%4x", &code) == 1) {
      token += static_cast<char>(code);
      i += 7;
    } else {
      token += lastToken[i];
    }
  }
  constexpr std::size_t kKeep = 40;
  std::string shown;
  if (token.size() > kKeep) {
    std::size_t from = token.size() - kKeep;
    while (from < token.size() && (static_cast<unsigned char>(token[from]) & 0xC0) == 0x80) ++from;
    shown = "..." + PrintableText(std::string_view(token).substr(from));
  } else {
    shown = PrintableText(token);
  }
  return PrintableText(message.substr(0, at)) + "last read: '" + shown + "'" +
         PrintableText(message.substr(at + quoted.size()));
}

// Builds the tree from the parser's events. nlohmann's own builder keeps the last of two equal keys and
// its callback mode costs quadratic time on long arrays; this one is linear and reports instead.
class TreeReader {
 public:
  TreeReader(const std::string& file, std::string_view text, std::vector<LoadError>& errors)
      : file_(file), text_(text), positions_(text), errors_(errors), start_(errors.size()) {}

  std::size_t* Consumed() { return &consumed_; }
  bool Ok() const { return errors_.size() == start_; }
  Json& Result() { return root_; }

  // The parser's events.
  bool null() { return Value(Json(nullptr)); }
  bool boolean(bool v) { return Value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Value(Json(v)); }
  bool string(Json::string_t& v) { return Value(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return true; }  // only binary formats have these
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(Json::string_t& k) {
    Frame& f = frames_.back();
    if (Repeated(f, k)) {
      // The key has just been read: its opening quote is the first unescaped one before its closing quote.
      std::size_t quote = consumed_ >= 2 ? consumed_ - 2 : 0;
      while (quote > 0 && !(text_[quote] == '"' && EvenBackslashesBefore(quote))) --quote;
      Report(quote, PathOfOpen() + "/" + EscapeJsonPathKey(k),
             "the key " + QuoteText(k) + " is given twice in this object");
    }
    f.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& lastToken, const Json::exception& e) {
    // The parser counts what it has read; the character it stopped at is the last of those.
    std::size_t at = position > 0 ? position - 1 : 0;
    std::string message;
    if (e.id == 406) {  // a number too large for a double: point at its start
      at = position >= lastToken.size() ? position - lastToken.size() : 0;
      message = "number out of range: " +
                PrintableText(lastToken.size() <= 40 ? lastToken
                                                     : lastToken.substr(0, 32) + "... (" +
                                                           std::to_string(lastToken.size()) + " characters)");
    } else if (at < text_.size() && text_.substr(at, kUtf8Bom.size()) == kUtf8Bom) {
      message = "a byte-order mark (\\uFEFF) after the start of the file: only the very start may hold one";
    } else {
      // A token the lexer read whole but the parser did not expect there is shown where it starts (the
      // parser's own text of it is exact for strings and numbers only); a malformed one where it went wrong.
      const std::string what = e.what();
      std::size_t length = 1;
      if (what.find("unexpected string literal") != std::string::npos ||
          what.find("unexpected number literal") != std::string::npos) {
        length = lastToken.size();
      } else if (what.find("unexpected true literal") != std::string::npos ||
                 what.find("unexpected null literal") != std::string::npos) {
        length = 4;
      } else if (what.find("unexpected false literal") != std::string::npos) {
        length = 5;
      } else if (what.find("unexpected end of input") != std::string::npos) {
        length = 0;  // just past the last character: where more was wanted
        position = text_.size();
      }
      at = position >= length ? position - length : 0;
      message = ParserMessage(what, lastToken);
    }
    Report(at, "", std::move(message));
    return false;
  }

 private:
  struct Frame {
    Json* value;
    std::string key;                       // of the value being read, in an object
    std::unordered_set<std::string> keys;  // of a large object, once it has many
  };

  // Small objects, the most, are searched in place; a hash set takes over past a few keys, so that even an
  // object of a million keys costs linear time.
  static bool Repeated(Frame& f, const std::string& k) {
    constexpr std::size_t kSmallObject = 16;
    const auto& object = f.value->get_ref<const Json::object_t&>();
    if (f.keys.empty()) {
      if (object.size() < kSmallObject) {
        for (const auto& entry : object) {
          if (entry.first == k) return true;
        }
        return false;
      }
      for (const auto& entry : object) f.keys.insert(entry.first);
    }
    return !f.keys.insert(k).second;
  }

  bool EvenBackslashesBefore(std::size_t i) const {
    std::size_t n = 0;
    while (i > n && text_[i - n - 1] == '\\') ++n;
    return n % 2 == 0;
  }

  Json* Place(Json&& v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      auto& array = f.value->get_ref<Json::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    // The key was checked when it was read; a key given twice is reported and the file refused, so the
    // second copy may sit beside the first in the tree that is thrown away.
    auto& object = f.value->get_ref<Json::object_t&>();
    object.emplace_back(std::move(f.key), std::move(v));
    return &object.back().second;
  }

  bool Value(Json&& v) {
    Place(std::move(v));
    return true;
  }

  bool Open(Json&& container) {
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth) {
      // Its JSON path would be two hundred steps long: the line and column say where.
      Report(consumed_ > 0 ? consumed_ - 1 : 0, "",
             "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      return false;
    }
    // A container is only ever the last element of its parent while it is filled, so the pointer stays good.
    Json* placed = Place(std::move(container));
    frames_.push_back(Frame{placed, {}, {}});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  // The JSON path of the innermost open container.
  std::string PathOfOpen() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      path += '/';
      if (f.value->is_array()) {
        path += std::to_string(f.value->size() - 1);
      } else {
        path += EscapeJsonPathKey(f.value->get_ref<const Json::object_t&>().back().first);
      }
    }
    return path;
  }

  void Report(std::size_t offset, std::string jsonPath, std::string message) {
    LoadError e{file_, std::move(jsonPath), "", "", "", std::move(message)};
    positions_.At(offset, e.line, e.column);
    errors_.push_back(std::move(e));
  }

  const std::string& file_;
  std::string_view text_;
  TextPositions positions_;
  std::vector<LoadError>& errors_;
  std::size_t start_;
  std::size_t consumed_ = 0;
  Json root_;
  std::vector<Frame> frames_;
};

// UTF-16 and UTF-32 byte-order marks: such a file was saved in another encoding.
const char* OtherEncoding(std::string_view text) {
  if (text.substr(0, 4) == std::string_view("\x00\x00\xFE\xFF", 4) ||
      text.substr(0, 4) == std::string_view("\xFF\xFE\x00\x00", 4))
    return "UTF-32";
  if (text.substr(0, 2) == "\xFE\xFF" || text.substr(0, 2) == "\xFF\xFE") return "UTF-16";
  return nullptr;
}

}  // namespace

bool ParseJsonText(const std::string& file, const std::string& text, Json& out,
                   std::vector<LoadError>& errors) {
  std::string_view body = text;
  // Editors on some systems start UTF-8 files with a byte-order mark; it says nothing, so it is skipped,
  // and lines and columns count from after it as the editor shows them.
  if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
  if (const char* encoding = OtherEncoding(body)) {
    LoadError e{
        file,
        "",
        "",
        "",
        "",
        fmt::format("the file is {} (it starts with that byte-order mark): save it as UTF-8", encoding)};
    e.line = 1;
    e.column = 1;
    errors.push_back(std::move(e));
    return false;
  }
  TreeReader reader(file, body, errors);
  const bool parsed = Json::sax_parse(CountingIterator(body.data(), reader.Consumed()),
                                      CountingIterator(body.data() + body.size(), reader.Consumed()), &reader,
                                      Json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/true);
  if (!parsed || !reader.Ok()) return false;
  out = std::move(reader.Result());
  return true;
}

std::string EscapeJsonPathKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace engine

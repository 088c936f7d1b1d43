// The asset reader: files read and parsed through json_source, objects read key by key, the keys nobody
// asked for reported as unknown, and assets built by their kind. What each kind's keys mean is its own.
#include "engine/scene/asset_reader.h"

#include "engine/core/file_io.h"
#include "engine/core/printable_text.h"
#include "engine/scene/json_source.h"

namespace engine {

std::string ShownJson(const Json& value) {
  constexpr std::size_t kLongest = 60;
  std::string s = value.dump();
  // Being longer than 60 bytes also makes `s[end]` a valid read. If a two-byte character fills
  // bytes 59 and 60, the cut steps back to 59 and drops it whole.
  if (s.size() > kLongest) {
    // Cut between characters, never inside one.
    std::size_t end = kLongest;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    s += "...";
  }
  return s;
}

// `errors` is kept by reference and must outlive the reader. It may already hold problems, so its
// size now is the mark that Ok() compares against.
AssetReader::AssetReader(std::string file, std::vector<LoadError>& errors, std::string holder)
    : file_(std::move(file)), errors_(errors), start_(errors.size()), holder_(std::move(holder)) {}

void AssetReader::Error(std::string jsonPath, std::string message, int column) {
  LoadError e{file_, std::move(jsonPath), "", "", "", std::move(message)};
  e.line = line_;
  // A column means something only within a known line, so without SetLine it is dropped.
  e.column = line_ > 0 ? column : 0;
  errors_.push_back(std::move(e));
}

// The problems keep the file names they came with. They land in the same list, so adding any makes
// Ok() false here too.
void AssetReader::Add(const std::vector<LoadError>& found) {
  errors_.insert(errors_.end(), found.begin(), found.end());
}

bool AssetReader::Parse(Json& out, bool* absent) {
  FileRead read = ReadRegularFile(file_, kAssetFileCap);
  // Set on every call, so the caller need not initialise it. Without `absent`, a missing file
  // falls through to the general read failure below and is reported.
  if (absent) *absent = read.status == FileRead::Status::kMissing;
  if (absent && *absent) return false;
  if (!read.Ok()) {
    Error("", "cannot read the file: " + read.error);
    return false;
  }
  // Syntax problems go straight into the list here, not through Error, so the line given to
  // SetLine is not applied to them.
  return ParseJsonText(file_, read.text, out, errors_);
}

bool AssetReader::ParseLine(const std::string& text, Json& out) {
  // Collected apart from `errors_` because each problem is reworded and moved to the current line
  // before it is reported.
  std::vector<LoadError> syntax;
  if (ParseJsonText(file_, text, out, syntax)) return true;
  for (const LoadError& e : syntax) {
    // The column says where the parser stopped; the text it quotes as read so far can be the rest of a long
    // line, so it is left out.
    std::string message = e.message;
    const std::string lastRead = "; last read: '";
    if (const std::size_t read = message.find(lastRead); read != std::string::npos) {
      // Searched from the end, since the quoted text could hold the same words. The erased part
      // includes the closing quote, so "bad; last read: 'ab'; expected x" becomes "bad; expected
      // x"; with no such tail, everything from the marker on goes.
      const std::size_t expected = message.rfind("'; expected ");
      message.erase(
          read, expected != std::string::npos && expected > read ? expected + 1 - read : std::string::npos);
    }
    // One line of text: the parser's line is 1, its column the column in this line.
    Error(e.jsonPath, std::move(message), e.line == 1 ? e.column : 0);
  }
  return false;
}

// Problems raised through the FieldContext interface arrive here, so they carry the current line
// but no column.
void AssetReader::Fail(std::string message, std::string_view pathSuffix) {
  Error(std::string(pathSuffix), std::move(message));
}

// The binding function is dropped without being called; the reported problem is the only result.
void AssetReader::DeferRef(std::string, std::string_view pathSuffix,
                           std::function<std::string(GameObject&)>) {
  Fail(holder_ + " cannot refer to scene objects", pathSuffix);
}

const ObjectTemplate* AssetReader::ResolveTemplate(const std::string&, std::string_view pathSuffix) {
  Fail(holder_ + " cannot name object templates", pathSuffix);
  return nullptr;
}

// Null always comes with a reported problem here. A kind that reads the assets it names replaces
// this by overriding it.
std::shared_ptr<const void> AssetReader::ResolveAsset(const std::string&, const AssetKind& kind,
                                                      std::string_view pathSuffix) {
  Fail(holder_ + " cannot name " + std::string(kind.name) + " assets", pathSuffix);
  return nullptr;
}

// Only a pointer to the members of `value` and a reference to `context` are kept. Both must
// outlive the reader, whose destructor may still report through them.
JsonObjectReader::JsonObjectReader(FieldContext& context, const Json& value, std::string path,
                                   std::string noun, std::string_view shape)
    : context_(context), path_(std::move(path)), noun_(std::move(noun)) {
  if (value.is_object()) {
    object_ = &value.get_ref<const Json::object_t&>();
    // One flag per member, in the object's own order; IndexOf returns positions in that same
    // order.
    known_.assign(object_->size(), false);
    return;
  }
  std::string message = "expected " + noun_;
  if (!shape.empty()) {
    message += ' ';
    message += shape;
  }
  message += ", got ";
  message += ShownJson(value);
  // `object_` stays null, so later lookups find nothing and Finish stays silent: a wrong value
  // gives this one message, not one per key.
  context_.Fail(std::move(message), path_);
}

// Covers readings that return early. Keys not asked for by then are reported as unknown.
JsonObjectReader::~JsonObjectReader() { Finish(); }

std::string JsonObjectReader::PathOf(std::string_view key) const {
  std::string path = path_;
  path += '/';
  path += EscapeJsonPathKey(key);
  return path;
}

// A linear search whose result indexes both the members and `known_`. A value that is no object
// answers kNone for every key.
std::size_t JsonObjectReader::IndexOf(std::string_view key) const {
  if (!object_) return kNone;
  std::size_t i = 0;
  for (const auto& entry : *object_) {
    if (entry.first == key) return i;
    ++i;
  }
  return kNone;
}

bool JsonObjectReader::Has(std::string_view key) const { return IndexOf(key) != kNone; }

const Json* JsonObjectReader::Get(std::string_view key) {
  const std::size_t i = IndexOf(key);
  if (i == kNone) return nullptr;
  // Marked before anyone checks the value's type, so a key with a wrong value is not called
  // unknown as well. A key given as JSON null still returns a pointer, not nullptr.
  known_[i] = true;
  return &(object_->begin() + static_cast<std::ptrdiff_t>(i))->second;
}

const Json* JsonObjectReader::Require(std::string_view key) {
  const Json* value = Get(key);
  // A value that is no object has been reported already; it has none of its keys.
  if (!value && object_) Error("", noun_ + " needs " + QuoteText(key));
  return value;
}

const Json* JsonObjectReader::List(std::string_view key, bool required) {
  const Json* value = required ? Require(key) : Get(key);
  // A missing key returns null here, already reported if it was required; a value of another type
  // is reported below at the key's own path.
  if (!value || value->is_array()) return value;
  Error("/" + EscapeJsonPathKey(key), "expected a list, got " + ShownJson(*value));
  return nullptr;
}

const Json::object_t& JsonObjectReader::Members() {
  // Static, so that the returned reference stays valid when there is no object to refer to.
  static const Json::object_t kEmpty;
  if (!object_) return kEmpty;
  // Unknown names are left to the caller from here on, as Finish will find every key known.
  known_.assign(object_->size(), true);
  return *object_;
}

void JsonObjectReader::Error(std::string_view suffix, std::string message) {
  context_.Fail(std::move(message), path_ + std::string(suffix));
}

// Call it only after the last key has been read: keys still unread are reported at once, and
// reading them later takes nothing back.
void JsonObjectReader::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!object_) return;
  std::size_t i = 0;
  for (const auto& entry : *object_) {
    // The index advances for every member, known or not, which keeps the flags in step with the
    // entries.
    if (!known_[i++]) context_.Fail("unknown key " + QuoteText(entry.first), PathOf(entry.first));
  }
}

std::shared_ptr<const void> LoadAsset(const Json& doc, const std::string& file, const AssetKind& kind,
                                      std::vector<LoadError>& errors, const AssetKind** otherKind) {
  if (otherKind) *otherKind = nullptr;
  // Kept apart from `errors` so that the kind's complaints can be thrown away when the file turns
  // out to be of another kind.
  std::vector<LoadError> found;
  std::shared_ptr<const void> asset = kind.load(doc, file, found);
  // An asset that was built may still come with problems, and these are passed on with it.
  if (asset) {
    errors.insert(errors.end(), found.begin(), found.end());
    return asset;
  }
  // A sound file of another kind is the mistake of whoever named it here, not that file's.
  if (const AssetKind* other = RecogniseAssetKind(doc, file, kind)) {
    if (otherKind) *otherKind = other;
    return nullptr;
  }
  // Ensures that a failure with no recognised other kind never reaches the caller without a
  // message.
  if (found.empty()) found.push_back({file, "", "", "", "", std::string("not a valid ") + kind.name});
  errors.insert(errors.end(), found.begin(), found.end());
  return nullptr;
}

std::shared_ptr<const void> LoadAssetFile(const std::string& file, const AssetKind& kind,
                                          std::vector<LoadError>& errors, const AssetKind** otherKind) {
  // Cleared here as well, because a file that cannot be read or parsed returns before LoadAsset
  // would do it.
  if (otherKind) *otherKind = nullptr;
  Json doc;
  if (!AssetReader(file, errors).Parse(doc)) return nullptr;
  return LoadAsset(doc, file, kind, errors, otherKind);
}

}  // namespace engine

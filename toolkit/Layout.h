#pragma once
// Layout files: one JSON file a window, ui/<form name>.json in the program folder, read when
// the form is constructed (ui/README.md describes the format). A file that cannot be read,
// an unknown kind or property, or a value of the wrong type raises LayoutError.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Color.h"

namespace toolkit {

class Component;
class Form;

class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the layout files, with a trailing "/": the program folder's "ui/" unless set.
std::string LayoutFolder();
void SetLayoutFolder(std::string folder);

// The properties of one layout entry. Each read marks its key as known; keys left unread when
// the component has read its properties are errors.
class PropertyReader {
 public:
  PropertyReader(const nlohmann::json& entry, std::string where);

  std::optional<int> Int(std::string_view key);
  std::optional<bool> Bool(std::string_view key);
  std::optional<std::string> Text(std::string_view key);
  std::optional<std::vector<std::string>> Texts(std::string_view key);
  std::optional<Color> ColorValue(std::string_view key);
  // One of a fixed set of names: its position in the set.
  std::optional<size_t> Choice(std::string_view key, std::initializer_list<std::string_view> names);
  // A nested object, or each object of an array, read by the function and checked in turn.
  void WithObject(std::string_view key, const std::function<void(PropertyReader&)>& read);
  void ForEachObject(std::string_view key, const std::function<void(PropertyReader&)>& read);

  void MarkRead(std::string_view key);
  // Raises LayoutError for the first key that nothing read.
  void CheckAllRead() const;
  [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;

 private:
  const nlohmann::json* Value(std::string_view key);

  const nlohmann::json& entry_;
  std::string where_;
  std::set<std::string, std::less<>> read_;
};

// Builds the form's components from its layout file and reads the form's own properties.
void LoadLayout(Form& form, std::string_view layoutName);

}  // namespace toolkit

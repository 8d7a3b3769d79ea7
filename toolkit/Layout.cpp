/*
 * Turns a window's JSON layout into live components. LoadLayout parses the file, lets the form
 * read its own properties, then creates the components in list order through a table from kind to
 * creator function, and each one loads itself from its entry. PropertyReader stands between the
 * JSON and every Load: it checks types, names the place in its errors and records each key asked
 * for. CheckAllRead compares that record with the entry, so it has to run after the loading.
 */
#include "toolkit/Layout.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "toolkit/Buttons.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/Containers.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/Menus.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

namespace toolkit {

using nlohmann::json;

namespace {

// Guards layoutFolder, which is read and set only under this lock; LayoutFolder hands out a copy.
std::mutex folderMutex;
std::string layoutFolder;

using Creator = Component& (*)(Form&, std::string, Component*);

// Gives every component class a function of the same signature, so that the table can hold plain
// function pointers.
template <class T>
Component& Create(Form& form, std::string name, Component* parent) {
  return form.Add<T>(std::move(name), parent);
}

const std::map<std::string, Creator, std::less<>>& Creators() {
  static const std::map<std::string, Creator, std::less<>> creators{
      {"Panel", &Create<Panel>},
      {"GroupBox", &Create<GroupBox>},
      {"RadioGroup", &Create<RadioGroup>},
      {"Label", &Create<Label>},
      {"Button", &Create<Button>},
      {"SpeedButton", &Create<SpeedButton>},
      {"CheckBox", &Create<CheckBox>},
      {"RadioButton", &Create<RadioButton>},
      {"Edit", &Create<Edit>},
      {"Memo", &Create<Memo>},
      {"ComboBox", &Create<ComboBox>},
      {"ListView", &Create<ListView>},
      {"PageControl", &Create<PageControl>},
      {"TabSheet", &Create<TabSheet>},
      {"TrackBar", &Create<TrackBar>},
      {"Gauge", &Create<Gauge>},
      {"StatusBar", &Create<StatusBar>},
      {"Picture", &Create<Picture>},
      {"MainMenu", &Create<MainMenu>},
      {"MenuItem", &Create<MenuItem>},
      {"PopupMenu", &Create<PopupMenu>},
      {"Timer", &Create<Timer>},
      {"ClientSocket", &Create<ClientSocket>},
      {"OpenDialog", &Create<OpenDialog>},
      {"SaveDialog", &Create<SaveDialog>},
  };
  return creators;
}

std::string TypeName(const json& value) { return value.type_name(); }

}  // namespace

// An empty setting stands for the ui folder beside the program. The result ends in a slash in the
// set case too, since SetLayoutFolder adds one, and callers append file names directly.
std::string LayoutFolder() {
  std::lock_guard lock(folderMutex);
  return layoutFolder.empty() ? platform::ProgramFolder() + "ui/" : layoutFolder;
}

void SetLayoutFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::lock_guard lock(folderMutex);
  layoutFolder = std::move(folder);
}

PropertyReader::PropertyReader(const json& entry, std::string where) : entry_(entry), where_(std::move(where)) {
  if (!entry_.is_object()) throw LayoutError(where_ + ": an entry must be an object");
}

void PropertyReader::MarkRead(std::string_view key) { read_.emplace(key); }

// Asking marks a key as known even when the entry lacks it. A JSON null is not the same as a
// missing key: it comes back as a value and then fails the type checks of the callers.
const json* PropertyReader::Value(std::string_view key) {
  MarkRead(key);
  auto it = entry_.find(key);
  return it == entry_.end() ? nullptr : &*it;
}

void PropertyReader::Fail(std::string_view key, std::string_view problem) const {
  throw LayoutError(where_ + ": property '" + std::string(key) + "': " + std::string(problem));
}

std::optional<int> PropertyReader::Int(std::string_view key) {
  const json* value = Value(key);
  if (value == nullptr) return std::nullopt;
  // A number written with a fraction, even 3.0, is refused.
  if (!value->is_number_integer()) Fail(key, "a whole number expected, not " + TypeName(*value));
  return value->get<int>();
}

std::optional<bool> PropertyReader::Bool(std::string_view key) {
  const json* value = Value(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) Fail(key, "true or false expected, not " + TypeName(*value));
  return value->get<bool>();
}

std::optional<std::string> PropertyReader::Text(std::string_view key) {
  const json* value = Value(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) Fail(key, "a text expected, not " + TypeName(*value));
  return value->get<std::string>();
}

std::optional<std::vector<std::string>> PropertyReader::Texts(std::string_view key) {
  const json* value = Value(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) Fail(key, "a list of texts expected, not " + TypeName(*value));
  std::vector<std::string> texts;
  for (const json& item : *value) {
    if (!item.is_string()) Fail(key, "a list of texts expected");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::optional<Color> PropertyReader::ColorValue(std::string_view key) {
  auto name = Text(key);
  if (!name) return std::nullopt;
  auto color = Color::FromName(*name);
  if (!color) Fail(key, "unknown colour '" + *name + "'");
  return color;
}

// Returns the position in the list, so callers must keep the names in the order of the values they
// stand for: with names a, b, c the text "b" gives 1. The match is exact, and another text raises
// an error that lists the allowed names.
std::optional<size_t> PropertyReader::Choice(std::string_view key, std::initializer_list<std::string_view> names) {
  auto name = Text(key);
  if (!name) return std::nullopt;
  size_t index = 0;
  for (std::string_view known : names) {
    if (known == *name) return index;
    ++index;
  }
  std::string allowed;
  for (std::string_view known : names) allowed += (allowed.empty() ? "" : ", ") + std::string(known);
  Fail(key, "'" + *name + "' is none of " + allowed);
}

// A nested object has its own record of keys, so it is checked here and not by the outer
// CheckAllRead, which sees only the outer key. Errors name the path, such as "where.key".
void PropertyReader::WithObject(std::string_view key, const std::function<void(PropertyReader&)>& read) {
  const json* value = Value(key);
  if (value == nullptr) return;
  PropertyReader nested(*value, where_ + "." + std::string(key));
  read(nested);
  nested.CheckAllRead();
}

void PropertyReader::ForEachObject(std::string_view key, const std::function<void(PropertyReader&)>& read) {
  const json* value = Value(key);
  if (value == nullptr) return;
  if (!value->is_array()) Fail(key, "a list of objects expected, not " + TypeName(*value));
  size_t index = 0;
  for (const json& item : *value) {
    // The index makes the error point at one item: the second item of "items" is reported as
    // "where.items[1]".
    PropertyReader nested(item, where_ + "." + std::string(key) + "[" + std::to_string(index++) + "]");
    read(nested);
    nested.CheckAllRead();
  }
}

// Catches misspelt properties: a key in the file that no reader asked for is an error, not
// silently ignored.
void PropertyReader::CheckAllRead() const {
  for (auto it = entry_.begin(); it != entry_.end(); ++it) {
    if (!read_.contains(it.key())) throw LayoutError(where_ + ": unknown property '" + it.key() + "'");
  }
}

// Raises LayoutError when the file cannot be read or parsed or an entry is wrong. Components added
// before the error are not taken back out of the form here.
void LoadLayout(Form& form, std::string_view layoutName) {
  const std::string path = LayoutFolder() + std::string(layoutName) + ".json";
  auto text = platform::ReadTextFile(path);
  if (!text) throw LayoutError(path + ": cannot be read");
  json layout;
  try {
    layout = json::parse(*text);
  } catch (const json::parse_error& error) {
    throw LayoutError(path + ": " + error.what());
  }
  PropertyReader properties(layout, path);
  auto name = properties.Text("name");
  // A missing name fails as well, because an empty optional never equals a text. The comparison
  // minds case.
  if (name != std::string(layoutName)) throw LayoutError(path + ": the layout must be named '" + std::string(layoutName) + "'");
  // The list is handled below, not by the form's Load, so it is marked here to pass the final
  // check.
  properties.MarkRead("components");
  form.Load(properties);

  const auto components = layout.find("components");
  if (components != layout.end()) {
    if (!components->is_array()) throw LayoutError(path + ": 'components' must be a list");
    size_t index = 0;
    for (const json& entry : *components) {
      // This first reader only fetches kind and name, and its errors can give just the index. The
      // second reader carries the component's name in its messages and keeps the record for
      // CheckAllRead, so both keys are marked there again.
      PropertyReader component(entry, path + ": component " + std::to_string(index++));
      auto kind = component.Text("kind");
      auto componentName = component.Text("name");
      if (!kind || !componentName || componentName->empty()) {
        throw LayoutError(path + ": every component needs a kind and a name");
      }
      PropertyReader named(entry, path + ": " + *componentName);
      named.MarkRead("kind");
      named.MarkRead("name");
      Component* parent = nullptr;
      // The search covers only components created so far, so a parent has to stand before its
      // children in the list. Without this property the parent stays null, which means the form.
      if (auto parentName = named.Text("parent")) {
        parent = form.FindComponent(*parentName);
        if (parent == nullptr) named.Fail("parent", "'" + *parentName + "' is not defined before it");
      }
      auto creator = Creators().find(*kind);
      if (creator == Creators().end()) named.Fail("kind", "unknown kind '" + *kind + "'");
      try {
        Component& created = creator->second(form, *componentName, parent);
        // The component is registered in the form before it loads, so its Load can already find it
        // and all earlier ones there.
        created.Load(named);
      } catch (const LayoutError&) {
        throw;
      } catch (const std::exception& error) {
        throw LayoutError(path + ": " + *componentName + ": " + error.what());
      }
      named.CheckAllRead();
    }
  }
  // Runs last, so an unknown property of the window itself is reported only after all components
  // have loaded.
  properties.CheckAllRead();
}

}  // namespace toolkit

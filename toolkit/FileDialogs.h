#pragma once
// The open and save file dialogs: Execute shows the dialog modally and returns true with the
// chosen FileName, false when the operator cancels. In test mode the seam answers it: Type
// gives the file name, Press accepts it, Close cancels.

#include <string>

#include "toolkit/Component.h"

namespace toolkit {

class FileDialog : public Component {
 public:
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(std::string folder) { initialDir_ = std::move(folder); }
  // "Description|*.ini|All files|*.*"
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  // The extension (without the dot) added to a name typed without one.
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(std::string extension) { defaultExt_ = std::move(extension); }
  const std::string& Title() const { return title_; }

  bool Execute();

  // The file name as the dialog completes a typed one: the initial folder before a relative
  // name, the default extension after a name without one.
  std::string CompleteName(const std::string& typed) const;

  void Load(PropertyReader& properties) override;

 protected:
  FileDialog(Form& form, std::string name, Component* parent, bool save);

 private:
  bool save_;
  std::string fileName_;
  std::string initialDir_;
  std::string filter_;
  std::string defaultExt_;
  std::string title_;
};

class OpenDialog : public FileDialog {
 public:
  OpenDialog(Form& form, std::string name, Component* parent) : FileDialog(form, std::move(name), parent, false) {}
  const char* Kind() const override { return "OpenDialog"; }
};

class SaveDialog : public FileDialog {
 public:
  SaveDialog(Form& form, std::string name, Component* parent) : FileDialog(form, std::move(name), parent, true) {}
  const char* Kind() const override { return "SaveDialog"; }
};

}  // namespace toolkit

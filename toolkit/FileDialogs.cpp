/*
 * Runs the open and save dialogs behind one Execute. In test mode a DialogTarget stands for the
 * window and is answered through the application; otherwise a QFileDialog runs modally. Both ways
 * store an accepted name in the file name field, and a cancel leaves the earlier name in place. Of
 * the two, only the test path calls CompleteName, while QFileDialog gets the folder and suffix as
 * settings.
 */
#include "toolkit/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"

namespace toolkit {

namespace {

// "Text|*.txt|All|*.*" as Qt writes filters: "Text (*.txt);;All (*.*)".
QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Takes the parts in pairs and drops a last one without a partner. Semicolons between patterns
  // become spaces: "Data|*.ini;*.cfg" gives "Data (*.ini *.cfg)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// Starts with the dialog's present file name, so Press alone can accept a preset one. Once pressed
// or closed, it refuses further typing and pressing.
class DialogTarget final : public ModalTarget {
 public:
  explicit DialogTarget(FileDialog& dialog) : dialog_(dialog), typed_(dialog.FileName()) {}

  std::string Name() const override { return dialog_.Name(); }
  std::string Caption() const override { return dialog_.Title(); }
  std::string Text() const override { return typed_; }
  Form* AsForm() override { return nullptr; }
  bool Press(std::string_view) override {
    if (done_ || typed_.empty()) return false;
    // The dialog's name changes only here, on acceptance.
    dialog_.SetFileName(dialog_.CompleteName(typed_));
    accepted_ = done_ = true;
    return true;
  }
  bool Type(std::string_view, std::string_view text) override {
    if (done_) return false;
    typed_ = text;
    return true;
  }
  void Close() override { done_ = true; }
  void ForceClose() override { done_ = true; }
  bool Accepted() const { return accepted_; }
 private:
  FileDialog& dialog_;
  std::string typed_;
  bool accepted_ = false;
  bool done_ = false;
};

}  // namespace

FileDialog::FileDialog(Form& form, std::string name, Component* parent, bool save)
    : Component(form, std::move(name)), save_(save) {
  if (parent != nullptr) throw std::invalid_argument("a file dialog belongs to the form itself");
}

std::string FileDialog::CompleteName(const std::string& typed) const {
  std::string name = typed;
  if (!name.empty() && name.front() != '/' && !initialDir_.empty()) {
    name = initialDir_ + (initialDir_.back() == '/' ? "" : "/") + name;
  }
  // Searched after the folder was put in front, so a dot in a folder name is not taken for an
  // extension: with "ini", "/a.d/list" becomes "/a.d/list.ini", while "/a.d/list.txt" stays.
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (!defaultExt_.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash))) {
    name += "." + defaultExt_;
  }
  return name;
}

bool FileDialog::Execute() {
  Application& application = Application::Instance();
  if (application.InTestMode()) {
    DialogTarget target(*this);
    application.AnswerNow(target);
    return target.Accepted();
  }
  QFileDialog dialog(nullptr, QString::fromStdString(title_), QString::fromStdString(initialDir_), QtFilter(filter_));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving may name a file that does not exist yet; opening may not.
  dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!defaultExt_.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExt_));
  if (!fileName_.empty()) dialog.selectFile(QString::fromStdString(fileName_));
  // The name is stored only past this point, so a cancelled dialog changes nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName_ = dialog.selectedFiles().front().toStdString();
  return true;
}

void FileDialog::Load(PropertyReader& properties) {
  Component::Load(properties);
  if (auto filter = properties.Text("filter")) filter_ = *filter;
  if (auto extension = properties.Text("defaultExt")) defaultExt_ = *extension;
  if (auto title = properties.Text("title")) title_ = *title;
  if (auto folder = properties.Text("initialDir")) initialDir_ = *folder;
}

}  // namespace toolkit

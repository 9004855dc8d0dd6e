#include "platform/ui/import_ui.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/procedure.h"
#include "platform/ui/qt_text.h"

namespace runtime {

namespace {

// A dialog's own event loop: other procedures run while it waits.
int Run(QDialog& dialog) {
  NestedLoop other;
  return dialog.exec();
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Trailing blanks are dropped, then the text is cut to capacity less one, so the terminator always
// has room: a buffer of 81 takes at most 80 bytes. A null buffer or a zero capacity is left alone.
void CopyOut(const QLineEdit* e, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  std::string text = TrimRight(fromQ(e->text()));
  size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The length is bounded by the capacity, so a buffer filled to its end with no terminator is not
// read past. Blanks go from both ends here, while CopyOut strips only the trailing ones.
QString TextOf(const char* text, size_t capacity) {
  if (!text || capacity == 0) return {};
  return toQ(std::string(text, strnlen(text, capacity))).trimmed();
}

QDialogButtonBox* OkCancel(QDialog* d) {
  auto* buttons = new QDialogButtonBox(d);
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  // Enter presses OK from any of the entries.
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return buttons;
}

// The open-file dialog; the chosen path, or empty when cancelled.
QString BrowseForFile(QWidget* parent, const larkspur::OpenFileRequest& r) {
  QFileDialog dialog(parent, QString::fromLatin1(r.title ? r.title : ""));
  dialog.setObjectName(QStringLiteral("OpenFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);  // the file and its path must exist
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(toQ(QtFileFilter(r.filter ? r.filter : "")));
  if (r.defaultExtension && *r.defaultExtension)
    dialog.setDefaultSuffix(QString::fromLatin1(r.defaultExtension));
  if (r.initialDirectory && *r.initialDirectory) {
    QString dir = QString::fromLatin1(r.initialDirectory).replace('\\', '/');
    if (QDir(dir).exists()) dialog.setDirectory(dir);
  }
  // The dialog never changes the current directory: the data files are found through it.
  if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

int PickFile(char* name, size_t nameCapacity, char* owner, size_t ownerCapacity, char* options,
             size_t optionsCapacity, const larkspur::OpenFileRequest* browse) {
  QDialog d(QApplication::activeWindow());
  d.setObjectName(QStringLiteral("ImportFile"));
  d.setWindowTitle(QStringLiteral("Import File"));
  auto* grid = new QGridLayout;
  auto entry = [&](int row, const char* prompt, int length, const char* objectName) {
    auto* label = new QLabel(QString::fromLatin1(prompt), &d);
    auto* e = new QLineEdit(&d);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(length);
    e->setMinimumWidth(QFontMetrics(e->font()).averageCharWidth() * 40);
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  QLineEdit* fileName = entry(0, "File&name :", 80, "Filename");
  QLineEdit* ownerEntry = entry(1, "O&wner :", 80, "Owner");
  QLineEdit* optionsEntry = entry(2, "O&ptions :", 255, "Options");
  ownerEntry->setEchoMode(QLineEdit::Password);  // the owner string is a password
  auto* dots = new QPushButton(QStringLiteral("..."), &d);
  dots->setObjectName(QStringLiteral("Browse"));
  dots->setAutoDefault(false);
  grid->addWidget(dots, 0, 2);
  fileName->setText(TextOf(name, nameCapacity));
  ownerEntry->setText(TextOf(owner, ownerCapacity));
  optionsEntry->setText(TextOf(options, optionsCapacity));

  int dialogError = 0;
  QObject::connect(dots, &QPushButton::clicked, &d, [&] {
    larkspur::OpenFileRequest r =
        browse ? *browse : larkspur::OpenFileRequest{"Open Larkspur File", "", "", ""};
    QString chosen = BrowseForFile(&d, r);
    if (chosen.isEmpty()) return;
    if (static_cast<size_t>(chosen.toLatin1().size()) >= std::min<size_t>(nameCapacity, 81)) {
      dialogError = kOpenDialogPathTooLong;
      d.reject();
      return;
    }
    fileName->setText(chosen);
  });

  auto* layout = new QVBoxLayout(&d);
  layout->addLayout(grid);
  layout->addWidget(OkCancel(&d));
  bool ok = Run(d) == QDialog::Accepted;
  if (dialogError) return -dialogError;
  if (!ok) return 0;
  CopyOut(fileName, name, nameCapacity);
  CopyOut(ownerEntry, owner, ownerCapacity);
  CopyOut(optionsEntry, options, optionsCapacity);
  return 1;
}

int PickItem(const char* caption, const char* prompt, const char* const* items, size_t count) {
  QDialog d(QApplication::activeWindow());
  d.setObjectName(QStringLiteral("Select"));
  d.setWindowTitle(QString::fromLatin1(caption && *caption ? caption : "Select"));
  auto* label = new QLabel(QString::fromLatin1(prompt && *prompt ? prompt : "&Name"), &d);
  auto* list = new QListWidget(&d);
  list->setObjectName(QStringLiteral("Items"));
  label->setBuddy(list);
  for (size_t i = 0; i < count; ++i) list->addItem(QString::fromLatin1(items[i] ? items[i] : ""));
  if (count > 0) list->setCurrentRow(0);
  list->setMinimumWidth(QFontMetrics(list->font()).averageCharWidth() *
                        24);  // names of 20 characters
  QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(label);
  layout->addWidget(list, 1);
  layout->addWidget(OkCancel(&d));
  if (Run(d) != QDialog::Accepted) return -1;
  return list->currentRow() >= 0 ? list->currentRow() : -1;
}

}  // namespace

std::string QtFileFilter(const std::string& pairs) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = pairs.find('|', start);
    parts.push_back(
        pairs.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  // Parts are taken in pairs of description and patterns; a last part without a partner is
  // dropped, and an empty filter gives an empty result.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = parts[i];
    std::string patterns;
    size_t s = 0;
    const std::string& p = parts[i + 1];
    for (;;) {
      size_t semi = p.find(';', s);
      std::string one = p.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
      // Qt matches "*.*" only against names with a dot, so the pattern for all files becomes "*".
      if (one == "*.*") one = "*";
      if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
      if (semi == std::string::npos) break;
      s = semi + 1;
    }
    // The description already names its patterns ("Larkspur Files (*.lkf)"): the dialog
    // takes the patterns from the last parentheses, so they are given there in full.
    size_t open = description.rfind('(');
    if (open != std::string::npos && description.back() == ')')
      description = TrimRight(description.substr(0, open));
    std::string shown =
        open != std::string::npos ? parts[i].substr(open + 1, parts[i].size() - open - 2) : "";
    std::string all = patterns;
    // The search is case-sensitive: "*.lkf" is not found in "*.LKF", so it goes in front and gives
    // "*.lkf *.LKF". A shown "*.*" is skipped because the pattern list already carries it as "*".
    if (!shown.empty() && shown != "*.*") {
      bool present = false;
      for (size_t q = 0; (q = all.find(shown, q)) != std::string::npos; q += shown.size())
        present = true;
      if (!present) all = shown + " " + all;
    }
    if (!out.empty()) out += ";;";
    out += description + " (" + all + ")";
  }
  return out;
}

const larkspur::ImportUi& QtImportUi() {
  // The table is built on the first call and lives until the program ends, so callers may keep the
  // reference.
  static const larkspur::ImportUi ui{&PickFile, &PickItem};
  return ui;
}

}  // namespace runtime

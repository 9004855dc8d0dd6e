// The storage engine's import windows: "Import File" with its masked owner entry and the
// open-file dialog, and "Select".
#include "platform/ui/import_ui.h"

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/ui_test_support.h"

namespace runtime {
namespace {

// Runs `step` on the modal window once it is up.
void WhenModal(std::function<void(QWidget*)> step) {
  // The zero timer fires once an event loop runs, which is inside the dialog's own exec, so this
  // must be called before the blocking call it serves. The step is captured by value because the
  // timer outlives this function.
  QTimer::singleShot(0, [step] {
    QWidget* modal = nullptr;
    testing::RunUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 2000);
    step(modal);
  });
}

// Runs the window twice on the same buffers, first accepted and then rejected, so the second run
// starts from the values the first one wrote.
TEST(ImportUi, FileNameOwnerAndOptionsComeBackOnOkAndTheOwnerIsNeverShown) {
  char name[81] = "C:\\DATA\\OLD.LKF";
  char owner[81] = "";
  char options[256] = "";
  bool masked = false;
  WhenModal([&](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Import File");
    auto* file = d->findChild<QLineEdit*>("Filename");
    auto* own = d->findChild<QLineEdit*>("Owner");
    auto* opts = d->findChild<QLineEdit*>("Options");
    EXPECT_EQ(file->text(), "C:\\DATA\\OLD.LKF");
    EXPECT_EQ(file->maxLength(), 80);
    EXPECT_EQ(opts->maxLength(), 255);
    masked = own->echoMode() == QLineEdit::Password;
    // The trailing blanks must be gone from the buffer when the call returns.
    file->setText("/data/TEAMS.LKF   ");
    own->setText("secret");
    opts->setText("TCF=c:\\larkspur.tcf");
    static_cast<QDialog*>(d)->accept();
  });
  const larkspur::ImportUi& ui = QtImportUi();
  EXPECT_EQ(ui.pickFile(name, sizeof name, owner, sizeof owner, options, sizeof options, nullptr),
            1);
  EXPECT_TRUE(masked);
  EXPECT_STREQ(name, "/data/TEAMS.LKF");
  EXPECT_STREQ(owner, "secret");
  EXPECT_STREQ(options, "TCF=c:\\larkspur.tcf");

  WhenModal([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
  EXPECT_EQ(ui.pickFile(name, sizeof name, owner, sizeof owner, options, sizeof options, nullptr),
            0);
  EXPECT_STREQ(name, "/data/TEAMS.LKF");  // untouched on Cancel
}

// Two dialogs are nested here, so the steps are queued up front: one opens the file dialog, the
// next drives it, and a last one accepts the import window.
TEST(ImportUi, TheDotsButtonOpensTheOpenFileDialogOfTheRequest) {
  QTemporaryDir dir;
  std::string path = QDir(dir.path()).filePath("GAMES.LKF").toStdString();
  // The file has to exist, since the dialog accepts existing files only.
  std::ofstream(path) << "x";
  std::string initial = dir.path().toStdString();
  larkspur::OpenFileRequest request{"Open Larkspur File",
                                    "Larkspur Files (*.lkf)|*.LKF|All Files (*.*)|*.*", "LKF",
                                    initial.c_str()};
  char name[81] = "";
  char owner[81] = "";
  char options[256] = "";
  // Copied out while the file dialog is open, because it is destroyed before the expectations
  // below run.
  QString title, suffix, directory;
  QStringList filters;
  WhenModal([&](QWidget* d) {
    d->findChild<QPushButton*>("Browse")->click();  // runs the file dialog; continues below
  });
  // The click above does not return until the file dialog closes, so this step has to run from its
  // own timer inside the nested loop.
  QTimer::singleShot(0, [&] {
    QFileDialog* files = nullptr;
    testing::RunUntil(
        [&] {
          return (files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr;
        },
        3000);
    ASSERT_NE(files, nullptr);
    title = files->windowTitle();
    suffix = files->defaultSuffix();
    filters = files->nameFilters();
    directory = files->directory().absolutePath();
    files->selectFile(QString::fromStdString(path));
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(files, "accept");
    // Queued rather than called directly, so that the file dialog can close first and Import File
    // is the active modal window again.
    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
  });
  EXPECT_EQ(QtImportUi().pickFile(name, sizeof name, owner, sizeof owner, options, sizeof options,
                                  &request),
            1);
  EXPECT_EQ(title, "Open Larkspur File");
  EXPECT_EQ(suffix, "LKF");
  EXPECT_EQ(filters, (QStringList{"Larkspur Files (*.lkf *.LKF)", "All Files (*)"}));
  EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
  // The temporary path must stay within 80 bytes, or the call would return the path error instead
  // of 1.
  EXPECT_EQ(std::string(name), path);
}

// The result counts from zero: choosing the second of the two tables gives 1, and Cancel gives -1,
// which cannot be mistaken for a row.
TEST(ImportUi, SelectGivesTheChosenTableOrMinusOne) {
  const char* tables[] = {"A", "B"};
  WhenModal([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Select Larkspur Table");
    auto* list = d->findChild<QListWidget*>("Items");
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(1);
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(QtImportUi().pickItem("Select Larkspur Table", "Table &Name", tables, 2), 1);
  WhenModal([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
  EXPECT_EQ(QtImportUi().pickItem("Select Larkspur Table", "Table &Name", tables, 2), -1);
}

// The first filter names a pattern in its description, which is merged with the listed ones; the
// second has no parentheses, so its patterns are only rejoined with a space.
TEST(ImportUi, FiltersBecomeTheDialogsOwnForm) {
  EXPECT_EQ(QtFileFilter("Larkspur Files (*.lkf)|*.LKF|All Files (*.*)|*.*"),
            "Larkspur Files (*.lkf *.LKF);;All Files (*)");
  EXPECT_EQ(QtFileFilter("Text|*.txt;*.TXT"), "Text (*.txt *.TXT)");
}

}  // namespace
}  // namespace runtime

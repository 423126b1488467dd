// Message boxes and file dialogs. Both run a nested toolkit loop in which the window
// timers keep ticking; tests script their answers.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>

#include "platform/dialogs_hooks.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

DialogHooks& DHooks() {
  static DialogHooks hooks;
  return hooks;
}

namespace {

constexpr int kFileDialogWidth = 820;
constexpr int kFileDialogHeight = 500;

int DefaultAnswer(int buttons) { return buttons == BoxYesNoCancel ? AnswerCancel : AnswerOk; }

int FromStandardButton(int result, int buttons) {
  switch (result) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Ok: return AnswerOk;
    case QMessageBox::Cancel: return AnswerCancel;
    default: return DefaultAnswer(buttons);
  }
}

int StandardButtonOf(int answer) {
  switch (answer) {
    case AnswerYes: return QMessageBox::Yes;
    case AnswerNo: return QMessageBox::No;
    case AnswerOk: return QMessageBox::Ok;
    default: return QMessageBox::Cancel;
  }
}

// Every message box and file dialog runs here: transient for its owner, on the list of
// open dialogs that KeepDialogsOnTop raises, blocking the program's windows. The layer blocks
// them in the order of input (input_order.cpp), not the toolkit: a modal window of the
// toolkit's would make it drop the keys the window system still delivers to the window beneath
// until the box has the keyboard.
int RunModal(QDialog& dialog) {
  dialog.setWindowModality(Qt::NonModal);
  // A top-level window of its own, not a child of the owner: the owner may close while
  // the dialog is open (a timer tick closes a window), and the dialog stays.
  const QPointer<QWidget> owner = OwnerWindow();
  if (owner) {
    dialog.winId();
    owner->winId();
    if (dialog.windowHandle() && owner->windowHandle())
      dialog.windowHandle()->setTransientParent(owner->windowHandle());
  }
  S().openDialogs.emplace_back(&dialog);
  auto& h = DHooks();
  if (h.whileDialogOpen) {
    auto* stepper = new QTimer(&dialog);
    stepper->setInterval(10);
    QObject::connect(stepper, &QTimer::timeout, stepper, [stepper, step = h.whileDialogOpen] {
      if (step()) stepper->stop();
    });
    h.whileDialogOpen = nullptr;
    stepper->start();
  }
  {
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    WaitScope waiting(WaitKind::Modal, &dialog);
    dialog.setResult(0);
    dialog.show();
    KeepDialogsOnTop();
    if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
  }
  const int result = dialog.result();
  auto& open = S().openDialogs;
  open.erase(std::remove_if(open.begin(), open.end(),
                            [&dialog](const QPointer<QWidget>& d) { return d.isNull() || d == &dialog; }),
             open.end());
  // The keyboard goes back to the window the dialog belonged to (or to the dialog still
  // open beneath it); without a window manager nobody else gives it back. The keys typed after
  // the box go where they went before it.
  if (!open.empty()) KeepDialogsOnTop();
  else if (owner && owner->isVisible()) owner->activateWindow();
  return result;
}

int ShowBox(const std::string& title, const std::string& text, int buttons, int autoAnswer, int autoMs) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  if (buttons == BoxYesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setIcon(QMessageBox::Question);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setIcon(QMessageBox::Information);
  }
  if (autoMs > 0) {
    const int code = StandardButtonOf(autoAnswer);
    QTimer::singleShot(autoMs, &box, [&box, code] { box.done(code); });
  }
  // The program's other windows are blocked while the box is open.
  return FromStandardButton(RunModal(box), buttons);
}

// "desc|pattern|desc|pattern" -> Qt's "desc (p1 p2);;desc (p)". Patterns are matched
// case-insensitively, so "*.map" also lists "CAR.MAP".
QString QtFilter(const std::string& filter, int index, QString* selected) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    QStringList expanded;
    for (const QString& p : patterns) {
      const QString t = p.trimmed();
      expanded << t;
      if (t.toLower() != t) expanded << t.toLower();
      if (t.toUpper() != t) expanded << t.toUpper();
    }
    expanded.removeDuplicates();
    QString desc = parts[i];
    // The description may already name its pattern; Qt takes the patterns from the
    // last parenthesis, so ours are added after it. The dialog hides that last
    // parenthesis (HideNameFilterDetails), so the description shows as it is, once.
    entries << desc + " (" + expanded.join(' ') + ")";
  }
  if (selected && index >= 0 && index < entries.size()) *selected = entries[index];
  return entries.join(";;");
}

std::string RunFileDialog(bool save, const std::string& title, const std::string& startPath,
                          const std::string& filter, int filterIndex) {
  auto& h = DHooks();
  AskedDialogRecord rec{save, title, startPath, filter, {}};
  if (!h.fileAnswers.empty()) {
    rec.answer = h.fileAnswers.front();
    h.fileAnswers.pop_front();
    h.askedDialogs.push_back(rec);
    return rec.answer;
  }
  if (h.headless) {
    h.askedDialogs.push_back(rec);
    return std::string();
  }
  std::unique_ptr<QFileDialog> dialog = detail::MakeFileDialog(save, title, startPath, filter, filterIndex);
  QString answer;
  if (RunModal(*dialog) == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    answer = dialog->selectedFiles().constFirst();
  rec.answer = answer.toStdString();
  h.askedDialogs.push_back(rec);
  return rec.answer;
}

}  // namespace

namespace detail {

QWidget* OwnerWindow() {
  const int number = S().dialogOwnerRule ? S().dialogOwnerRule() : 0;
  const WindowRec* win = FindWindow(number);
  return win ? win->widget.data() : nullptr;
}

void KeepDialogsOnTop() {
  for (const QPointer<QWidget>& dialog : S().openDialogs) {
    if (!dialog.isNull() && dialog->isVisible()) dialog->raise();
  }
  // The innermost (a box a dialog opens of its own, such as a file dialog's warning, above that
  // dialog) stays on top and takes the keyboard.
  if (QWidget* box = OpenBox()) {
    box->raise();
    box->activateWindow();
  }
}

std::unique_ptr<QFileDialog> MakeFileDialog(bool save, const std::string& title, const std::string& startPath,
                                            const std::string& filter, int filterIndex) {
  QString selected;
  const QString f = QtFilter(filter, filterIndex, &selected);
  auto dialog = std::make_unique<QFileDialog>(nullptr, QString::fromStdString(title),
                                              QString::fromStdString(startPath), f);
  QFileDialog::Options options = QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
  // The callers ask their own question about an existing file where they want one.
  if (save) options |= QFileDialog::DontConfirmOverwrite;
  dialog->setOptions(options);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!selected.isEmpty()) dialog->selectNameFilter(selected);
  // The list shows each file's size, type and date: the columns take the width of
  // their texts and the name the rest of a dialog wide enough for all four.
  dialog->setViewMode(QFileDialog::Detail);
  if (auto* view = dialog->findChild<QTreeView*>("treeView")) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(kFileDialogWidth, kFileDialogHeight);
  dialog->resize(std::min(kFileDialogWidth, room.width()), std::min(kFileDialogHeight, room.height()));
  return dialog;
}

}  // namespace detail

void SetDialogOwnerRule(int (*rule)()) { S().dialogOwnerRule = rule; }

int MessageBox(const std::string& title, const std::string& text, int buttons) {
  auto& h = DHooks();
  test::AskedBox rec{title, text, buttons, 0, false};
  if (!h.boxAnswers.empty()) {
    const ScriptedBox s = h.boxAnswers.front();
    h.boxAnswers.pop_front();
    rec.scripted = true;
    rec.answer = s.showMs > 0 ? ShowBox(title, text, buttons, s.answer, s.showMs) : s.answer;
  } else if (h.headless) {
    rec.answer = DefaultAnswer(buttons);
  } else {
    rec.answer = ShowBox(title, text, buttons, 0, 0);
  }
  h.askedBoxes.push_back(rec);
  return rec.answer;
}

std::string OpenFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex) {
  return RunFileDialog(false, title, startPath, filter, filterIndex);
}

std::string SaveFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex) {
  return RunFileDialog(true, title, startPath, filter, filterIndex);
}

namespace test {

bool PressBoxButton(int answer) {
  const auto& open = S().openDialogs;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    auto* box = qobject_cast<QMessageBox*>(it->data());
    if (box == nullptr || !box->isVisible()) continue;
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(StandardButtonOf(answer)));
    if (button == nullptr) return false;
    button->click();
    return true;
  }
  return false;
}

bool CloseInnermostDialog() {
  const auto& open = S().openDialogs;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->isNull() || !(*it)->isVisible()) continue;
    (*it)->close();
    return true;
  }
  return false;
}

}  // namespace test

}  // namespace plat

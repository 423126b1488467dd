// Scripted answers and records of message boxes and file dialogs (layer-internal).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/test_hooks.h"

namespace plat {

struct ScriptedBox {
  int answer = 0;
  int showMs = 0;
};

using AskedDialogRecord = test::AskedDialog;

struct DialogHooks {
  bool headless = false;
  std::deque<ScriptedBox> boxAnswers;
  std::vector<test::AskedBox> askedBoxes;
  std::deque<std::string> fileAnswers;
  std::vector<test::AskedDialog> askedDialogs;
  // Run every 10 ms while the next message box or file dialog is open, until it returns true.
  bool (*whileDialogOpen)() = nullptr;
};

DialogHooks& DHooks();

}  // namespace plat

// A user's session with a window as a list of steps: each step runs on one wait of the
// window's loop and queues at most one user event, so every event is handled before the
// next step looks at the window.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/test_hooks.h"

namespace k29::test {

class WindowScript {
 public:
  void Do(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Arms the script: its first step runs on the next wait.
  void Start() {
    current_ = this;
    next_ = 0;
    plat::test::AtWait(0, RunNext);
  }
  bool Finished() const { return next_ == steps_.size(); }

 private:
  static void RunNext() {
    WindowScript* s = current_;
    if (s == nullptr || s->next_ >= s->steps_.size()) return;
    const std::size_t i = s->next_++;
    s->steps_[i]();
    plat::test::AtWait(0, RunNext);
  }
  static inline WindowScript* current_ = nullptr;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

}  // namespace k29::test

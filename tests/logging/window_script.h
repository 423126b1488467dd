// A user's session with a window as a list of steps: each step runs on one wait of the
// window's loop and queues at most one user event, so every event is handled before the
// next step looks at the window. While timers tick, a wait may return a tick before the
// queued event: a step given a condition waits for it (a bounded number of waits).
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/test_hooks.h"

namespace k29::test {

class WindowScript {
 public:
  void Do(std::function<void()> step) { steps_.push_back({nullptr, std::move(step)}); }
  // Runs `step` on the first wait at which `ready` holds (after kMaxWaits waits anyway, so
  // that the step's checks report what is wrong).
  void DoWhen(std::function<bool()> ready, std::function<void()> step) {
    steps_.push_back({std::move(ready), std::move(step)});
  }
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
    Step& step = s->steps_[s->next_];
    if (step.ready && !step.ready() && s->waited_ < kMaxWaits) {
      ++s->waited_;
      plat::test::AtWait(0, RunNext);
      return;
    }
    s->waited_ = 0;
    ++s->next_;
    step.run();
    plat::test::AtWait(0, RunNext);
  }
  struct Step {
    std::function<bool()> ready;
    std::function<void()> run;
  };
  static constexpr int kMaxWaits = 200;
  static inline WindowScript* current_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int waited_ = 0;
};

}  // namespace k29::test

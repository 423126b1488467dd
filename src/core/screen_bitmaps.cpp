/*
 * Saves a window's rendering as a BMP file whose name is looked up by tab index. The grabbed
 * picture passes through kScreenshotImage, the same image number the screenshot printing uses, and
 * is freed before returning.
 */
#include "core/screen_bitmaps.h"

#include <iterator>
#include <string>

#include "core/printing.h"
#include "core/program_state.h"
#include "platform/ui.h"

namespace k29 {

namespace {

// By tab index: Injection, Ignition, Bst-PWM, Bst-TPS, Lambda, Idle/Wot, WU, Acc/Dec,
// Switch, Set 1, Set 2, Set 3 and the removed Set 4.
constexpr std::string_view kScreenBitmapNames[] = {
    "Injection_map.bmp", "Ignition_map.bmp",   "BoostPWM_map.bmp", "BoostTPS_map.bmp",
    "lambda_map.bmp",    "Idle_WOT_map.bmp",   "Idle_WU_PS_map.bmp", "ACC_map.bmp",
    "Switch_map.bmp",    "Setup1_map.bmp",     "Setup2_map.bmp",   "Setup3_map.bmp",
    "Setup4_map.bmp",
};

}  // namespace

std::string_view ScreenBitmapFileName(int tabIndex) {
  if (tabIndex < 0 || tabIndex >= static_cast<int>(std::size(kScreenBitmapNames))) return {};
  return kScreenBitmapNames[tabIndex];
}

bool WriteScreenBitmap(int window, int tabIndex) {
  const std::string_view name = ScreenBitmapFileName(tabIndex);
  // Checked before the grab, so an index without a name leaves the working image untouched.
  if (name.empty()) return false;
  if (!plat::GrabWindowImage(window, kScreenshotImage)) return false;
  const bool saved = plat::SaveImageBmp(kScreenshotImage, BaseFolder + std::string(name));
  // The result is held in a variable so that the image is freed after a failed save too.
  plat::FreeImage(kScreenshotImage);
  return saved;
}

}  // namespace k29

// The TuningWindow (window 2): its menu, the panel with the map, curve and setup pages,
// the gauges and value boxes around the panel and the status bar. Every other part of
// the program reaches the window through the numbers below.
#pragma once

#include <cstdint>
#include <span>

#include "core/gadget_rows.h"

namespace k29 {

struct MapTable;
struct CurveTable;

// ---- The window -------------------------------------------------------------------------
inline constexpr const char* kTuningWindowTitle = "  ZARN Vuruvo ECU Control";
inline constexpr int kTuningClientWidth = 940;   // at creation
inline constexpr int kTuningClientHeight = 580;
inline constexpr int kTuningMenu = 1;

// ---- Menu 1 items -------------------------------------------------------------------------
enum TuningMenuItem : int {
  kMenuLoadFromEcu = 47,
  kMenuSaveToEcu = 48,
  kMenuLoadFromFile = 49,
  kMenuSaveToFile = 50,
  kMenuSaveAsToFile = 51,
  kMenuBackupEeprom = 52,
  kMenuLoadBackupEeprom = 53,
  kMenuExit = 54,
  kMenuCopyAToB = 56,
  kMenuCopyBToA = 57,
  kMenuResetMapA = 58,
  kMenuResetMapB = 59,
  kMenuResetAllData = 60,
  kMenuSimulate = 62,
  kMenuTerminal = 63,
  kMenuErrorList = 64,
  kMenuSaveUsbMap = 65,
  kMenuAdcValues = 67,
  kMenuStatistic = 68,
  kMenuOffline = 70,
  kMenuOnline = 71,
  kMenuSizeDefault = 73,
  kMenuSizeExtended = 74,
  kMenuSizeExtended2 = 75,
  kMenuPrintCurrent = 77,
  kMenuPrintAll = 78,
  kMenuPrintStatus = 79,
  kMenuSaveCurrentScreen = 80,
  kMenuSaveAllScreens = 81,
  kMenuCarData = 83,
  kMenuAbout = 85,
  kMenuHelp = 86,
};
inline constexpr int kFirstTuningMenuItem = 47;
inline constexpr int kLastTuningMenuItem = 86;

// ---- The panel and its tabs ---------------------------------------------------------------
inline constexpr int kTuningPanel = 87;
enum TuningTab : int {
  kTabInjection = 0,
  kTabIgnition = 1,
  kTabBoostPwm = 2,
  kTabBoostTps = 3,
  kTabLambda = 4,
  kTabIdleWot = 5,
  kTabWarmup = 6,
  kTabAccel = 7,
  kTabSwitch = 8,
  kTabSet1 = 9,
  kTabSet2 = 10,
  kTabSet3 = 11,
  kTabSet4 = 12,   // removed when the window opens
  kTabMeasured = 13,   // "M-MAP", removed when the window opens
};
inline constexpr int kTuningTabCount = 14;   // at creation
inline constexpr int kShownTuningTabs = 12;  // after the run operation's removal
// Tab texts in panel order.
std::span<const char* const> TuningTabTexts();

// ---- Canvases (image gadgets that show a map or curve graph) ------------------------------
enum TuningCanvas : int {
  kCanvasInjection = 91,          // injectionMap / injVeCorrMap
  kCanvasWaterInj = 104,
  kCanvasExhaustInj = 105,
  kCanvasIgnition = 159,
  kCanvasWaterIgn = 172,
  kCanvasBoostIgn = 173,
  kCanvasAirIgn = 236,
  kCanvasBoostPwm = 251,
  kCanvasLambda = 280,            // lambdaTargetMap / lambdaMeasMap / injLambdaStartMap
  kCanvasBoostTps = 309,
  kCanvasWaterBoost = 488,
  kCanvasAirBoost = 489,
  kCanvasWotInj = 522,
  kCanvasWotIgn = 523,
  kCanvasIdleInj = 549,           // idleInjectionCurve / idleInjVeCorrCurve
  kCanvasIdleIgn = 550,
  kCanvasIdleLambda = 633,        // idleLambdaCurve / idleLambdaMeasCurve / idleLambdaStartCurve
  kCanvasColdAcc = 1027,
  kCanvasAccSpeed = 1058,
  kCanvasAccMin = 1059,
  kCanvasAccMax = 1060,
  kCanvasAccTime = 1061,
  kCanvasWarmup = 1124,
  kCanvasPostStart = 1125,
  kCanvasIdleRpm = 1152,
  kCanvasIdlePwm = 1153,
  kCanvasInjectionEnd = 1331,
};

enum class CanvasLayout : uint8_t { Map, VerticalCurve, HorizontalCurve };

// One canvas of the map and curve pages: where it lies, the image it shows before the
// first drawing and the records it can show (the first is shown at view 0).
struct TuningCanvasInfo {
  int gadget;
  int tab;
  int x, y, w, h;
  int image;
  CanvasLayout layout;
  MapTable* maps[3];
  CurveTable* curves[3];
};
std::span<const TuningCanvasInfo> TuningCanvases();
const TuningCanvasInfo* FindTuningCanvas(int gadget);

// ---- Gadgets the other parts address --------------------------------------------------------
// GaugeSlots 1-4 (left column) and 5-8 (right column).
inline constexpr int kGaugeSlotGadgets[8] = {381, 382, 383, 384, 618, 619, 620, 621};
// The five per-cylinder knock gauges of the bottom row.
inline constexpr int kKnockGaugeGadgets[5] = {1262, 1263, 1264, 1265, 1266};
// Ignition time of cylinders 1-5.
inline constexpr int kIgnitionTimeGadgets[5] = {1267, 1269, 1271, 1273, 1275};
inline constexpr int kWaterWarningGadget = 408;
inline constexpr int kRpmWarningGadget = 409;
inline constexpr int kGearValueGadget = 623;
inline constexpr int kSpeedValueGadget = 624;
inline constexpr int kDistanceValueGadget = 1404;

// Rpm columns of the four full maps and of "Bst-TPS", lowest rpm first.
inline constexpr int kRpmLabelsInjection[18] = {106, 107, 108, 109, 110, 111, 112, 113, 114,
                                                115, 116, 117, 118, 119, 120, 121, 122, 123};
inline constexpr int kRpmLabelsIgnition[18] = {174, 175, 176, 177, 178, 179, 180, 181, 182,
                                               183, 184, 185, 186, 187, 188, 189, 190, 191};
inline constexpr int kRpmLabelsBoostPwm[18] = {264, 265, 266, 267, 268, 269, 270, 271, 272,
                                               273, 274, 275, 276, 277, 278, 279, 376, 377};
inline constexpr int kRpmLabelsLambda[18] = {293, 294, 295, 296, 297, 298, 299, 300, 301,
                                             302, 303, 304, 305, 306, 307, 308, 379, 380};
inline constexpr int kRpmLabelsBoostTps[18] = {314, 315, 316, 317, 318, 319, 320, 321, 322,
                                               323, 324, 325, 326, 327, 328, 329, 330, 331};
// Exhaust-temperature labels of canvas 105, lowest first.
inline constexpr int kExhaustLabels[18] = {144, 145, 146, 147, 148, 149, 150, 151, 152,
                                           153, 154, 155, 156, 157, 158, 246, 372, 374};
// LoadPointButtons of the four full maps (leftmost first) and of "Bst-TPS".
inline constexpr int kLoadButtonsFirst[4] = {92, 160, 252, 281};   // 12 consecutive numbers each
inline constexpr int kLoadButtonsBoostTps = 310;                  // 310-313

// Title, live value box and input range of the four full maps.
struct MapPageTexts {
  int canvas;
  int title;
  int liveValue;
  int inputRange;
};
inline constexpr MapPageTexts kMapPageTexts[4] = {
    {91, 396, 397, 398}, {159, 436, 1231, 437}, {251, 461, 612, 462}, {280, 509, 583, 510}};

// Input fields (string gadgets into which values are typed), by tab 0-7.
inline constexpr int kTabInputFields[8] = {1223, 1213, 479, 1240, 519, 593, 1178, 1082};
inline constexpr int kSensorInputFieldA = 798;   // sensor grids 30-33
inline constexpr int kSensorInputFieldB = 832;   // sensor grids 34-36

// Check boxes and buttons of the map pages.
inline constexpr int kFollowingCursorBox = 399;
inline constexpr int kStoreValuesBox = 400;
inline constexpr int kClearValuesButton = 401;
inline constexpr int kBoostPwmMarkerBox = 481;
inline constexpr int kBoostTpsMarkerBox = 1242;
inline constexpr int kKnockMarkerBox = 1229;
inline constexpr int kKnockResetButton = 1230;
inline constexpr int kResetVeCorrButton = 1239;
inline constexpr int kRecPlayButton = 1224;
inline constexpr int kExitButton = 1225;

// Gadgets hidden at creation and never shown.
inline constexpr int kHiddenTuningGadgets[] = {1356, 1357, 1358, 1359, 1360, 1361,
                                               1362, 1363, 1364, 1261, 1390, 1391};

// ---- The open operation -------------------------------------------------------------------
// The rows of one page of the panel that this file builds (the map and curve gadgets;
// the setup fields come from SetupPageRows).
GadgetRows MapPageRows(int tab);
// The gadgets outside the panel in their creation order.
GadgetRows OutsidePanelRows();

// Builds window 2 hidden, in the fixed order (window, menu 1, panel with its 14 tabs and
// their gadgets, the gadgets outside the panel, status bar 2, hidden gadgets), shows it
// and returns its handle; 0 when the window could not be created (nothing is built).
intptr_t OpenTuningWindow();
// The run operation's first step after opening: when the panel holds more than 12 tabs,
// removes "M-MAP" and then "Set 4" together with their gadgets.
void RemoveUnusedTuningTabs();

}  // namespace k29

// The live engine values as the ECU reports them (raw units), written by the receiver,
// the input simulation and log playback, read by every display and the loggers.
// Every member is zero at start-up; the last line received wins, and nothing is
// cleared when the link is lost, so the displays keep the last values.
#pragma once

#include <cstdint>

namespace k29 {

struct LiveValues {
  int32_t ecuTimeMs = 0;  // the ECU's millisecond counter ("lf1")
  // The ECU's clock (year in two digits).
  int32_t ecuClockDay = 0;
  int32_t ecuClockMonth = 0;
  int32_t ecuClockYear = 0;
  int32_t ecuClockHour = 0;
  int32_t ecuClockMinute = 0;
  int32_t ecuClockSecond = 0;

  // ---- Injection ("i01".."i09", "int") ----------------------------------------------
  int32_t injMapValue = 0;
  int32_t injCalcTime = 0;            // 0.01 ms
  int32_t i02Field1 = 0;
  int32_t i02Field2 = 0;
  int32_t injWarmUpEffPercent = 0;
  int32_t injWarmUpPercent = 0;
  int32_t injWaterCorrPercent = 0;
  int32_t injExhaustCorrPercent = 0;
  int32_t injLambdaCorr = 0;          // its reading depends on the firmware level
  int32_t injAccelCorr = 0;
  int32_t injTime = 0;                // 0.01 ms
  int32_t injPostStartPercent = 0;
  int32_t injColdAccelPercent = 0;
  int32_t ecuTemp = 0;
  int32_t reqFuel = 0;
  int32_t injMapTime = 0;
  int32_t airDensity = 0;
  int32_t injIntValue = 0;

  // ---- Lambda probe ("u01", "u02", "l01", "l02") -------------------------------------
  int32_t probePumpCurrent = 0;
  int32_t probeResistance = 0;
  int32_t probeHeaterCurrent = 0;
  int32_t probeHeaterPwm = 0;
  int32_t afr = 0;                    // tenths of the air-fuel ratio
  int32_t targetAfr = 0;
  int32_t lambdaDiff = 0;
  int32_t boostDiff = 0;

  // ---- Ignition ("g01".."g12") -------------------------------------------------------
  int32_t ignMapValue = 0;
  int32_t ignTime = 0;
  int32_t g02Field1 = 0;
  int32_t g02Field2 = 0;
  int32_t ignWaterCorr = 0;
  int32_t ignBoostCorr = 0;
  int32_t ignDecel = 0;
  int32_t ignRev = 0;
  int32_t ignAirCorr = 0;
  int32_t ignLaunch = 0;
  int32_t ignSpin = 0;
  int32_t cylinderIgnTime1 = 0, cylinderIgnTime2 = 0, cylinderIgnTime3 = 0,
          cylinderIgnTime4 = 0, cylinderIgnTime5 = 0;
  int32_t cylinderKnock1 = 0, cylinderKnock2 = 0, cylinderKnock3 = 0, cylinderKnock4 = 0,
          cylinderKnock5 = 0;
  // Per-cylinder acceleration ("zyd").
  int32_t cylinderAccel1 = 0, cylinderAccel2 = 0, cylinderAccel3 = 0, cylinderAccel4 = 0,
          cylinderAccel5 = 0;

  // ---- Boost ("b01".."b05") ----------------------------------------------------------
  int32_t boostPwmMapValue = 0;
  int32_t targetBoost = 0;
  int32_t boostMapValue = 0;
  int32_t tpsAccel = 0;
  int32_t boostWaterCorr = 0;
  int32_t boostAirCorr = 0;
  int32_t boostErrorFlag = 0;
  int32_t rpmAccel = 0;

  // ---- Operating point in the maps and curves ("c20".."c25") ---------------------------
  int32_t liveIndexWaterCurves = 0;
  int32_t liveIndexAirCurves = 0;
  int32_t liveIndexExhaustCurve = 0;
  int32_t liveIndexCurve12 = 0;
  int32_t liveCellMain = 0;
  int32_t liveCellBoostTps = 0;
  int32_t liveIndexCurve16 = 0;
  int32_t liveIndexCurve10 = 0;
  int32_t liveIndexBoostCurve = 0;
  int32_t liveIndexAccelCurves = 0;
  int32_t liveCellAux1 = 0;
  int32_t liveCellAux2 = 0;

  // ---- Sensor millivolts ("ad0".."ad7") ------------------------------------------------
  int32_t waterTempMv = 0;
  int32_t airTempMv = 0;
  int32_t loadMv = 0;
  int32_t tpsMv = 0;
  int32_t boostMv = 0;
  int32_t knockMv = 0;
  int32_t batteryMv = 0;              // scaled by the displays themselves
  int32_t itcTempMv = 0;
  int32_t lambdaMv = 0;
  int32_t exhaustTempMv = 0;
  int32_t altitudeMv = 0;
  int32_t mafMv = 0;

  // ---- Error counters ("e01") -----------------------------------------------------------
  int32_t rpmErrorCount = 0;
  int32_t ignErrorCount = 0;

  // ---- Knock ("k01", "k02", "knc") --------------------------------------------------------
  int32_t knockCount = 0;
  int32_t knockCellIndex = 0;
  // 1 once a "k01" line arrived; the TuningWindowTimer clears it when it marks the knock.
  int32_t knockEvent = 0;
  int32_t knockAverage = 0;
  int32_t knockPeak = 0;

  // ---- Actuators ("p01", "a02", "ipw") ---------------------------------------------------
  int32_t idlePwm = 0;
  int32_t boostPwm = 0;
  int32_t aux1Pwm = 0;
  int32_t aux2Pwm = 0;

  // ---- Engine speed and gear ("r01", "r02") ----------------------------------------------
  int32_t engineRpm = 0;
  int32_t targetRpm = 0;
  int32_t rpmCount = 0;
  int32_t gear = 0;
  int32_t gearSpeed = 0;              // 0.1 km/h, from rpm and gear (ComputeVehicleSpeed)

  // ---- Ambient and sync ("a03") ------------------------------------------------------------
  int32_t airPressure = 0;
  int32_t syncGlitchCount = 0;
  // Rpm signal glitches: no live line carries them; logs and the status sheet keep the
  // place (0 until a source exists).
  int32_t rpmGlitchCount = 0;

  // ---- Raw values "v01".."v03" --------------------------------------------------------------
  int32_t v0Value = 0, v1Value = 0, v2Value = 0, v3Value = 0, v4Value = 0, v5Value = 0;

  // ---- Fuel and distance ("f01".."f05", "fue") ------------------------------------------------
  int32_t fuelPerHour = 0;
  int32_t vehicleSpeed = 0;           // 0.1 km/h
  int32_t fuelPump = 0;
  int32_t fuelLevel = 0;
  int32_t odometer = 0;               // 0.1 km
  int32_t fuelPer100Km = 0;
  int32_t gearIndex = 0;
  int32_t tripDistance = 0;

  // ---- Map set and read-only map cells ("mpf", "ilv", "ili") -----------------------------------
  int32_t activeMapSet = 0;           // the map set the ECU is running
  int32_t ilvLastValue = 0;
  int32_t iliLastValue = 0;

  // ---- Switch inputs and outputs ("aux") -------------------------------------------------------
  int32_t auxInWord = 0;
  int32_t auxOutWord = 0;
  int32_t mapSetA = 0;
  int32_t aux1In = 0;
  int32_t aux2In = 0;
  int32_t aux3In = 0;
  int32_t fan1 = 0;
  int32_t fan2 = 0;
  int32_t waterInjection = 0;
  int32_t shiftLight = 0;
  int32_t auxOutBit3 = 0, auxOutBit2 = 0, auxOutBit1 = 0, auxOutBit0 = 0;

  // ---- Sensor errors ("ser") --------------------------------------------------------------------
  int32_t sensorErrorWord = 0;
  int32_t waterSensorError = 0;
  int32_t airSensorError = 0;
  int32_t tpsSensorError = 0;
  int32_t sensorErrorBit3 = 0, sensorErrorBit4 = 0, sensorErrorBit5 = 0, sensorErrorBit6 = 0,
          sensorErrorBit7 = 0;
  int32_t syncSensorError = 0;
  int32_t rpmSensorError = 0;
  int32_t itcSensorError = 0;

  // ---- Values only the logs carry ----------------------------------------------------------
  // Two record places no code reads or writes; carried through from file to file unchanged.
  int32_t logSlot16 = 0;
  int32_t logSlot27 = 0;
  // Running number of the record, kept by the recording window's timer.
  int32_t logRecordNumber = 0;
  // Power and torque of a power-log sample, computed only while a power log plays.
  float horsepower = 0.0f;
  float torqueNm = 0.0f;

  // ---- Converted and display values that the logs carry ------------------------------------
  // No live line fills them: the sensor conversions, the display timers and playback do.
  int32_t exhaustTemp = 0;            // degrees C
  // Physical values; in power-meter mode the ECU sends them itself (temperatures in
  // tenths of a degree there).
  int32_t tpsPercent = 0;
  int32_t boostKpa = 0;
  int32_t airTemp = 0;
  int32_t itcTemp = 0;
  int32_t altitudeM = 0;              // m
  int32_t injDutyPercent = 0;
  int32_t mapAccel = 0;
  int32_t ignMeasured = 0;
  int32_t ignKnockRetard = 0;
  float acceleration = 0.0f;
};

extern LiveValues Live;

}  // namespace k29

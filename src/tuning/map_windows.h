// The run operations of the 2-D curve window (window 5) and the 3-D map window (window 6):
// one record shown as a graphic and edited from the keyboard while the tuning window stays
// open beneath. The tuning window's timer redraws the pictures while their open flags are
// set; these loops only change the record, its marks and the view.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

struct CurveTable;
struct MapTable;

// 1 while the 2-D / 3-D map window's loop runs (the tuning timer then redraws it).
extern int32_t Map2dWindowOpen;
extern int32_t Map3dWindowOpen;
// The curve the 2-D window shows and the map the 3-D window shows (null: none yet).
extern CurveTable* Map2dCurve;
extern MapTable* Map3dMap;

// Each blocks until its window closes and activates `caller` afterwards; returns 0.
int RunMap2dWindow(int caller, CurveTable& curve);
int RunMap3dWindow(int caller, MapTable& map);

// The window titles: "  " + name, then "  /  MAP on", "  /  MAP off" or "  /  Read only"
// for a curve; "  /  Read only" for a map that cannot be edited.
std::string Map2dWindowTitle(const CurveTable& curve);
std::string Map3dWindowTitle(const MapTable& map);

}  // namespace k29

// Operations of the tuning window and the map views that start-up and the launcher
// call. Their windows are not part of this build yet: the run operations return at
// once and the preparation steps have nothing to prepare.
#pragma once

namespace k29 {

int RunTuningWindow(int caller);
// Projects a map record for the 3-D view (by catalogue name).
void ProjectMap3dByName(const char* mapName);

}  // namespace k29

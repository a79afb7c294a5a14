#pragma once
// The town's screens join the program: the town screen and the town hall
// become what their opening commands build.
namespace NUI
{
void InstallTownScreens();
} // namespace NUI

#pragma once
// Makes the fort command (and so the town screen's "enter_fort") open the
// fort screen; the program calls it once at start.
namespace NUI
{
void InstallFortScreen();
}

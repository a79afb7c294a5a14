#pragma once
// Installs the hero screen, the parameter screen and the spell book into
// the commands that open them; the program calls it once at start.
namespace NUI
{
void InstallHeroScreens();
} // namespace NUI

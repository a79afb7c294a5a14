#pragma once
// The system cursors of the game window over SDL2: cursor images become
// SDL colour cursors, shown in place of the hidden system arrow.
namespace NGame
{
// Installs them as the screens' system cursors (for the program's lifetime).
void InstallSdlSystemCursors();
} // namespace NGame

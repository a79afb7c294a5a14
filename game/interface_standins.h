#pragma once
// What the program's entry needs of the interface subsystems until they
// exist: the debug windows' singleton (registered, never called), and the
// console command "mainmenu", which queues the
// creation of the first screen. That screen is a placeholder main menu: it
// presents an empty frame while the window is active, writes the window
// messages it receives ("win_left_button_down", "win_left_button_up",
// "win_key", "win_char") with their values to the general console channel,
// and flips the console variable "show_console" between 0 and 1 on the input
// command of that name, as the console window's key does.
class CObjectBase;

namespace NInterfaceStandIn
{
CObjectBase *CreateDebugSingleton();
// Registers "mainmenu" unless the screens registered their own.
void RegisterCommands();
} // namespace NInterfaceStandIn

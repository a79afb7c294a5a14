#pragma once
// Whether a debugger is attached to the process: the input code lets a
// debugger keep the mouse and the controllers.
namespace NPlatform
{
bool IsDebuggerAttached();
// Tests pretend a debugger is (1) or is not (0) attached; -1 asks the system again.
void OverrideDebuggerAttached(int attached);
} // namespace NPlatform

#include "platform/input/debugger_presence.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace NPlatform
{
namespace
{
int overridden = -1;
}

bool IsDebuggerAttached()
{
	if (overridden >= 0)
		return overridden != 0;
	// A tracing process (a debugger) shows its id on the TracerPid line.
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
		if (line.rfind("TracerPid:", 0) == 0)
			return std::atoi(line.c_str() + 10) != 0;
	return false;
}

void OverrideDebuggerAttached(int attached)
{
	overridden = attached;
}
} // namespace NPlatform

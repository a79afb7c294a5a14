#include "scene/view/object_creators.h"

#include <set>
#include <string>

#include "console/console_stream.h"

namespace NGScene
{
SObjectCreators &GetObjectCreators()
{
	static SObjectCreators creators;
	return creators;
}

void SayNotYet(const char *kind)
{
	static std::set<std::string> said;
	if (!said.insert(kind).second)
		return;
	GetConsoleOut() << "scene: " << kind << " cannot be made yet; left out" << CConsoleStream::EndLine;
}
} // namespace NGScene

/*
 * Hands out one shared creators table, built on first call.
 */
#include "scene/view/object_creators.h"

namespace NGScene
{
SObjectCreators &GetObjectCreators()
{
	static SObjectCreators creators;
	return creators;
}
} // namespace NGScene

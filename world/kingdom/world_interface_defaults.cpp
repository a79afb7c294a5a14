// The answers of the interface operations that stand-ins of the map objects
// (tests, and the objects not built yet) leave to their interface: nothing.
#include "world/kingdom/creature.h"
#include "world/state/world_interface.h"

namespace NWorld
{
const nstl::vector<CObj<CCreature>> &IAdvMapTown::GetGarrison()
{
	static const nstl::vector<CObj<CCreature>> none;
	return none;
}

const TTownBuildings &IAdvMapTown::GetBuildings()
{
	static const TTownBuildings none;
	return none;
}
} // namespace NWorld

#pragma once
// The plain scene that the town and hero screens create for their own 3D
// backdrops (the fort's yard, the hero screen's stage): scenery of one arena
// description and nothing else, over the screen's own version tracker.
#include <cstdint>

#include "world/view/arena_town_base.h"

namespace NWorld
{
class CUIScene : public CArenaTownBase
{
	OBJECT_BASIC_METHODS(CUIScene);

public:
	static constexpr uint32_t CLASS_ID = 0xB4622120;

	CUIScene() = default;
	// Registers with the tracker and shows the description's scenery with its lights.
	CUIScene(CRMVersionTracker *tracker, int32_t arenaDesc);

	// Chunk 1 the scene base part.
	int Serialize(IBinSaver &saver) override;
};

// A new scene of the arena description; tracker is the screen's version
// tracker. Null when the object is not a version tracker; the caller takes
// the first reference.
IArenaTownBase *CreateUIScene(CObjectBase *tracker, int32_t arenaDesc);
} // namespace NWorld

#pragma once
// Coloured tags: short texts (gains and losses) that float over a map object
// for the player concerned, as messages of the world log.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NDb
{
struct SSound;
}

namespace NWorld
{
class IAdvMapObject;
class IPlayer;
class IWorld;

// Colour kinds of a tag; any other kind shows only the icon.
enum ETagColour
{
	TAG_RED = 0,
	TAG_YELLOW = 1,
	TAG_GREEN = 2,
};

// The mark-up that starts a tag of the colour, empty for other kinds.
const char16_t *GetTagColourPrefix(int colour);

// A message for the player at the object's position raised by 6: the text
// behind the colour's prefix, the icon (a texture record number, 0 for none),
// the flag and the sound it plays (a visited object's visit sound, or none).
// The world log keeps it only for a human player.
void AddColouredTag(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	int32_t icon, uint8_t flag, NDb::SSound *sound = nullptr);
// The two forms the callers use: no icon and flag 0, or an icon and flag 1.
void AddColouredNumberText(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	NDb::SSound *sound = nullptr);
void AddColouredTagWithIcon(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	int32_t icon, NDb::SSound *sound = nullptr);
} // namespace NWorld

/*
 * Builds a floating text in one of three colours, with or without an icon, and hands it to the
 * world log as a message for one player. The two short forms only fill in the icon and flag and
 * pass everything on to the full one. That one works out the text, icon and position, and leaves
 * it to the log to decide by the player whether the message is kept.
 */
#include "world/kingdom/number_tags.h"

#include "world/kingdom/message.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

namespace NWorld
{
namespace
{
// How far above the object a tag floats.
constexpr float TAG_HEIGHT = 6.0f;
} // namespace

const char16_t *GetTagColourPrefix(int colour)
{
	switch (colour)
	{
	case TAG_RED:
		return u"<color=FFff3c00>";
	case TAG_YELLOW:
		return u"<color=FFffe049>";
	case TAG_GREEN:
		return u"<color=FF09bf40>";
	default:
		return u"";
	}
}

void AddColouredTag(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	int32_t icon, uint8_t flag, NDb::SSound *sound)
{
	if (world == nullptr || !IsValid(object))
		return;
	CWorldLogList *log = world->GetWorldLog();
	if (log == nullptr)
		return;
	nstl::wstring shown;
	// For a kind outside 0 to 2 the given text is dropped, not shown plain: colour 3 gives an
	// empty text.
	if (colour >= TAG_RED && colour <= TAG_GREEN)
	{
		shown = GetTagColourPrefix(colour);
		shown += text;
	}
	NDb::STexture *iconRecord =
		icon != 0 ? NDb::Get<NDb::STexture>(icon) : nullptr;
	const CVec3 position = object->GetPosition() + CVec3(0, 0, TAG_HEIGHT);
	// The counted reference held here frees the message at the end if the log does not keep it.
	const CObj<CMessage> message = new CMessage(world->GetVersionTracker(), sound, player, position, shown, iconRecord, flag);
	log->AddIfHuman(player, message);
}

void AddColouredNumberText(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	NDb::SSound *sound)
{
	AddColouredTag(world, player, object, colour, text, 0, 0, sound);
}

void AddColouredTagWithIcon(IWorld *world, IPlayer *player, IAdvMapObject *object, int colour, const nstl::wstring &text,
	int32_t icon, NDb::SSound *sound)
{
	AddColouredTag(world, player, object, colour, text, icon, 1, sound);
}
} // namespace NWorld

// The adventure screen's developer console commands: a hero on the tile
// under the cursor, money for the player or none, days passed by ending
// turns, experience for the selected hero, a cut-scene. Each change is a
// world command posted through the transceiver, so a replay repeats it.
#include "screens/adventure/adventure_screen.h"

#include <cstring>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "screens/adventure/dev_command_words.h"
#include "screens/base/cursor_interface.h"
#include "scene/records/animation_records.h"
#include "world/advmap/visit_commands.h"
#include "world/game/game_control_commands.h"
#include "world/game/world.h"
#include "world/records/db_anim_scene.h"

namespace NUI
{
namespace
{
// The two characters of the hero "add_hero" places.
constexpr int32_t DEV_HERO_FIRST_CHARACTER = 26;
constexpr int32_t DEV_HERO_SECOND_CHARACTER = 27;
// "advance_time" runs the end of turn once a day; this many days at a time
// keep a mistyped number from queuing commands without end.
constexpr int64_t MAX_ADVANCE_DAYS = 1000;
constexpr int64_t DAYS_PER_WEEK = 7;
constexpr int64_t DAYS_PER_MONTH = 28;

using TCommand = void (CAdventureScreen::*)(const nstl::vector<nstl::wstring> &);
struct SDevCommand
{
	const char *name;
	TCommand command;
};
const SDevCommand DEV_COMMANDS[] = {
	{"add_hero", &CAdventureScreen::CmdAddHero},
	{"add_money", &CAdventureScreen::CmdAddMoney},
	{"clear_money", &CAdventureScreen::CmdClearMoney},
	{"advance_time", &CAdventureScreen::CmdAdvanceTime},
	{"add_exp", &CAdventureScreen::CmdAddExp},
	{"cutscene", &CAdventureScreen::CmdCutscene},
};
} // namespace

void CAdventureScreen::OnDeveloperCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	auto *screen = static_cast<CAdventureScreen *>(context);
	if (screen == nullptr || !IsValidObject(screen))
		return;
	for (const SDevCommand &entry : DEV_COMMANDS)
		if (std::strcmp(entry.name, name.c_str()) == 0)
		{
			(screen->*entry.command)(args);
			return;
		}
}

void CAdventureScreen::CmdAddHero(const nstl::vector<nstl::wstring> &)
{
	ICursor *cursor = GetCursor();
	SMapPick pick;
	if (cursor == nullptr || !IsValid(transceiver) || !IsValid(world) || !IsValid(player) ||
		!PickAt(cursor->GetPosition(), &pick))
		return;
	NWorld::SHeroInfo info;
	info.pFirstCharacter = NDb::Get<NDb::SCharacter>(DEV_HERO_FIRST_CHARACTER);
	info.pSecondCharacter = NDb::Get<NDb::SCharacter>(DEV_HERO_SECOND_CHARACTER);
	// The world places the hero on the first floor whichever floor is shown.
	transceiver->AddCommand(new NWorld::CDeployHeroCmd(world, player, info, nstl::vector<NWorld::SCreatureInfo>(),
		nstl::vector<NWorld::SWarMachineInfo>(), pick.tile));
}

void CAdventureScreen::CmdAddMoney(const nstl::vector<nstl::wstring> &)
{
	if (IsValid(transceiver) && IsValid(player))
		transceiver->AddCommand(new NWorld::CAddPlayerMoneyCmd(player));
}

void CAdventureScreen::CmdClearMoney(const nstl::vector<nstl::wstring> &)
{
	if (IsValid(transceiver) && IsValid(player))
		transceiver->AddCommand(new NWorld::CClearPlayerMoneyCmd(player));
}

void CAdventureScreen::CmdAdvanceTime(const nstl::vector<nstl::wstring> &args)
{
	static const char *const NAME = "advance_time";
	if (args.size() != 3)
	{
		PrintUsage(NAME, " nMonth, nWeek, nDay", "Advance game time by (28*nMonth+7*nWeek+nDay) game days.");
		return;
	}
	nstl::vector<int32_t> numbers;
	if (!ReadCountWords(NAME, args, &numbers))
		return;
	const int64_t days = DAYS_PER_MONTH * numbers[0] + DAYS_PER_WEEK * numbers[1] + numbers[2];
	if (days > MAX_ADVANCE_DAYS)
	{
		GetConsoleOut() << EConsoleColor::Red << NAME << ": at most " << int(MAX_ADVANCE_DAYS) << " days at a time"
						<< CConsoleStream::EndLine;
		return;
	}
	for (int64_t day = 0; day < days; ++day)
		OnEndOfTurn(SGameMessage());
}

void CAdventureScreen::CmdAddExp(const nstl::vector<nstl::wstring> &args)
{
	static const char *const NAME = "add_exp";
	if (args.size() != 1 || NGlobal::Unquote(args[0]) == nstl::wstring(u"help"))
	{
		PrintUsage(NAME, " nExp", "Add selected hero nExp experience points.");
		return;
	}
	nstl::vector<int32_t> numbers;
	if (!ReadCountWords(NAME, args, &numbers))
		return;
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	if (!IsValid(selected) || hero == nullptr || !IsValid(transceiver) || !IsValid(world))
		return;
	transceiver->AddCommand(new NWorld::CTakeChestCmd(world, hero, 0, numbers[0]));
}

void CAdventureScreen::CmdCutscene(const nstl::vector<nstl::wstring> &args)
{
	static const char *const NAME = "cutscene";
	if (args.size() != 1)
	{
		PrintUsage(NAME, " dbid (of AnimScene)", "Starts a cutscene.");
		return;
	}
	int32_t id = 0;
	if (!ReadWholeNumber(args[0], &id))
	{
		GetConsoleOut() << EConsoleColor::Red << NAME << ": \"" << args[0] << "\" is not a whole number"
						<< CConsoleStream::EndLine;
		return;
	}
	if (NDb::Get<NDb::SAnimScene>(id) == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Red << "game database doesn't have cutscene with (AnimScene) ID '" << id << "'"
						<< CConsoleStream::EndLine;
		return;
	}
	if (IsValid(transceiver) && IsValid(player) && IsValid(world))
		transceiver->AddCommand(new NWorld::CEnterCutsceneCmd(player, id, world->GetWorldTime()));
}
} // namespace NUI

// The arena screen's developer console commands, registered while the
// screen lives: "add_combat_creature", "add_combat_enemy_creature",
// "kill_enemy", "test_mode" and "combat_camera_limits".
#include "screens/combat/combat_arena_screen.h"

#include "console/console_stream.h"
#include "misc/string_utils.h"
#include "screens/cameras/camera_configurators.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/combat_unit_commands.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
// The rows a creature can be put in.
constexpr int32_t FIRST_POSITION = 0;
// Both ends are accepted by AddCombatCreature, so 0 and 10 pass while -1 and 11 are refused with a
// message.
constexpr int32_t LAST_POSITION = 10;

CConsoleStream &ErrorLine() { return GetConsoleOut() << EConsoleColor::Red; }

// The arguments text must bring its own leading space, because it is joined straight to the name:
// " on/off" gives "usage: test_mode on/off". An empty text prints the bare command name.
void PrintUsage(const nstl::string &name, const char *arguments)
{
	ErrorLine() << "usage: " << name << arguments << CConsoleStream::EndLine;
}

// One character comes out for each character16 that goes in, and anything from 128 up becomes '?',
// so "12é" turns into "12?" before it is parsed as a number.
nstl::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	for (char16_t c : text)
		narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
	return narrow;
}
} // namespace

// The context comes back as an untyped pointer, so the registration has to pass exactly a
// CCombatArenaScreen pointer for the cast to hold. A null context and an unknown command name are
// both ignored silently.
void CCombatArenaScreen::OnConsoleCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	auto *screen = static_cast<CCombatArenaScreen *>(context);
	if (screen == nullptr)
		return;
	if (name == "add_combat_creature" || name == "add_combat_enemy_creature")
	{
		if (args.size() != 3)
		{
			PrintUsage(name, " nID, nNum, nPos");
			return;
		}
		screen->AddCombatCreature(NStr::ParseInt(Narrow(args[0]).c_str()), NStr::ParseInt(Narrow(args[1]).c_str()), NStr::ParseInt(Narrow(args[2]).c_str()),
			name == "add_combat_creature");
	}
	else if (name == "kill_enemy")
	{
		// The text of a single argument is not looked at: its mere presence turns the command from
		// the enemy army to the own one.
		if (args.size() >= 2)
		{
			PrintUsage(name, "");
			return;
		}
		screen->KillArmy(args.empty() ? screen->GetEnemyArmy() : screen->GetOwnArmy());
	}
	else if (name == "test_mode")
	{
		if (args.size() >= 2)
		{
			PrintUsage(name, " on/off");
			return;
		}
		// The comparison is exact, so "off" switches the mode off, while no argument, "on" or even
		// "OFF" switches it on.
		screen->SetTestMode(args.empty() || args[0] != u"off");
	}
	else if (name == "combat_camera_limits")
	{
		if (args.size() != 1)
		{
			PrintUsage(name, " on/off");
			return;
		}
		screen->SetCameraLimits(args[0] != u"off");
	}
}

// The arguments are checked in the order position, count, record, and the first failure prints its
// message and ends the call. Nothing changes here directly: the creature arrives through a queued
// world command.
void CCombatArenaScreen::AddCombatCreature(int32_t record, int32_t count, int32_t position, bool side)
{
	NWorld::ICombatArmy *army = IsValid(pCombat) ? pCombat->GetArmy(side ? 1 : 0) : nullptr;
	if (!IsValid(army) || !IsValid(pTransceiver))
		return;
	if (position < FIRST_POSITION || position > LAST_POSITION)
	{
		ErrorLine() << "The position is out of the bounds" << CConsoleStream::EndLine;
		return;
	}
	if (count <= 0)
	{
		ErrorLine() << "Number of creatures must be positive" << CConsoleStream::EndLine;
		return;
	}
	if (NDb::Get<NDb::SCreature>(record) == nullptr)
	{
		ErrorLine() << "There ain't no any creature with ID=" << record << " in the base" << CConsoleStream::EndLine;
		return;
	}
	pTransceiver->AddCommand(new NWorld::CAddCombatCreatureCmd(pCombat, army, record, count, position, side));
}

void CCombatArenaScreen::KillArmy(NWorld::ICombatArmy *army)
{
	if (IsValid(army) && IsValid(pTransceiver))
		pTransceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(pCombat, army));
}

void CCombatArenaScreen::SetTestMode(bool on)
{
	if (IsValid(pTransceiver))
		pTransceiver->AddCommand(new NWorld::CCombatTestModeCmd(pCombat, on));
}

// Unlike the other commands this one works on the screen's own camera at once and sends nothing
// through the transceiver.
void CCombatArenaScreen::SetCameraLimits(bool on)
{
	if (!camera)
		return;
	CObj<ICameraConfigurator> configurator = CArenaCameraConfigurator::Create(pCombat, on);
	if (configurator)
		configurator->Configure(camera);
}
} // namespace NUI
